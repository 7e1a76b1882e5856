#!/usr/bin/env python3
"""Reference values of the transport scheme in plain double arithmetic.

An independent transcription of the grid factors, the time-step coefficients, the steady-state
solve and the conservative and reactive steps, written from the equations of the scheme in the
order in which the model evaluates them (Python floats are IEEE doubles and Python evaluates
left to right without fused multiply-adds, so every result is the bit pattern the model must
produce).  It prints the C++ table rows used by solver_reference_test.cpp, or checks that
test's tables (a test of its own in the build):

    python3 model/tests/solver_reference.py
    python3 model/tests/solver_reference.py --check model/tests/solver_reference_test.cpp

The two streams below must stay identical to the ones that test builds.
"""

N = 5
SEGLEN = [None, 4.0, 9.0, 2.5, 14.0, 6.0]
DCOEF = [None, 0.8, 1.1, 0.6, 1.4, 0.9]
ACHAN0 = [None, 2.0, 2.6, 1.7, 3.1, 2.2]
QSEG0 = [None, 0.50, 0.52, 0.55, 0.61, 0.63]
LATQIN0 = [None, 1e-3, 2e-3, 0.0, 1.5e-3, 5e-4]
LATCIN0 = [None, 3.0, 1.0, 0.0, 2.5, 4.0]
ASTOR = [None, 0.5, 1.2, 0.8, 1.5, 0.7]
ALPHA = [None, 1e-3, 3e-3, 0.0, 2e-3, 5e-3]
DSCOND = 1e-3
DT = 0.1
USTIME = [None, 0.0, 0.25, 0.6]
BCRAW = [None, 1.0, 5.0, 2.0]
STEPS = 8

# Reaction parameters of the reactive stream (all 0 in the conservative one).
DECAYCH = [None, 1e-4, 2e-4, 3e-4, 1e-4, 0.0]
DECAYSZ = [None, 2e-4, 0.0, 1e-4, 4e-4, 3e-4]
SORBSZ = [None, 1e-4, 2e-4, 3e-4, 0.0, 1e-4]
CSZBKG = [None, 0.4, 0.1, 0.7, 0.2, 0.3]
SORBCH = [None, 2e-3, 1e-3, 3e-3, 5e-4, 2e-3]
KD = [None, 0.3, 0.5, 0.2, 0.4, 0.6]
RHOSORB_PER_SORBCH = [None, 1.5, 0.8, 2.0, 1.1, 0.9]

# The flow state that the conservative stream takes over after step 3 (a flow change).
ACHAN1 = [None, 2.4, 2.9, 1.9, 3.0, 2.5]
QSEG1 = [None, 0.70, 0.74, 0.78, 0.80, 0.83]
LATQIN1 = [None, 2e-3, 1e-3, 5e-4, 0.0, 1e-3]
LATCIN1 = [None, 2.0, 1.5, 3.0, 0.0, 1.0]
CHANGE_AFTER = 3


def zeros():
    return [0.0] * (N + 2)


