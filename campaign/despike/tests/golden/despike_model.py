#!/usr/bin/env python3
"""Independent model of the batch despiker spiko, written without its C++ sources: the pass
statistics, detection, gap handling by width and the rewritten velocity file, with the single
precision of the spline emulated by rounding the result of every operation to a float.

Run without arguments in this folder it makes the synthetic point of the golden test
(point_12.vel, point_12.cor) and the files expected from spiko (point_12.vel.expected,
point_12.plot.expected, point_12.title.expected)."""
import math, struct, sys, os

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

def spline(x, y, k, yp1, ypn):
    y2 = [0.0] * (k + 1)
    u = [0.0] * (k + 1)
    if yp1 > f32(0.99e30):
        y2[1] = 0.0; u[1] = 0.0
    else:
        y2[1] = f32(-0.5)
        a = f32(3.0 / f32(x[2] - x[1]))
        b = f32(f32(y[2] - y[1]) / f32(x[2] - x[1]))
        u[1] = f32(a * f32(b - yp1))
    for i in range(2, k):
        s = f32(f32(x[i] - x[i-1]) / f32(x[i+1] - x[i-1]))
        p = f32(f32(s * y2[i-1]) + 2.0)
        y2[i] = f32(f32(s - 1.0) / p)
        d = f32(f32(f32(y[i+1] - y[i]) / f32(x[i+1] - x[i])) - f32(f32(y[i] - y[i-1]) / f32(x[i] - x[i-1])))
        u[i] = f32(f32(f32(f32(6.0 * d) / f32(x[i+1] - x[i-1])) - f32(s * u[i-1])) / p)
    if ypn > f32(0.99e30):
        q = 0.0; r = 0.0
    else:
        q = f32(0.5)
        a = f32(3.0 / f32(x[k] - x[k-1]))
        b = f32(f32(y[k] - y[k-1]) / f32(x[k] - x[k-1]))
        r = f32(a * f32(ypn - b))
    y2[k] = f32(f32(r - f32(q * u[k-1])) / f32(f32(q * y2[k-1]) + 1.0))
    for i in range(k - 1, 0, -1):
        y2[i] = f32(f32(y2[i] * y2[i+1]) + u[i])
    return y2

class NrError(Exception):
    pass

def splint(xa, ya, y2a, k, t):
    lo, hi = 1, k
    while hi - lo > 1:
        mid = (hi + lo) // 2
        if xa[mid] > t: hi = mid
        else: lo = mid
    h = f32(xa[hi] - xa[lo])
    if h == 0.0:
        raise NrError("Differenz zwischen den Stuetzstellen muss > 0 sein!")
    A = f32(f32(xa[hi] - t) / h)
    B = f32(f32(t - xa[lo]) / h)
    A3 = f32(f32(A * A) * A); B3 = f32(f32(B * B) * B)
    term = f32(f32(f32(A3 - A) * y2a[lo]) + f32(f32(B3 - B) * y2a[hi]))
    return f32(f32(f32(f32(A * ya[lo]) + f32(B * ya[hi])) + f32(f32(term * f32(h * h)) / 6.0)))

def scan6(line):
    # sscanf "%lf"x6: fields that do not scan stay 0
    out = [0.0] * 6
    toks = line.split()
    for i in range(min(6, len(toks))):
        t = toks[i]
        # longest numeric prefix
        best = None
        for j in range(len(t), 0, -1):
            try:
                best = float(t[:j]); break
            except ValueError:
                pass
        if best is None:
            return out, i
        out[i] = best
        if j != len(t):
            return out, i + 1
    return out, min(6, len(toks))

