// Checked reading of the model's input records: locating a field that cannot be read, fatal
// non-finite numbers, warnings about values changed by an implied decimal point.
//
// Every field of a record is read with a trace (records::FieldTrace) that gives its first
// column, its width and its edit descriptor, so the messages can point at the columns of the
// line as the user sees them in an editor (column 1 is the first character of the line).
#include "model/record_checks.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/input.hpp"

namespace kavo {

namespace {

const char* const kHintCr =
    "the line ends in a carriage return (Windows line end): convert the file, for example with "
    "dos2unix";
const char* const kHintTab = "the line holds a tab character: fixed-column files need blanks";

// First columns (1-based) of the fields that have had an implied-point warning, per channel.
bool g_implied_warned[NLDEV + 1][LINELEN + 2];

const char* file_name(int entry) { return ldevices.unit[entry].name; }
long line_number(int entry) { return ldevices.unit[entry].records; }

// The value of flat index `flat` over all elements of all items, when it is a double.
const double* double_at(records::Items items, long flat) {
  // The flat index counts elements across the whole item list, so each item passed over takes its
  // count off. With counts 1 and 3, flat 2 becomes 1 in the second item, which is that item's
  // second element.
  for (const records::Item& it : items) {
    if (flat < it.count) {
      // The index is settled here, so a non-double item ends the search; the caller skips the
      // field on nullptr.
      if (it.kind != records::ITEM_DOUBLE) return nullptr;
      return static_cast<const double*>(it.data) + flat;
    }
    flat -= it.count;
  }
  return nullptr;
}

bool is_real(records::NodeKind k) {
  return k == records::NODE_F || k == records::NODE_E || k == records::NODE_D ||
         k == records::NODE_G;
}

// Columns of a traced field that lie inside the line buffer: [*from, *from + *n).
void field_columns(const records::FieldSpan& f, int* from, int* n) {
  // Turns the 1-based column into an offset and clips the span to the 500-character buffer. Column
  // 495 with width 13 gives offset 494 and 6 characters; column 520 gives offset 500 and none,
  // which callers see as nothing to quote.
  int a = f.column - 1;
  int w = f.width > 0 ? f.width : 0;
  if (a > LINELEN) a = LINELEN;
  if (a + w > LINELEN) w = LINELEN - a;
  *from = a;
  *n = w;
}

bool ends_in_cr(const char* buf) {
  // The record is blank padded, so the carriage return is the last non-blank character and not the
  // last one in the buffer.
  int n = LINELEN;
  while (n > 0 && buf[n - 1] == ' ') --n;
  return n > 0 && buf[n - 1] == '\r';
}

bool holds_tab(const char* buf) { return std::memchr(buf, '\t', LINELEN) != nullptr; }

void hints(const char* buf) {
  if (ends_in_cr(buf)) std::fprintf(stderr, "kavo: hint: %s\n", kHintCr);
  if (holds_tab(buf)) std::fprintf(stderr, "kavo: hint: %s\n", kHintTab);
}

// Shortest E-form text of v (at least one decimal) that reads back as v.
void short_e(double v, char* out, int n) {
  // Tries one decimal more each time until the text converts back to exactly v: 0.00123 fails as
  // 1.2E-03 and stops at 1.23E-03. Seventeen significant digits identify any finite double, so the
  // loop returns before its limit for the finite values passed here.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(out, static_cast<size_t>(n), "%.*E", p, v);
    if (std::strtod(out, nullptr) == v) return;
  }
}

[[noreturn]] void located_failure(int entry, const char* buf, const char* fmt,
                                  const records::FieldTrace& trace, const records::Status& st) {
  // Must come before any output, because with a handler installed the run ends without these
  // messages.
  if (end_run_handler_installed()) end_run(EXIT_IO);
  records::print_diagnostic(st);
  const char* file = file_name(entry);
  const long line = line_number(entry);
  // The last traced field is taken as the one that failed. Without such a field only the line and
  // the format can be named.
  if (trace.n > 0 && trace.failed) {
    const records::FieldSpan& f = trace.field[trace.n - 1];
    char desc[32];
    descriptor_text(f, desc, sizeof desc);
    int from = 0, n = 0;
    field_columns(f, &from, &n);
    // A width of zero or less counts as one column, so the range never ends before it starts.
    const int last = f.column + (f.width > 0 ? f.width : 1) - 1;
    if (st.number == records::ERR_END_OF_RECORD || n <= 0) {
      std::fprintf(stderr,
                   "kavo: %s, line %ld, columns %d-%d: the field of %s (format %s) lies beyond "
                   "the %d columns read of a line\n",
                   file, line, f.column, last, desc, fmt, LINELEN);
    } else {
      // A character grows to at most four (\xNN), so a full line of 500 needs 2000 bytes plus the
      // NUL.
      char text[4 * LINELEN + 1];
      visible_text(buf + from, n, text, sizeof text);
      std::fprintf(stderr,
                   "kavo: %s, line %ld, columns %d-%d: the field \"%s\" cannot be read as %s "
                   "(format %s)\n",
                   file, line, f.column, last, text, desc, fmt);
    }
  } else {
    std::fprintf(stderr, "kavo: %s, line %ld: the line cannot be read with the format %s\n", file,
                 line, fmt);
  }
  hints(buf);
  std::fflush(stderr);
  end_run(EXIT_IO);
}

// The visible text of field f of the line buf, without the blanks around it, in out (n
// bytes); returns its start inside out.
const char* field_text_trimmed(const char* buf, const records::FieldSpan& f, char* out, int n) {
  // Blanks are trimmed after the conversion to visible text, so a tab at the edge of the field
  // stays in the message as \t. The result points into out, which must outlive it; an all-blank
  // field gives an empty string.
  int from = 0, width = 0;
  field_columns(f, &from, &width);
  visible_text(buf + from, width, out, n);
  char* t = out;
  while (*t == ' ') ++t;
  for (size_t k = std::strlen(t); k > 0 && t[k - 1] == ' '; --k) t[k - 1] = '\0';
  return t;
}

[[noreturn]] void not_finite(int entry, const char* buf, const records::FieldSpan& f, double v) {
  char text[4 * LINELEN + 1];
  const char* t = field_text_trimmed(buf, f, text, sizeof text);
  const char* value = std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
  const int line = static_cast<int>(line_number(entry));
  const int last = f.column + (f.width > 0 ? f.width : 1) - 1;
  // The order has to match the edit descriptors of the format below: file, line, first column,
  // last column, field, value.
  const records::Item items[] = {records::Astr(file_name(entry)), records::I(line),
                                 records::I(f.column),             records::I(last),
                                 records::Astr(t),                 records::Astr(value)};
  fatal_input("(/,/,2X,'Error: A number read from an input file is not finite.',/,/,10X,'File    : ',A,/,10X,'Line    : ',I8,/,10X,'Columns : ',I5,' to',I5,/,10X,'Field   : ',A,/,10X,'Value   : ',A,/,/)",
              items, 6);
}

void implied_point_warning(int entry, const char* buf, const records::FieldSpan& f, double v) {
  // Keeps the column a valid index into the table of warnings already given.
  if (f.column < 1 || f.column > LINELEN) return;
  // Keyed by channel and first column, so a long table with whole numbers in one column warns on
  // its first such row only.
  bool& warned = g_implied_warned[entry][f.column];
  if (warned) return;
  warned = true;
  char text[4 * LINELEN + 1];
  const char* t = field_text_trimmed(buf, f, text, sizeof text);
  char desc[32];
  descriptor_text(f, desc, sizeof desc);
  char value[40];
  short_e(v, value, sizeof value);
  const int last = f.column + (f.width > 0 ? f.width : 1) - 1;
  char line[16 * LINELEN];
  // For example, 12 under D13.5 is read as 1.2E-04, since the last five digits count as decimals;
  // the message then suggests writing "12." instead.
  std::snprintf(line, sizeof line,
                "%s, line %ld, columns %d-%d: %s read as %s by the implied decimal point of %s "
                "(write \"%s.\" if %s is meant)",
                file_name(entry), line_number(entry), f.column, last, t, value, desc, t, t);
  warning(line);
}

}  // namespace