class Model:
    def __init__(self, reactive):
        self.reactive = reactive
        z = zeros
        self.decaych, self.decaysz, self.sorbsz, self.cszbkg = z(), z(), z(), z()
        self.sorbch, self.kd, self.rhosorb = z(), z(), z()
        if reactive:
            for i in range(1, N + 1):
                self.decaych[i] = DECAYCH[i]
                self.decaysz[i] = DECAYSZ[i]
                self.sorbsz[i] = SORBSZ[i]
                self.cszbkg[i] = CSZBKG[i]
                self.sorbch[i] = SORBCH[i]
                self.kd[i] = KD[i]
                self.rhosorb[i] = RHOSORB_PER_SORBCH[i] * SORBCH[i]
        self.achan, self.qseg = ACHAN0[:], QSEG0[:]
        self.latqin, self.latcin = LATQIN0[:], LATCIN0[:]
        self.cch, self.csz, self.csed = z(), z(), z()
        self.time = 0.0

    # grid factors
    def geometry(self):
        dx, d = SEGLEN, DCOEF
        self.dface, self.sdxn, self.sdxp = zeros(), zeros(), zeros()
        self.pdxn, self.pdxp, self.wnext, self.wown, self.advd = (zeros() for _ in range(5))
        for i in range(1, N):
            s = dx[i] + dx[i + 1]
            self.dface[i] = (dx[i] / s) * d[i + 1] + (dx[i + 1] / s) * d[i]
        self.dface[N] = d[N]
        self.sdxn[1] = dx[1] + dx[2]
        self.pdxn[1] = dx[1] * self.sdxn[1]
        self.wnext[1] = dx[1] / self.sdxn[1]
        self.wown[1] = dx[2] / self.sdxn[1]
        for i in range(2, N):
            self.sdxn[i] = dx[i] + dx[i + 1]
            self.sdxp[i] = dx[i] + dx[i - 1]
            self.pdxn[i] = dx[i] * self.sdxn[i]
            self.pdxp[i] = dx[i] * self.sdxp[i]
            self.wnext[i] = dx[i] / self.sdxn[i]
            self.wown[i] = dx[i + 1] / self.sdxn[i]
            self.advd[i] = (dx[i + 1] / self.sdxn[i] - dx[i - 1] / self.sdxp[i]) * 0.5 / dx[i]
        self.sdxp[N] = dx[N] + dx[N - 1]
        self.pdxp[N] = dx[N] * self.sdxp[N]

    # reaction factors of one step
    def reaction_factors(self):
        r = self.r
        self.decszdt, self.sorchdt, self.sorszdt = zeros(), zeros(), zeros()
        self.sorbfac, self.bkgsrc = zeros(), zeros()
        for i in range(1, N + 1):
            self.decszdt[i] = self.decaysz[i] / r
            self.sorchdt[i] = self.sorbch[i] / r
            self.sorszdt[i] = self.sorbsz[i] / r
            self.sorbfac[i] = self.rhosorb[i] / (self.sorchdt[i] + 2)
            self.bkgsrc[i] = self.sorszdt[i] * self.cszbkg[i]

    # matrix, right-hand-side coefficients and factorisation; `old` is None at the start of a
    # run (previous level = current level) or the saved previous-level arrays
    def coefficients(self, old):
        r, dx, a, q, ql = self.r, SEGLEN, self.achan, self.qseg, self.latqin
        self.aface, g, t = zeros(), zeros(), zeros()
        self.exdt, self.lowc, self.upc = zeros(), zeros(), zeros()
        for i in range(1, N):
            self.aface[i] = a[i + 1] * self.wnext[i] + a[i] * self.wown[i]
        self.aface[N] = a[N]
        for i in range(1, N):
            g[i] = self.aface[i] * self.dface[i]
        for i in range(1, N + 1):
            self.exdt[i] = a[i] * ALPHA[i] / (r * ASTOR[i])
        t[1] = (ql[1] / (a[1] + a[1]) + self.wown[1] * q[1] * 0.5 / (dx[1] * a[1])
                + (g[1] / self.sdxn[1] + g[1] / dx[1]) / (dx[1] * a[1]))
        for i in range(2, N):
            t[i] = (ql[i] / (a[i] + a[i]) + q[i] * self.advd[i] / a[i]
                    + (g[i] / self.sdxn[i] + g[i - 1] / self.sdxp[i]) / (a[i] * dx[i]))
        t[N] = (ql[N] / (a[N] + a[N]) + 0.5 * q[N] / (a[N] * self.sdxp[N])
                + g[N - 1] / (a[N] * self.pdxp[N]))
        self.lowc[1] = 0.0
        for i in range(2, N + 1):
            self.lowc[i] = -g[i - 1] / (a[i] * self.pdxp[i]) - 0.5 * q[i] / (self.sdxp[i] * a[i])
        for i in range(1, N):
            self.upc[i] = 0.5 * q[i] / (a[i] * self.sdxn[i]) - g[i] / (a[i] * self.pdxn[i])
        self.upc[N] = 0.0
        self.szden, self.cimpl, diag = zeros(), zeros(), zeros()
        self.cexpl, self.csexpl, self.latsrc = zeros(), zeros(), zeros()
        for i in range(1, N + 1):
            al = ALPHA[i]
            self.szden[i] = self.exdt[i] + 2 + self.decszdt[i] + self.sorszdt[i]
            self.cimpl[i] = self.kd[i] * self.sorbfac[i] + t[i] + 0.5 * self.decaych[i]
            diag[i] = self.cimpl[i] + r + (1 - self.exdt[i] / self.szden[i]) * 0.5 * al
            if old is None:
                cimplold, exdtold = self.cimpl[i], self.exdt[i]
                latqinold, latcinold, achanold = ql[i], self.latcin[i], a[i]
            else:
                cimplold, exdtold = old['cimpl'][i], old['exdt'][i]
                latqinold, latcinold, achanold = old['latqin'][i], old['latcin'][i], old['achan'][i]
            self.cexpl[i] = (r - cimplold) - (1 - exdtold / self.szden[i]) * 0.5 * al
            self.csexpl[i] = 0.5 * al * ((self.exdt[i] + 4) - exdtold) / self.szden[i]
            self.latsrc[i] = ((latcinold * latqinold / achanold + ql[i] * self.latcin[i] / a[i])
                              * 0.5)
        self.facl, self.facd = zeros(), zeros()
        self.facd[1] = diag[1]
        for i in range(2, N + 1):
            self.facl[i] = self.lowc[i] / self.facd[i - 1]
            self.facd[i] = diag[i] - self.facl[i] * self.upc[i - 1]

    def saven(self):
        r = self.r
        self.old = {
            'lowc': self.lowc[:], 'achan': self.achan[:], 'upc': self.upc[:],
            'exdt': self.exdt[:], 'latqin': self.latqin[:], 'cimpl': self.cimpl[:],
            'latcin': self.latcin[:],
        }
        o = self.old
        for i in range(1, N + 1):
            al, zz = ALPHA[i], self.szden[i]
            self.cexpl[i] = (r - o['cimpl'][i]) - (1 - o['exdt'][i] / zz) * 0.5 * al
            self.csexpl[i] = ((self.exdt[i] + 4) - o['exdt'][i]) * 0.5 * al / zz
            self.latsrc[i] = (self.latcin[i] * o['latqin'][i] / o['achan'][i]
                              + self.latcin[i] * self.latqin[i] / self.achan[i]) * 0.5
        self.qendold = [None, self.qseg[1], self.qseg[N]]
        self.afaceendold = [None, self.aface[1], self.aface[N]]

    def steady(self, b):
        dx, a, q, ql, d = SEGLEN, self.achan, self.qseg, self.latqin, DSCOND
        g, lo, m, u, rr = zeros(), zeros(), zeros(), zeros(), zeros()
        for i in range(1, N):
            f = a[i + 1] * self.wnext[i] + a[i] * self.wown[i]
            g[i] = f * self.dface[i]
        lo[1] = 0.0
        u[1] = q[1] / (self.sdxn[1] * a[1]) - (g[1] + g[1]) / (a[1] * self.pdxn[1])
        x = g[1] / self.sdxn[1] + g[1] / dx[1]
        m[1] = (x + x) / (a[1] * dx[1]) + q[1] * self.wown[1] / (a[1] * dx[1]) + ql[1] / a[1]
        rr[1] = (ql[1] * self.latcin[1] / a[1] + b * q[1] / (a[1] * dx[1])
                 + (g[1] + g[1]) * b / (dx[1] * a[1] * dx[1]))
        for i in range(2, N):
            lo[i] = -q[i] / (a[i] * self.sdxp[i]) - (g[i - 1] + g[i - 1]) / (a[i] * self.pdxp[i])
            u[i] = q[i] / (self.sdxn[i] * a[i]) - (g[i] + g[i]) / (a[i] * self.pdxn[i])
            x = g[i] / self.sdxn[i] + g[i - 1] / self.sdxp[i]
            m[i] = ql[i] / a[i] + (q[i] + q[i]) * self.advd[i] / a[i] + (x + x) / (a[i] * dx[i])
            rr[i] = ql[i] * self.latcin[i] / a[i]
        u[N] = 0.0
        w = (g[N - 1] + g[N - 1]) / (a[N] * self.pdxp[N])
        lo[N] = -q[N] / (a[N] * self.sdxp[N]) - w
        m[N] = ql[N] / a[N] + (1 - dx[N - 1] / self.sdxp[N]) * q[N] / (a[N] * dx[N]) + w
        rr[N] = (d * a[N] / (a[N] * dx[N]) - q[N] * d / ((a[N] + a[N]) * self.dface[N])
                 + ql[N] * self.latcin[N] / a[N])
        for i in range(1, N + 1):
            al = ALPHA[i]
            if al != 0:
                p = al * ASTOR[i]
                lam = self.sorbsz[i] + self.decaysz[i]
                y = al * a[i] + ASTOR[i] * lam
                m[i] = m[i] + lam * p / y
                rr[i] = rr[i] + p * self.sorbsz[i] * self.cszbkg[i] / y
        for i in range(1, N + 1):
            m[i] = m[i] + self.decaych[i]
        for i in range(2, N + 1):
            f = lo[i] / m[i - 1]
            m[i] = m[i] - f * u[i - 1]
            rr[i] = rr[i] - f * rr[i - 1]
        self.cch[N] = rr[N] / m[N]
        for i in range(N - 1, 0, -1):
            self.cch[i] = (rr[i] - self.cch[i + 1] * u[i]) / m[i]
        for i in range(1, N + 1):
            y, al, mus = self.cch[i], ALPHA[i], self.sorbsz[i]
            if al == 0 and mus == 0:
                self.csz[i] = 0.0
            else:
                self.csz[i] = ((al * a[i] * y + mus * ASTOR[i] * self.cszbkg[i])
                               / (al * a[i] + (mus + self.decaysz[i]) * ASTOR[i]))
            self.csed[i] = y * self.kd[i]

    def step(self, b, bold):
        dx, a, q, d = SEGLEN, self.achan, self.qseg, DSCOND
        o, c, s, e = self.old, self.cch, self.csz, self.csed
        rhs, old = zeros(), c[:]
        for i in range(1, N + 1):
            src = 0.0
            if self.reactive:
                src = self.bkgsrc[i] * ALPHA[i] / self.szden[i]
            if i == 1:
                lead = ((bold * self.afaceendold[1] / o['achan'][1] + b * self.aface[1] / a[1])
                        * self.dface[1] / (dx[1] * dx[1]))
                adv = ((bold * self.qendold[1] / (dx[1] * o['achan'][1])
                        + b * q[1] / (dx[1] * a[1])) * 0.5)
                if self.reactive:
                    rhs[1] = (lead + adv + src + s[1] * self.csexpl[1]
                              + (c[1] * self.cexpl[1] - c[2] * o['upc'][1]) + self.latsrc[1]
                              + (e[1] + e[1]) * self.sorbfac[1])
                else:
                    rhs[1] = (lead + s[1] * self.csexpl[1]
                              + (c[1] * self.cexpl[1] - c[2] * o['upc'][1])
                              + self.latsrc[1] + adv)
            elif i < N:
                inner = ((c[i] * self.cexpl[i] - c[i - 1] * o['lowc'][i]) - c[i + 1] * o['upc'][i])
                if self.reactive:
                    rhs[i] = (src + s[i] * self.csexpl[i] + inner + self.latsrc[i]
                              + (e[i] + e[i]) * self.sorbfac[i])
                else:
                    rhs[i] = s[i] * self.csexpl[i] + inner + self.latsrc[i]
            else:
                inner = (c[N] * self.cexpl[N] - c[N - 1] * o['lowc'][N])
                if self.reactive:
                    mid = (src + s[N] * self.csexpl[N] + inner + self.latsrc[N]
                           + (e[N] + e[N]) * self.sorbfac[N])
                else:
                    mid = s[N] * self.csexpl[N] + inner + self.latsrc[N]
                rhs[N] = ((0.5 * d / dx[N])
                          * (self.aface[N] / a[N] + self.afaceendold[2] / o['achan'][N])
                          + mid
                          - (0.25 * d / self.dface[N])
                          * (self.qendold[2] / o['achan'][N] + q[N] / a[N]))
        for i in range(2, N + 1):
            rhs[i] = rhs[i] - self.facl[i] * rhs[i - 1]
        new = zeros()
        new[N] = rhs[N] / self.facd[N]
        for i in range(N - 1, 0, -1):
            new[i] = (rhs[i] - new[i + 1] * self.upc[i]) / self.facd[i]
        for i in range(1, N + 1):
            eo = o['exdt'][i]
            if self.reactive:
                s[i] = (2 * self.bkgsrc[i] + new[i] * self.exdt[i]
                        + ((2 - eo) - self.decszdt[i] - self.sorszdt[i]) * s[i]
                        + old[i] * eo) / self.szden[i]
                k = self.sorchdt[i]
                e[i] = ((2 - k) * e[i] + k * self.kd[i] * (old[i] + new[i])) / (2 + k)
            else:
                s[i] = (new[i] * self.exdt[i] + (2 - eo) * s[i] + eo * old[i]) / self.szden[i]
            c[i] = new[i]