def run(vel_text, cor_text, comp):
    vlines = vel_text.split('\n')
    # lines terminated by LF: all but the last piece
    vterm = vlines[:-1]
    clines = cor_text.split('\n')
    first = vterm[0] if vterm else None
    if first is not None:
        _, cnt = scan6(first)
        if cnt == 6:
            data = vterm
        else:
            toks = first.split()
            marker = False
            if len(toks) >= 5:
                try:
                    int(toks[2]); marker = True
                except ValueError:
                    marker = False
            if marker:
                return 'MARKED'
            data = vterm[1:]
    else:
        data = []
    cdata = clines[1:]
    n = len(data)
    vx = [0.0]*(n+1); vy = [0.0]*(n+1); vz = [0.0]*(n+1)
    cx = [0.0]*(n+1); cy = [0.0]*(n+1); cz = [0.0]*(n+1)
    for i in range(1, n+1):
        a, _ = scan6(data[i-1]); b, _ = scan6(cdata[i-1])
        vx[i], vy[i], vz[i] = a[3], a[4], a[5]
        cx[i], cy[i], cz[i] = b[3], b[4], b[5]
    src = {1: vx, 2: vy, 3: vz}.get(comp)
    v = [src[i] if src else 0.0 for i in range(n+1)]
    dv = [0.0]*(n+3); d2v = [0.0]*(n+3)
    for i in range(2, n): dv[i] = (v[i+1] - v[i-1]) * 0.5
    for i in range(3, n-1): d2v[i] = (dv[i+1] - dv[i-1]) * 0.5
    Sv = 0.0
    for i in range(1, n+1): Sv += v[i]
    Sdv = 0.0
    for i in range(2, n): Sdv += dv[i]
    Sd2v = 0.0
    for i in range(3, n-1): Sd2v += d2v[i]
    u = [0.0]*(n+1); du = [0.0]*(n+1); d2u = [0.0]*(n+1)
    flag = [False]*(n+2)
    count = 0
    passes = 0
    U = 0.0
    def div(a, b):
        if b == 0:
            if a == 0 or math.isnan(a): return math.nan
            return math.copysign(math.inf, a) * (1 if math.copysign(1, b) > 0 else -1)
        return a / b
    def csqrt(x):
        if math.isnan(x) or x < 0: return math.nan
        return math.sqrt(x)
    def clog(x):
        if x < 0 or math.isnan(x): return math.nan
        if x == 0: return -math.inf
        return math.log(x)
    def mul(a, b):
        if (a == 0 and math.isinf(b)) or (b == 0 and math.isinf(a)): return math.nan
        return a * b
    while passes <= 4:
        nl = 0; Lv = Ldv = Ld2v = 0.0
        for i in range(1, n+1):
            if flag[i]:
                nl += 1; Lv += v[i]; Ldv += dv[i]; Ld2v += d2v[i]
        nv = n - nl
        Mv = div(Sv - Lv, nv); Mdv = div(Sdv - Ldv, nv - 2); Md2v = div(Sd2v - Ld2v, nv - 4)
        Qu = Qdu = Qd2u = Sud2u = 0.0
        U = DU = D2U = 0.0
        for i in range(3, n-1):
            if flag[i]: continue
            u[i] = v[i] - Mv; du[i] = dv[i] - Mdv; d2u[i] = d2v[i] - Md2v
            Qu += u[i]*u[i]; Qdu += du[i]*du[i]; Qd2u += d2u[i]*d2u[i]; Sud2u += u[i]*d2u[i]
            if abs(u[i]) > U: U = abs(u[i])
            if abs(du[i]) > DU: DU = abs(du[i])
            if abs(d2u[i]) > D2U: D2U = abs(d2u[i])
        su = csqrt(div(Qu, nv - 5)); sdu = csqrt(div(Qdu, nv - 5)); sd2u = csqrt(div(Qd2u, nv - 5))
        lu = csqrt(2 * clog(nv)); ldu = csqrt(2 * clog(nv - 2)); ld2u = csqrt(2 * clog(nv - 4))
        Tu = mul(su, lu); Tdu = mul(sdu, ldu); Td2u = mul(sd2u, ld2u)
        th = math.atan2(Sud2u, Qu)
        try:
            b = (Tu * math.tan(th) - Td2u) / (math.sin(th) * math.tan(th) - math.cos(th))
            a = Tu / math.cos(th) - b * math.tan(th)
        except (ZeroDivisionError, ValueError):
            a = b = math.nan
        stop = False
        for i in range(3, n-1):
            def gt1(x):
                return (not math.isnan(x)) and x > 1.0
            def q(x, T):
                try:
                    return div(x*x, T*T)
                except Exception:
                    return math.nan
            hit = gt1(q(u[i], Tu) + q(du[i], Tdu))
            if not hit: hit = gt1(q(du[i], Tdu) + q(d2u[i], Td2u))
            if not hit:
                c, s_ = math.cos(th), math.sin(th)
                r1 = u[i]*c - d2u[i]*s_; r2 = u[i]*s_ + d2u[i]*c
                hit = gt1(q(r1, a) + q(r2, b))
            if not hit: hit = cx[i] < 70 or cy[i] < 70
            if hit:
                flag[i] = True; count += 1
            else:
                stop = True
        passes += 1
        if stop: break
    filled = 0; large = 0; first = 1; last = n
    def slope(j):
        return f32(dv[j]) if 2 <= j <= n-1 else 0.0
    i = 1
    while i <= n:
        if not flag[i]:
            i += 1; continue
        e = i
        while e <= n and flag[e]: e += 1
        w = e - i
        if w <= 10:
            xs = [0.0]; ys = [0.0]
            for j in (i-3, i-2, i-1):
                if j < 1 or flag[j]: break
                xs.append(f32(j)); ys.append(f32(v[j]))
            for j in (e, e+1, e+2):
                if j > n or flag[j]: break
                xs.append(f32(j)); ys.append(f32(v[j]))
            k = len(xs) - 1
            y2 = spline(xs, ys, k, slope(i-3), slope(e+2)) if k >= 2 else [0.0]*(k+1)
            for j in range(i, e):
                v[j] = splint(xs, ys, y2, k, f32(j))
                flag[j] = False
            filled += 1; first = 1; last = n; i += 1
        elif w <= 29:
            g = (v[e+1] - v[i-1]) / (w + 2)
            for kk in range(1, w + 2):
                v[i-1+kk] = v[i-1] + kk * g
            for j in range(i, e): flag[j] = False
            filled += 1; first = 1; last = n; i += 1
        else:
            large += 1
            if i > n // 2: first = 1; last = i - 1
            else: first = e + 1; last = n
            i = e
    f = count / n if n else math.nan
    out = ("Mehr als 10 % interpoliert\n" if (not math.isnan(f) and f >= 0.1) else "\n")
    if large > 1:
        return out + "Zu viele grosse Luecken => Geloescht!\n", None
    t = 0.02
    plot = ""
    for j in range(first, last + 1):
        if src: src[j] = v[j]
        out += "%.2f\t%d\t%d\t%f\t%f\t%f\n" % (t, 0, 0, vx[j], vy[j], vz[j])
        plot += "%d\t%f\n" % (j, u[j])
        t = t + 0.04
    title = "set title 'v vs. samples mit %.2f%% interpoliert an %d Stellen'\n" % (100 * (f if n else 0), filled)
    return out, (plot, title, U)

