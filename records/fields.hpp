// Field converters: one value <-> w columns. Used by the executor in engine.cpp.
#pragma once

#include "records.hpp"

namespace records::fields {

// Writers fill exactly dst[0..w-1]: right-justified text, or w asterisks when it does not fit.
void write_int(char* dst, int w, int v);
// F, E, D or G (kind) with d decimals and scale factor k.
void write_real(char* dst, int w, int d, int k, NodeKind kind, double v);
// Aw: `len` characters of s, cut to the leftmost w or preceded by blanks up to w.
void write_string(char* dst, int w, const char* s, int len);

// Readers take the characters of a numeric field that lie inside the record (columns past the
// record end are blanks, and blanks are ignored, so they need not be passed). Return 0 or 231.
int read_int(const char* p, int n, int* out);
// F, E, D, G alike; d is the number of implied decimals when the mantissa has no point.
int read_real(const char* p, int n, int d, double* out);

}  // namespace records::fields