void descriptor_text(const records::FieldSpan& f, char* out, int n) {
  const size_t len = static_cast<size_t>(n);
  // Uses the descriptor's own w, not the traced width in columns. A negative w stands for a plain
  // A without a width.
  switch (f.kind) {
    case records::NODE_I: std::snprintf(out, len, "I%d", f.w); break;
    case records::NODE_A:
      if (f.w < 0)
        std::snprintf(out, len, "A");
      else
        std::snprintf(out, len, "A%d", f.w);
      break;
    default: {
      const char letter = f.kind == records::NODE_F   ? 'F'
                          : f.kind == records::NODE_E ? 'E'
                          : f.kind == records::NODE_D ? 'D'
                                                      : 'G';
      std::snprintf(out, len, "%c%d.%d", letter, f.w, f.d);
    }
  }
}

void visible_text(const char* text, int n, char* out, int outlen) {
  int o = 0;
  for (int i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up are not taken for control characters; they pass through
    // unchanged. A backslash is doubled to tell a typed \t from a real tab.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char one[8];
    if (c == '\t')
      std::snprintf(one, sizeof one, "\\t");
    else if (c == '\r')
      std::snprintf(one, sizeof one, "\\r");
    else if (c == '\\')
      std::snprintf(one, sizeof one, "\\\\");
    else if (c < 0x20 || c == 0x7f)
      std::snprintf(one, sizeof one, "\\x%02X", c);
    else
      std::snprintf(one, sizeof one, "%c", c);
    const int k = static_cast<int>(std::strlen(one));
    // Stops before a piece that would not fit whole, so no escape is cut in half and one byte
    // remains for the NUL. With outlen 4, "ab" and a tab give just "ab".
    if (o + k >= outlen) break;
    std::memcpy(out + o, one, static_cast<size_t>(k));
    o += k;
  }
  if (outlen > 0) out[o] = '\0';
}