def lcg_noise(state):
    state = (state * 1103515245 + 12345) % (1 << 31)
    return state, (state % 10000) / 10000.0 - 0.5

def golden_point():
    n = 600
    vx, vy, vz, cx, cy, cz = ([0.0] * (n + 1) for _ in range(6))
    st = 2024
    for i in range(1, n + 1):
        st, a = lcg_noise(st)
        st, b = lcg_noise(st)
        st, c = lcg_noise(st)
        vx[i] = round(25.0 + 2.0 * math.sin(i / 45.0) + 0.6 * a, 3)
        vy[i] = round(-1.5 + 1.5 * math.sin(i / 70.0) + 0.8 * b, 3)
        vz[i] = round(0.4 * math.cos(i / 30.0) + 0.3 * c, 3)
        st, d = lcg_noise(st)
        cx[i] = cy[i] = cz[i] = round(88.0 + 20.0 * d, 1)
    vy[57] += 18.0                      # single spike
    for i in (140, 141, 142): vy[i] -= 15.0   # short run
    for i in (3, 4): cx[i] = 20.0       # run at sample 3: support after it only
    for i in range(250, 262): cy[i] = 50.0    # width 12: straight line
    cz[300] = 5.0                       # z correlation: not tested
    cy[330] = 69.9                      # y correlation just below 70
    for i in range(560, 595): cy[i] = 0.0     # width 35 after n/2: the output ends before it
    vel = "Zeit Nr Nr vx vy vz\n"
    cor = "x x x cx cy cz\n"
    for i in range(1, n + 1):
        vel += "%.2f\t0\t0\t%f\t%f\t%f\n" % (0.02 + 0.04 * (i - 1), vx[i], vy[i], vz[i])
        cor += "0\t0\t0\t%f\t%f\t%f\n" % (cx[i], cy[i], cz[i])
    return vel, cor

if __name__ == '__main__':
    vel, cor = golden_point()
    out, plot = run(vel, cor, 2)
    for name, text in (("point_12.vel", vel), ("point_12.cor", cor), ("point_12.vel.expected", out),
                       ("point_12.plot.expected", plot[0]), ("point_12.title.expected", plot[1])):
        with open(name, "w") as f:
            f.write(text)
    print("U =", repr(plot[2]))
