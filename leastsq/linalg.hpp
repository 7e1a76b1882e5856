// Linear-algebra kernels of the engine.
//
// Conventions: every vector argument is a 0-based pointer to the n entries it holds; a packed
// symmetric or lower-triangular matrix holds row i (1-based) in entries i(i-1)/2+1 .. i(i+1)/2
// (lower triangle by rows).
#pragma once

namespace leastsq {

double DOTPRD(int n, const double* x, const double* y);
double V2NORM(int n, const double* x);      // Euclidean norm, scaled (no overflow/underflow)
double DNRM2(int n, const double* x, int incx);
double RELDST(int p, const double* d, const double* x, const double* x0);
// Householder QR with column pivoting of the n x p matrix a (leading dimension nn).  On return
// the strict lower part of a and qraux hold the Householder vectors, the upper triangle holds
// R, rd the diagonal of R and ipivot (1-based) the permutation: a P = Q R.  Returns the
// numerical rank.
int QRFACT(int nn, int n, int p, double* a, double* rd, double* qraux, int* ipivot, double* w);
// r <- Q^T r with the factorisation of QRFACT.
void QAPPLY(int nn, int n, int p, const double* a, const double* qraux, int rank, double* r);
// Cholesky factor of the packed symmetric n x n matrix a into l (may alias a).  Returns 0 on
// success, else the 1-based index k of the first column where a is not positive definite
// (l then holds the factor of the leading k-1 block and the failing pivot value in l(k,k)).
int LSQRT(int n, double* l, const double* a);
void LINVRT(int n, double* lin, const double* l);   // lin = l^-1 (packed lower, may alias)
void LTSQAR(int n, double* a, const double* l);     // a = l^T l (packed, may alias)
void LIVMUL(int n, double* x, const double* l, const double* y);   // solve l x = y
void LITVMU(int n, double* x, const double* l, const double* y);   // solve l^T x = y
void SLVMUL(int p, double* y, const double* s, const double* x);   // y = S x, S packed symmetric

}  // namespace leastsq
