// Checked reading of the model's input records: a record that cannot be taken apart is located
// for the user (file, line, columns, edit descriptor, field text, hints), a number that is not
// finite is a fatal input error, and a value changed by an implied decimal point is a warning.
//
// The record layer's diagnostic comes first and stays as it is; the location follows on
// standard error as lines beginning with "kavo: ".  Screen messages and echo.out are untouched
// by the hints and warnings.
#pragma once

#include "model/state.hpp"

namespace kavo {

// Takes apart the record `buf` (LINELEN columns) of the file on channel `entry` with `fmt`:
//   a failed conversion: the record layer's diagnostic, then the location of the field, then
//     the end of the run with EXIT_IO (with an end-of-run handler installed only the end);
//   a real value that is infinite or not a number: a fatal input error naming the file, the
//     line, the columns, the field and the value (EXIT_INPUT);
//   a nonzero real field without a decimal point read under a descriptor with d > 0: a warning
//     on standard error, once per file and first column.
void read_checked(int entry, const char* buf, const char* fmt, records::Items items);

// A read of the next line of the file on channel `entry` that failed: the record layer's
// diagnostic, then where the file ended, then the end of the run with EXIT_IO.
[[noreturn]] void line_read_failure(int entry, const records::Status& st);

// After the missing-file message: a hint on standard error when the name (trailing blanks
// removed) ends in a carriage return, naming the control file line it came from.
void missing_name_hint(const char* path);

// Edit descriptor of a traced field as text ("D13.5", "I5", "A40", "A") into out[0..n-1].
void descriptor_text(const records::FieldSpan& f, char* out, int n);

// The first `n` characters of `text` with control characters shown as \t, \r or \xNN, in
// out[0..outlen-1] (NUL-terminated, cut when too long).
void visible_text(const char* text, int n, char* out, int outlen);

// Forgets which implied-point warnings were given (a new run in the same process).
void reset_record_checks();

}  // namespace kavo