def run(reactive, flow_change):
    m = Model(reactive)
    m.geometry()
    m.r = 1 / (DT * 3600)
    m.reaction_factors()
    m.coefficients(None)
    m.saven()
    m.steady(BCRAW[1])
    rows = [('steady', m.cch[:], m.csz[:], m.csed[:])]
    kbc, bprev, tnext = 1, BCRAW[1], USTIME[2]
    for step in range(1, STEPS + 1):
        m.time = m.time + DT
        while m.time > tnext + 1e-7:
            kbc += 1
            tnext = USTIME[kbc + 1] if kbc + 1 < len(USTIME) else 9.99e101
        if flow_change and step == CHANGE_AFTER + 1:
            m.achan, m.qseg = ACHAN1[:], QSEG1[:]
            m.latqin, m.latcin = LATQIN1[:], LATCIN1[:]
            m.coefficients(m.old)
        b = BCRAW[kbc]
        m.step(b, bprev)
        bprev = b
        if flow_change:
            m.saven()
        rows.append(('step %d' % step, m.cch[:], m.csz[:], m.csed[:]))
    return rows


def show(name, rows, with_sorbed):
    print('// %s' % name)
    for label, c, s, e in rows:
        vals = [c[i].hex() for i in range(1, N + 1)] + [s[i].hex() for i in range(1, N + 1)]
        if with_sorbed:
            vals += [e[i].hex() for i in range(1, N + 1)]
        lines = [', '.join(vals[k:k + 4]) for k in range(0, len(vals), 4)]
        print('{"%s",\n {%s}},' % (label, ',\n  '.join(lines)))


