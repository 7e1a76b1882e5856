// Fixed-column records described by format texts such as "(1P,6(E13.5,1X))".
//
// Every file of the model is read and written through this layer:
//   - a format text is parsed into a flat list of nodes (parse once, execute many times);
//   - an executor walks the nodes against an ordered list of items and produces or consumes
//     records (lines ended by a single line feed);
//   - field converters turn one value into w columns or w columns into one value.
//
// Items are integers (32-bit), doubles (64-bit) and fixed-length blank-padded strings, either
// single values or whole arrays taken element by element.
//
// Two layers of entry points:
//   - the checked layer (`*_st` functions) returns 0 or an error number (231, 217, 219, 220,
//     235, 246, 221, 222, 101 for a unit that is not open, 102 for a write the system refused)
//     and fills a `Status`; it never ends the process (used by fuzzers and by programs that
//     want to report errors themselves);
//   - the fatal layer (`write`, `read_internal`, `read_line`, ...) calls the checked layer and on
//     any error writes the diagnostic to standard error and ends the process with status 1.
//
// No exceptions, no heap allocation on the hot path: constant format texts are parsed once and
// kept in a small fixed table keyed by the full text; run-time format texts are parsed on use.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <iosfwd>

namespace records {

// ---- error numbers -------------------------------------------------------------------------
enum ErrorNumber {
  ERR_OK = 0,
  ERR_CONVERSION = 231,       // "error on data conversion"
  ERR_END_OF_FILE = 217,      // "attempt to read past end of file"
  ERR_END_OF_RECORD = 219,    // "attempt to read/write past end of record"
  ERR_LAST_INTERNAL = 220,    // "write after last internal record"
  ERR_ITEM_TYPE = 235,        // "edit descriptor does not match item type"
  ERR_INFINITE_SCAN = 246,    // "infinite format scan for edit descriptor"
  ERR_FORMAT_SYNTAX = 221,    // "syntax error in format string"
  ERR_FORMAT_PARENS = 222,    // "unbalanced parentheses in format string"
  ERR_UNIT_CLOSED = 101,      // "unit is not connected" (a unit that was never opened or closed)
  ERR_WRITE_FAILED = 102,     // "write to the file failed" (the system refused the text, e.g. a
                              // full disk; the diagnostic adds the system's reason)
};

// Text of an error number ("error on data conversion", ...); "" for an unknown number.
const char* error_text(int number);

// ---- items ----------------------------------------------------------------------------------
enum ItemKind { ITEM_INT = 1, ITEM_DOUBLE = 2, ITEM_STRING = 3 };

// One item of an item list: a pointer to `count` consecutive values of one kind. For strings,
// `len` is the fixed length of each string (strings of an array lie `len` bytes apart). On a
// write the data is only read; on a read it is assigned.
struct Item {
  ItemKind kind;
  void* data;
  int count;
  int len;
};

// Item makers. The write forms take const data; the read forms take locations.
inline Item I(const int& v) { return Item{ITEM_INT, const_cast<int*>(&v), 1, 0}; }
inline Item D(const double& v) { return Item{ITEM_DOUBLE, const_cast<double*>(&v), 1, 0}; }
inline Item A(const char* s, int len) { return Item{ITEM_STRING, const_cast<char*>(s), 1, len}; }
inline Item Iarr(const int* p, int n) { return Item{ITEM_INT, const_cast<int*>(p), n, 0}; }
inline Item Darr(const double* p, int n) { return Item{ITEM_DOUBLE, const_cast<double*>(p), n, 0}; }
inline Item Aarr(const char* p, int len, int n) { return Item{ITEM_STRING, const_cast<char*>(p), n, len}; }
// A string item of the length of a NUL-terminated C string (for literal texts and names).
Item Astr(const char* s);

using Items = std::initializer_list<Item>;

// ---- output and input units ------------------------------------------------------------------
// A unit is one open text file, standard output, or a C++ stream. `number` identifies it in
// diagnostics ("unit 7"); `name` is the file name shown on the diagnostic's second line.
enum UnitKind { UNIT_CLOSED = 0, UNIT_FILE = 1, UNIT_STDOUT = 2, UNIT_OSTREAM = 3 };

struct Unit {
  UnitKind kind;
  int number;
  std::FILE* fp;
  std::ostream* os;
  long records;  // records read or written so far (for diagnostics)
  char name[1024];
  int output;    // 1 for a unit that is written (file opened for writing, stdout, stream)
};

// Opens `path` for reading or writing (write: create or replace). Return 0, or errno.
int open_read(Unit& u, const char* path, int number);
int open_write(Unit& u, const char* path, int number);
// A unit for standard output / for an existing C++ stream.
Unit stdout_unit(int number);
// A unit reading standard input (name "stdin").
Unit stdin_unit(int number);
Unit ostream_unit(std::ostream& os, int number);
// Closes a unit; text still buffered is written out first. A unit whose text could not all be
// written (a full disk, say) is a failed write: close_st returns 102 and fills `st` (if given),
// close writes the diagnostic and ends the process with status 1. The unit is closed either way.
struct Status;
int close_st(Unit& u, Status* st);
void close(Unit& u);
// Rewind a unit open for reading (the model's flow file).
void rewind(Unit& u);

// ---- parsed formats ---------------------------------------------------------------------------
// Longest record (columns) written to a file or read; a column beyond it is error 219.
constexpr int MAX_RECORD = 65536;

// Capacity of one parsed format (nodes) and nesting depth of groups.
constexpr int MAX_NODES = 512;
constexpr int MAX_DEPTH = 20;

enum NodeKind {
  NODE_I = 1, NODE_F, NODE_E, NODE_D, NODE_G, NODE_A, NODE_X, NODE_SLASH, NODE_LITERAL,
  NODE_P, NODE_OPEN, NODE_CLOSE,
};

struct Node {
  NodeKind kind;
  int repeat;      // repeat count (1 when none given)
  int w;           // width; for A without width: -1
  int d;           // decimals
  int k;           // scale factor of P
  int lit_start;   // literal text: offset into Format::text
  int lit_len;     // literal text: length (a doubled apostrophe already made single)
  int match;       // OPEN: index of its CLOSE; CLOSE: index of its OPEN
  int column;      // source column of the element (for messages)
  int inert;       // OPEN: 1 when the group holds nothing that moves the scan on (no data
                   // descriptor, literal, X or slash), so one pass has the effect of r passes
};

struct Format {
  int nnodes;
  Node nodes[MAX_NODES];
  int revert;          // node index where format reversion resumes
  int has_data;        // 1 when the format holds at least one data descriptor
  int revert_data;     // 1 when the nodes from `revert` on hold a data descriptor
  int textlen;
  char text[2048];     // literal characters referenced by the nodes
};

// Parses `fmt` (NUL-terminated, or the first `len` characters when len >= 0). Returns 0 or
// 221/222; on error `err_column` (if given) receives the 1-based column of the fault.
int parse_format(const char* fmt, int len, Format& out, int* err_column = nullptr);

// ---- status of a checked operation -------------------------------------------------------------
struct Status {
  int number;            // error number, 0 when fine
  int is_write;          // 1: formatted write, 0: formatted read
  int internal;          // 1: internal file
  int unit;              // unit number
  long record;           // record number within the file (1-based)
  char file[1024];       // file name, "" when none
  int fmt_column;        // 221/222: 1-based column of the fault in the format text, else 0
  char fmt[256];         // 221/222: the start of the format text (NUL-terminated), else ""
  int os_error;          // 102: the errno of the refused write, else 0
};

// ---- where the fields of a read lay ---------------------------------------------------------------
// A traced internal read records every field it takes apart, so that the caller can point at a
// field (a conversion that failed is the last field recorded, with `failed` set) or look at the
// text a value came from.
constexpr int MAX_TRACE = 128;

struct FieldSpan {
  int column;     // 1-based first column of the field in the record
  int width;      // columns taken as the field's text (a comma ends a field early)
  NodeKind kind;  // edit descriptor: NODE_I, NODE_F, NODE_E, NODE_D, NODE_G or NODE_A
  int w;          // its width (-1 for A without width) ...
  int d;          // ... and decimals
  long item;      // 0-based index of the value over all elements of all items
};

struct FieldTrace {
  int n;          // fields recorded, at most MAX_TRACE (fields beyond it are not recorded)
  int failed;     // 1: the last field recorded is the one the read failed on
  FieldSpan field[MAX_TRACE];
};

// ---- checked layer (never ends the process) ------------------------------------------------------
int write_st(Unit& u, const char* fmt, Items items, Status* st);
int write_st(Unit& u, const Format& f, Items items, Status* st);
// Writes one record into buf[0..len-1] (blank filled first; not NUL-terminated).
int write_internal_st(char* buf, int len, const char* fmt, Items items, Status* st);
int read_internal_st(const char* buf, int len, const char* fmt, Items items, Status* st);
int read_internal_st(const char* buf, int len, const Format& f, Items items, Status* st);
// The same with a trace of the fields (cleared first; `trace` may be null).
int read_internal_st(const char* buf, int len, const char* fmt, Items items, Status* st,
                     FieldTrace* trace);
// "(A500)": next record of the unit into buf[0..len-1], blank padded / cut; 217 at end of file.
int read_line_st(Unit& u, char* buf, int len, Status* st);
// The same with an item list of run-time length (items[0..nitems-1]).
int write_st(Unit& u, const char* fmt, const Item* items, int nitems, Status* st);
int write_internal_st(char* buf, int len, const char* fmt, const Item* items, int nitems,
                      Status* st);
int read_internal_st(const char* buf, int len, const char* fmt, const Item* items, int nitems,
                     Status* st);

// ---- fatal layer (error -> diagnostic on standard error, exit status 1) ---------------------------
void write(Unit& u, const char* fmt, Items items);
void write(Unit& u, const Format& f, Items items);
void write_internal(char* buf, int len, const char* fmt, Items items);
void read_internal(const char* buf, int len, const char* fmt, Items items);
void read_internal(const char* buf, int len, const Format& f, Items items);
void read_line(Unit& u, char* buf, int len);

// Free-form write of character items to standard output: one blank, then the items one after
// another; an item that would bring a non-empty line to 80 columns or more starts a new line.
void write_freeform_stdout(Items items);

// Writes the diagnostic of a failed operation to standard error (two lines where a file is
// involved) and ends the process with status 1.
[[noreturn]] void fatal(const Status& st);
// The same diagnostic without ending the process (for a caller that adds lines of its own).
void print_diagnostic(const Status& st);

}  // namespace records
