// Numbers in fixed notation with a given count of decimals, byte for byte as printf's "%.Nf"
// writes them, and integers as "%i" does, put into a caller's character buffer.
//
// A finite double x is written as the decimal number nearest to the exact binary value of x with
// N digits after the point; a value exactly halfway between two such numbers takes the one with
// an even last digit (glibc's printf in the default rounding mode does the same). A negative
// value keeps its sign also when it rounds to zero ("-0.000000"), as printf does. Infinities and
// NaN are written by snprintf itself ("inf", "-nan", ...), so every double comes out as printf
// writes it. The decimal point is always ".", whatever the locale.
#pragma once

#include <cstddef>

// The most characters put_fixed writes for decimals <= FIXED_TEXT_MAX_DECIMALS: a sign, 309
// digits before the point (DBL_MAX), the point and the decimals.
constexpr int FIXED_TEXT_MAX_DECIMALS = 17;
constexpr size_t FIXED_TEXT_MAX = 1 + 309 + 1 + FIXED_TEXT_MAX_DECIMALS;

// Writes x with `decimals` digits after the point (0 <= decimals <= FIXED_TEXT_MAX_DECIMALS;
// 0 writes no point) at p, which must have room for FIXED_TEXT_MAX characters. No terminator is
// written. Returns the position after the last character.
char* put_fixed(char* p, double x, int decimals);

// Writes k in decimal (a '-' before a negative value) at p, which must have room for 11
// characters. Returns the position after the last character.
char* put_int(char* p, int k);
