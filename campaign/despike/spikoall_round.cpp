// The value a number takes after being written with "%lf" (six decimals) and read back: the
// velocity file a component is despiked from holds the previous component's result in that form.
// Written by put_fixed (printf's digits) and read by read_double (strtod's value), the two
// routines the despikers write and read their files with, so there is one rounding rule.
#include "fixed_text.hpp"
#include "number_text.hpp"
#include "spikoall.hpp"

double spikoall_round6(double x) {
  char text[FIXED_TEXT_MAX + 1];
  *put_fixed(text, x, 6) = '\0';
  double v = 0.0;
  read_double(text, &v);
  return v;
}
