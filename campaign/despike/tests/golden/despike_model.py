#!/usr/bin/env python3
"""Independent model of the two despikers, written without their C++ sources: the first-line rule,
the pass statistics, the detection, the gap filling and the rewritten point files, with the single
precision of the spline emulated by rounding the result of every operation to a float (exact for
+ - * / of floats, since a double holds more than twice the digits of a float).

Run without arguments in this folder it makes the synthetic points of the golden tests and the
files expected from the programs:
  point_12.vel, point_12.cor        input of spiko (component 2)
  point_12.vel.expected             the rewritten velocity file
  point_12.plot.expected            the plot data ut_datei.plt
  point_12.title.expected           the title line of the series script
  probe_5.vel                       input of spiko2 (component 1), reviewed in three windows
  probe_5.vel.expected              the probe file after two detection passes
  probe_5.pass3.expected            u_du.plt of the third window
  probe_5.spiko3.expected           SPIKO_3.plt of the third window (@DATA@ for the data path)
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


# ---- C arithmetic on doubles where Python raises ---------------------------------------------

def div(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def csqrt(x):
    if math.isnan(x) or x < 0:
        return math.nan
    return math.sqrt(x) if not math.isinf(x) else math.inf


def clog(x):
    if math.isnan(x) or x < 0:
        return math.nan
    return -math.inf if x == 0 else math.log(x)


def mul(a, b):
    if (a == 0 and math.isinf(b)) or (b == 0 and math.isinf(a)):
        return math.nan
    return a * b


def gt1(x):
    return not math.isnan(x) and x > 1.0


# ---- spline in single precision ----------------------------------------------------------------

class NrError(Exception):
    pass


def spline(x, y, k, yp1, ypn):
    y2 = [0.0] * (k + 1)
    w = [0.0] * (k + 1)
    if yp1 > f32(0.99e30):
        y2[1] = 0.0
        w[1] = 0.0
    else:
        y2[1] = f32(-0.5)
        w[1] = f32(f32(3.0 / f32(x[2] - x[1])) * f32(f32(f32(y[2] - y[1]) / f32(x[2] - x[1])) - yp1))
    for i in range(2, k):
        s = f32(f32(x[i] - x[i - 1]) / f32(x[i + 1] - x[i - 1]))
        p = f32(f32(s * y2[i - 1]) + 2.0)
        y2[i] = f32(f32(s - 1.0) / p)
        d = f32(f32(f32(y[i + 1] - y[i]) / f32(x[i + 1] - x[i]))
                - f32(f32(y[i] - y[i - 1]) / f32(x[i] - x[i - 1])))
        w[i] = f32(f32(f32(f32(6.0 * d) / f32(x[i + 1] - x[i - 1])) - f32(s * w[i - 1])) / p)
    if ypn > f32(0.99e30):
        q = r = 0.0
    else:
        q = f32(0.5)
        r = f32(f32(3.0 / f32(x[k] - x[k - 1])) * f32(ypn - f32(f32(y[k] - y[k - 1]) / f32(x[k] - x[k - 1]))))
    y2[k] = f32(f32(r - f32(q * w[k - 1])) / f32(f32(q * y2[k - 1]) + 1.0))
    for i in range(k - 1, 0, -1):
        y2[i] = f32(f32(y2[i] * y2[i + 1]) + w[i])
    return y2


def splint(xa, ya, y2a, k, t):
    lo, hi = 1, k
    while hi - lo > 1:
        mid = (hi + lo) // 2
        if xa[mid] > t:
            hi = mid
        else:
            lo = mid
    h = f32(xa[hi] - xa[lo])
    if h == 0.0:
        raise NrError("Differenz zwischen den Stuetzstellen muss > 0 sein!")
    A = f32(f32(xa[hi] - t) / h)
    B = f32(f32(t - xa[lo]) / h)
    A3 = f32(f32(A * A) * A)
    B3 = f32(f32(B * B) * B)
    term = f32(f32(f32(A3 - A) * y2a[lo]) + f32(f32(B3 - B) * y2a[hi]))
    return f32(f32(f32(A * ya[lo]) + f32(B * ya[hi])) + f32(f32(term * f32(h * h)) / 6.0))


# ---- reading -------------------------------------------------------------------------------------

def scan_doubles(line, count):
    """Numbers of a line read like repeated "%lf": fields that do not scan stay 0."""
    out = [0.0] * count
    toks = line.split()
    got = 0
    for i in range(min(count, len(toks))):
        t = toks[i]
        value, used = None, 0
        for j in range(len(t), 0, -1):
            try:
                value, used = float(t[:j]), j
                break
            except ValueError:
                pass
        if value is None:
            break
        out[i] = value
        got += 1
        if used != len(t):
            break
    return out, got


def data_lines(text):
    """Lines ended by a line feed after the first-line rule, or 'MARKED'."""
    lines = text.split('\n')[:-1]
    if not lines:
        return []
    if scan_doubles(lines[0], 6)[1] == 6:
        return lines
    toks = lines[0].split()
    if len(toks) >= 5:
        try:
            int(toks[2])
            return 'MARKED'
        except ValueError:
            pass
    return lines[1:]


class Series:
    def __init__(self, rows, comp):
        n = self.n = len(rows)
        self.vx, self.vy, self.vz, self.cx, self.cy, self.cz = (
            [0.0] + [r[k] for r in rows] for k in range(6))
        self.src = {1: self.vx, 2: self.vy, 3: self.vz}.get(comp)
        self.v = [self.src[i] if self.src else 0.0 for i in range(n + 1)]
        v = self.v
        self.dv = [0.0] * (n + 3)
        self.d2v = [0.0] * (n + 3)
        for i in range(2, n):
            self.dv[i] = (v[i + 1] - v[i - 1]) * 0.5
        for i in range(3, n - 1):
            self.d2v[i] = (self.dv[i + 1] - self.dv[i - 1]) * 0.5
        self.Sv = self.Sdv = self.Sd2v = 0.0
        for i in range(1, n + 1):
            self.Sv += v[i]
        for i in range(2, n):
            self.Sdv += self.dv[i]
        for i in range(3, n - 1):
            self.Sd2v += self.d2v[i]
        self.u = [0.0] * (n + 1)
        self.du = [0.0] * (n + 1)
        self.d2u = [0.0] * (n + 1)
        self.flag = [False] * (n + 3)
        self.count = 0

    def statistics(self, line=None):
        n, v, dv, d2v, flag = self.n, self.v, self.dv, self.d2v, self.flag
        nl = 0
        Lv = Ldv = Ld2v = 0.0
        for i in range(1, n + 1):
            if flag[i]:
                nl += 1
                Lv += v[i]
                Ldv += dv[i]
                Ld2v += d2v[i]
        nv = n - nl
        Mv, Mdv, Md2v = div(self.Sv - Lv, nv), div(self.Sdv - Ldv, nv - 2), div(self.Sd2v - Ld2v, nv - 4)
        Qu = Qdu = Qd2u = Sud2u = 0.0
        self.U = self.DU = self.D2U = 0.0
        for i in range(3, n - 1):
            if flag[i]:
                continue
            u, du, d2u = v[i] - Mv, dv[i] - Mdv, d2v[i] - Md2v
            self.u[i], self.du[i], self.d2u[i] = u, du, d2u
            Qu += u * u
            Qdu += du * du
            Qd2u += d2u * d2u
            Sud2u += u * d2u
            self.U = max(self.U, abs(u))
            self.DU = max(self.DU, abs(du))
            self.D2U = max(self.D2U, abs(d2u))
            if line:
                line(i, u, du, d2u)
        self.Tu = mul(csqrt(div(Qu, nv - 5)), csqrt(2 * clog(nv)))
        self.Tdu = mul(csqrt(div(Qdu, nv - 5)), csqrt(2 * clog(nv - 2)))
        self.Td2u = mul(csqrt(div(Qd2u, nv - 5)), csqrt(2 * clog(nv - 4)))
        th = self.theta = math.atan2(Sud2u, Qu)
        try:
            self.b = (self.Tu * math.tan(th) - self.Td2u) / (math.sin(th) * math.tan(th) - math.cos(th))
            self.a = self.Tu / math.cos(th) - self.b * math.tan(th)
        except (ZeroDivisionError, ValueError):
            self.a = self.b = math.nan

    def detect(self, test_z):
        """One detection pass; True when a tested sample passed every test."""
        passed = False
        c, s = math.cos(self.theta), math.sin(self.theta)

        def q(x, T):
            return div(x * x, T * T)
        for i in range(3, self.n - 1):
            u, du, d2u = self.u[i], self.du[i], self.d2u[i]
            hit = gt1(q(u, self.Tu) + q(du, self.Tdu))
            if not hit:
                hit = gt1(q(du, self.Tdu) + q(d2u, self.Td2u))
            if not hit:
                hit = gt1(q(u * c - d2u * s, self.a) + q(u * s + d2u * c, self.b))
            if not hit:
                hit = self.cx[i] < 70 or self.cy[i] < 70 or (test_z and self.cz[i] < 70)
            if hit:
                self.flag[i] = True
                self.count += 1
            else:
                passed = True
        return passed

    def run_end(self, i):
        e = i
        while e <= self.n and self.flag[e]:
            e += 1
        return e

    def fill_spline(self, i, e):
        n, v, flag = self.n, self.v, self.flag
        xs, ys = [0.0], [0.0]
        for j in (i - 3, i - 2, i - 1):
            if j < 1 or flag[j]:
                break
            xs.append(f32(j))
            ys.append(f32(v[j]))
        for j in (e, e + 1, e + 2):
            if j > n or flag[j]:
                break
            xs.append(f32(j))
            ys.append(f32(v[j]))
        k = len(xs) - 1

        def slope(j):
            return f32(self.dv[j]) if 2 <= j <= n - 1 else 0.0
        y2 = spline(xs, ys, k, slope(i - 3), slope(e + 2)) if k >= 2 else [0.0] * (k + 1)
        for j in range(i, e):
            v[j] = splint(xs, ys, y2, k, f32(j))
            flag[j] = False


# ---- the batch despiker ------------------------------------------------------------------------

def batch(vel_text, cor_text, comp):
    """Returns 'MARKED', or (velocity file, plot data or None, title line, U); raises NrError."""
    data = data_lines(vel_text)
    if data == 'MARKED':
        return 'MARKED'
    cor = cor_text.split('\n')[1:]
    rows = []
    for k, line in enumerate(data):
        a = scan_doubles(line, 6)[0]
        b = scan_doubles(cor[k], 6)[0]
        rows.append(a[3:6] + b[3:6])
    s = Series(rows, comp)
    n = s.n
    passes = 0
    while passes <= 4:
        s.statistics()
        stop = s.detect(False)
        passes += 1
        if stop:
            break
    filled = large = 0
    first, last = 1, n
    i = 1
    while i <= n:
        if not s.flag[i]:
            i += 1
            continue
        e = s.run_end(i)
        w = e - i
        if w <= 10:
            s.fill_spline(i, e)
            filled += 1
            first, last = 1, n
            i += 1
        elif w <= 29:
            g = (s.v[e + 1] - s.v[i - 1]) / (w + 2)
            for k in range(1, w + 2):
                s.v[i - 1 + k] = s.v[i - 1] + k * g
            for j in range(i, e):
                s.flag[j] = False
            filled += 1
            first, last = 1, n
            i += 1
        else:
            large += 1
            first, last = (1, i - 1) if i > n // 2 else (e + 1, n)
            i = e
    f = s.count / n if n else math.nan
    out = "Mehr als 10 % interpoliert\n" if f >= 0.1 else "\n"
    if large > 1:
        return out + "Zu viele grosse Luecken => Geloescht!\n", None, None, None
    t = 0.02
    plot = ""
    for j in range(first, last + 1):
        if s.src:
            s.src[j] = s.v[j]
        out += "%.2f\t%d\t%d\t%f\t%f\t%f\n" % (t, 0, 0, s.vx[j], s.vy[j], s.vz[j])
        plot += "%d\t%f\n" % (j, s.u[j])
        t = t + 0.04
    title = "set title 'v vs. samples mit %.2f%% interpoliert an %d Stellen'\n" % (
        100.0 * (f if n else 0.0), filled)
    return out, plot, title, s.U


# ---- the review despiker -----------------------------------------------------------------------

def review(probe_text, comp, detections):
    """The user asks for `detections` passes, then finishes and saves. Returns 'MARKED', or
    (probe file, u_du.plt of the last window, SPIKO_3.plt of the last window with @DATA@ for the
    quoted data path); raises NrError."""
    data = data_lines(probe_text)
    if data == 'MARKED':
        return 'MARKED'
    s = Series([scan_doubles(line, 6)[0] for line in data], comp)
    u_du = ""
    for window in range(detections + 1):
        lines = []
        s.statistics(lambda i, u, du, d2u: lines.append("%f\t%f\n" % (u, du)))
        u_du = "".join(lines)
        script3 = phase_space_script("v", "d2v", s.U, s.D2U, s.a, s.b, s.theta)
        if window == detections:
            break
        s.count = 0
        s.detect(True)
    i = 1
    while i <= s.n:
        if s.flag[i]:
            s.fill_spline(i, s.run_end(i))
        i += 1
    f = s.count / s.n if s.n else math.nan
    out = "Mehr als 10 % Fehler\n" if f >= 0.1 else "\n"
    for j in range(1, s.n + 1):
        if s.src:
            s.src[j] = s.v[j]
        out += "%f\t%f\t%f\t%f\t%f\t%f\n" % (s.vx[j], s.vy[j], s.vz[j], s.cx[j], s.cy[j], s.cz[j])
    return out, u_du, script3


def phase_space_script(xname, yname, X, Y, a, b, phi):
    # The ellipse halves are drawn "with lines lt 1" (gnuplot 5 no longer reads "with line 1").
    return ("reset\nset terminal x11 persist\nset samples 500\n"
            "set title 'Phase Space Plot von %s vs. %s'\n" % (yname, xname)
            + "set xlabel '%si [cm/s]'\nset ylabel '%si [cm/s]'\n" % (xname, yname)
            + "set xrange [%f:%f]\nset yrange [%f:%f]\n" % (-1.0 - X, X + 1.0, -1.0 - Y, Y + 1.0)
            + "a=%f\nb=%f\n" % (a, b)
            + "f(x)=sin(%f)*x+cos(%f)*((1-(x*x)/(a*a))*b*b)**0.5\n" % (phi, phi)
            + "g(x)=sin(%f)*x+cos(%f)*-((1-(x*x)/(a*a))*b*b)**0.5\n" % (phi, phi)
            + "plot f(x) with lines lt 1,g(x) with lines lt 1,@DATA@ using 1:2 with points\n")


# ---- the golden points -------------------------------------------------------------------------

def lcg(state):
    state = (state * 1103515245 + 12345) % (1 << 31)
    return state, (state % 10000) / 10000.0 - 0.5


def smooth_noisy(n, seed):
    cols = [[0.0] * (n + 1) for _ in range(6)]
    st = seed
    for i in range(1, n + 1):
        st, a = lcg(st)
        st, b = lcg(st)
        st, c = lcg(st)
        st, d = lcg(st)
        cols[0][i] = round(25.0 + 2.0 * math.sin(i / 45.0) + 0.6 * a, 3)
        cols[1][i] = round(-1.5 + 1.5 * math.sin(i / 70.0) + 0.8 * b, 3)
        cols[2][i] = round(0.4 * math.cos(i / 30.0) + 0.3 * c, 3)
        cols[3][i] = cols[4][i] = cols[5][i] = round(88.0 + 20.0 * d, 1)
    return cols


def golden_batch_point():
    n = 600
    vx, vy, vz, cx, cy, cz = smooth_noisy(n, 2024)
    vy[57] += 18.0                             # single spike
    for i in (140, 141, 142):
        vy[i] -= 15.0                          # short run
    for i in (3, 4):
        cx[i] = 20.0                           # run at sample 3: support after it only
    for i in range(250, 262):
        cy[i] = 50.0                           # width 12: straight line
    cz[300] = 5.0                              # z correlation: not tested
    cy[330] = 69.9                             # y correlation just below 70
    for i in range(560, 595):
        cy[i] = 0.0                            # width 35 after n/2: the output ends before it
    vel = "Zeit Nr Nr vx vy vz\n"
    cor = "x x x cx cy cz\n"
    for i in range(1, n + 1):
        vel += "%.2f\t0\t0\t%f\t%f\t%f\n" % (0.02 + 0.04 * (i - 1), vx[i], vy[i], vz[i])
        cor += "0\t0\t0\t%f\t%f\t%f\n" % (cx[i], cy[i], cz[i])
    return vel, cor


def golden_probe():
    n = 400
    vx, vy, vz, cx, cy, cz = smooth_noisy(n, 77)
    vx[90] += 12.0                             # spike in the selected component
    for i in (200, 201):
        vx[i] -= 9.0
    cz[120] = 69.0                             # z correlation: tested by the review program
    for i in range(300, 314):
        cy[i] = 30.0                           # a run of 14: spline in this program
    text = "vx vy vz cx cy cz\n"
    for i in range(1, n + 1):
        text += "%f\t%f\t%f\t%f\t%f\t%f\n" % (vx[i], vy[i], vz[i], cx[i], cy[i], cz[i])
    return text


if __name__ == '__main__':
    vel, cor = golden_batch_point()
    out, plot, title, U = batch(vel, cor, 2)
    probe = golden_probe()
    pout, u_du, script3 = review(probe, 1, 2)
    for name, text in (("point_12.vel", vel), ("point_12.cor", cor), ("point_12.vel.expected", out),
                       ("point_12.plot.expected", plot), ("point_12.title.expected", title),
                       ("probe_5.vel", probe), ("probe_5.vel.expected", pout),
                       ("probe_5.pass3.expected", u_du), ("probe_5.spiko3.expected", script3)):
        with open(name, "w") as f:
            f.write(text)