void read_checked(int entry, const char* buf, const char* fmt, records::Items items) {
  records::Status st;
  // One trace shared by all calls; its contents hold only until the next record is read.
  static records::FieldTrace trace;
  if (records::read_internal_st(buf, LINELEN, fmt, items, &st, &trace) != 0)
    located_failure(entry, buf, fmt, trace, st);
  for (int k = 0; k < trace.n; ++k) {
    const records::FieldSpan& f = trace.field[k];
    if (!is_real(f.kind)) continue;
    const double* v = double_at(items, f.item);
    if (v == nullptr) continue;
    // Tested before the decimal point check, so only finite values reach the warning and its
    // search for the shortest text.
    if (!std::isfinite(*v)) not_finite(entry, buf, f, *v);
    // With d = 0 there is no implied scaling, and zero stays zero under any scaling, so neither
    // can have changed the value.
    if (f.d > 0 && *v != 0.0) {
      int from = 0, n = 0;
      field_columns(f, &from, &n);
      if (std::memchr(buf + from, '.', static_cast<size_t>(n)) == nullptr)
        implied_point_warning(entry, buf, f, *v);
    }
  }
}

void line_read_failure(int entry, const records::Status& st) {
  if (end_run_handler_installed()) end_run(EXIT_IO);
  records::print_diagnostic(st);
  if (st.number == records::ERR_END_OF_FILE)
    std::fprintf(stderr, "kavo: %s ends after line %ld, but the run reads another line there\n",
                 file_name(entry), line_number(entry));
  std::fflush(stderr);
  end_run(EXIT_IO);
}

void missing_name_hint(const char* path) {
  const size_t n = std::strlen(path);
  // The length test also protects path[n - 1] for an empty name.
  if (n == 0 || path[n - 1] != '\r') return;
  char text[4 * LINELEN + 1];
  visible_text(path, static_cast<int>(n), text, sizeof text);
  // A control file line can be cited only while that channel is open; it is not when control.inp
  // itself could not be opened.
  if (ldevices.unit[LD_CONTROL].kind != records::UNIT_CLOSED)
    std::fprintf(stderr, "kavo: the file name \"%s\" (%s, line %ld) ends in a carriage return\n",
                 text, file_name(LD_CONTROL), line_number(LD_CONTROL));
  else
    std::fprintf(stderr, "kavo: the file name \"%s\" ends in a carriage return\n", text);
  std::fprintf(stderr, "kavo: hint: %s\n", kHintCr);
  std::fflush(stderr);
}

void reset_record_checks() { std::memset(g_implied_warned, 0, sizeof g_implied_warned); }

}  // namespace kavo