# Interpolations: the boundary table in time, a print location between two centres, a flux
# entry divided by the upstream flow.
YINTERP = [(1.3, 0.25, 2.0, 5.0, 0.1), (0.35, 0.0, 0.6, 1.0, 7.3), (2.6, 1.1, 4.05, 0.37, 9.81),
           (7.77, 2.5, 10.0, 3.3, 0.2)]
PRINT_VALUE = [(0.37, 9.81, 0.7), (1.7, 2.9, 0.3), (5.1, 0.2, 0.45)]
FLUX = [(10.0, 3.0), (7.0, 0.3)]


def show_interpolations():
    print('// yinterp: x, x1, x2, y1, y2, y1 + (y2 - y1)*((x - x1)/(x2 - x1))')
    for x, x1, x2, y1, y2 in YINTERP:
        want = y1 + (y2 - y1) * ((x - x1) / (x2 - x1))
        print('{%r, %r, %r, %r, %r, %s},' % (x, x1, x2, y1, y2, want.hex()))
    print('// print value: v(k), v(k+1), w, v(k) + (v(k+1) - v(k))*w')
    for vk, vk1, w in PRINT_VALUE:
        print('{%r, %r, %r, %s},' % (vk, vk1, w, (vk + (vk1 - vk) * w).hex()))
    print('// flux entry: raw, upstream flow, raw/flow')
    for raw, q in FLUX:
        print('{%r, %r, %s},' % (raw, q, (raw / q).hex()))


def print_all():
    show('reactive, steady flow', run(True, False), True)
    show('conservative, flow change after step %d' % CHANGE_AFTER, run(False, True), False)
    show_interpolations()


def check(test_source):
    """Exit status 0 when the hexadecimal values of the test are those printed here, in order."""
    import contextlib
    import io
    import re
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        print_all()
    hexnum = re.compile(r'-?0x[0-9a-f.]+p[-+][0-9]+')
    want = hexnum.findall(out.getvalue())
    with open(test_source) as f:
        have = hexnum.findall(f.read())
    if want == have:
        return 0
    for n, (w, h) in enumerate(zip(want, have)):
        if w != h:
            print('value %d: the test has %s, the scheme gives %s' % (n + 1, h, w))
            return 1
    print('the test has %d values, the scheme gives %d' % (len(have), len(want)))
    return 1


if __name__ == '__main__':
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        sys.exit(check(sys.argv[2]))
    print_all()
