// Reading numbers out of text lines, independent of the locale ("." is the decimal point).
//
// Two reading rules, each equal to the C library's in what it accepts and in the value it gives
// (the value is the correctly rounded one, as strtod gives it):
//   the field rule of scanf's "%lf", "%f" and "%i" conversions: leading white space is passed
//     over; the field is the longest run of characters that can begin a number, so a dangling
//     exponent ("1e", "2.5E+") is taken into the field and gives the value of the digits before
//     it, and "0x" without a hexadecimal digit is no number;
//   the end rule of strtod: the same numbers, but a dangling exponent is left unread and "0x"
//     alone reads as the number 0 ending before the "x".
// Accepted forms: an optional sign ('+' or '-'), decimal digits with an optional point and an
// optional exponent (e or E, optional sign, digits), hexadecimal floating numbers ("0x1.8p3"),
// "inf", "infinity" and "nan" or "nan(chars)" in any case.  A decimal number whose digits and
// power of ten are both exact in the type (the usual instrument fields such as "30.123456") is
// converted with one multiplication or division, which rounds it correctly; the other decimal
// numbers with std::from_chars; the rare forms (hexadecimal, infinities, NaN) and a value out of the range
// of the type (which from_chars reports without a value) go to strtod in the C locale, so they
// read as before: +-HUGE_VAL above the range, the rounded subnormal or 0 below it.
#pragma once

// Reads one number after leading white space by the field rule of "%lf".
// Returns the position after the field, or nullptr when no number is there (*out unchanged).
const char* scan_double(const char* text, double* out);

// The same by the field rule of "%f": the number is rounded to float once, as strtof does.
const char* scan_float(const char* text, float* out);

// Reads one integer after leading white space by the field rule of "%i": an optional sign,
// then "0x" or "0X" and hexadecimal digits, "0" and octal digits, or decimal digits.  A value
// outside the range of int is stored as scanf stores it, the long result of strtol narrowed
// to int.  Returns the position after the field, or nullptr when no integer is there.
const char* scan_int(const char* text, int* out);

// Reads up to count numbers by the field rule of "%lf", one after the other, as
// sscanf(text, "%lf%lf...", ...) does: returns how many were read before the first field
// that is not a number (0 when there is none).  The values read are stored in out[0..].
int scan_doubles(const char* text, double* out, int count);

// Reads one number by the end rule of strtod.  Returns the end of the number, or text itself
// when there is none (*out is then 0, as strtod gives).
const char* read_double(const char* text, double* out);
