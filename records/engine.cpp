// Format executor, units, the parsed-format table and the two layers of entry points.
//
// The executor walks the nodes of a parsed format against the item list. Per statement it keeps
// the current column, the scale factor, the repeat counters of the open groups and the item
// cursor; nothing of this lives in the Format, so a parsed format can be used again at once.
//
// Termination: every pass through a group either transfers an item, writes or skips columns
// (bounded by the longest record), ends a record, or is an inert group, which is gone through
// once only (its repeated passes would change nothing). Format reversion only happens when the
// reverted part holds a data descriptor, so each pass takes at least one item.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "fields.hpp"
#include "records.hpp"

namespace records {

const char* error_text(int number) {
  switch (number) {
    case ERR_CONVERSION: return "error on data conversion";
    case ERR_END_OF_FILE: return "attempt to read past end of file";
    case ERR_END_OF_RECORD: return "attempt to read/write past end of record";
    case ERR_LAST_INTERNAL: return "write after last internal record";
    case ERR_ITEM_TYPE: return "edit descriptor does not match item type";
    case ERR_INFINITE_SCAN: return "infinite format scan for edit descriptor";
    case ERR_FORMAT_SYNTAX: return "syntax error in format string";
    case ERR_FORMAT_PARENS: return "unbalanced parentheses in format string";
    case ERR_UNIT_CLOSED: return "unit is not connected";
    case ERR_WRITE_FAILED: return "write to the file failed";
    default: return "";
  }
}

Item Astr(const char* s) {
  return Item{ITEM_STRING, const_cast<char*>(s), 1, static_cast<int>(std::strlen(s))};
}

// ---- units ---------------------------------------------------------------------------------

namespace {

void set_name(Unit& u, const char* path) {
  std::size_t n = std::strlen(path);
  if (n >= sizeof u.name) n = sizeof u.name - 1;
  std::memcpy(u.name, path, n);
  u.name[n] = '\0';
}

Unit blank_unit(UnitKind kind, int number) {
  Unit u;
  u.kind = kind;
  u.number = number;
  u.fp = nullptr;
  u.os = nullptr;
  u.records = 0;
  u.name[0] = '\0';
  u.output = kind == UNIT_STDOUT || kind == UNIT_OSTREAM;
  return u;
}

int open_mode(Unit& u, const char* path, int number, const char* mode) {
  u = blank_unit(UNIT_CLOSED, number);
  std::FILE* fp = std::fopen(path, mode);
  if (!fp) return errno != 0 ? errno : EIO;
  u.kind = UNIT_FILE;
  u.fp = fp;
  set_name(u, path);
  return 0;
}

}  // namespace

int open_read(Unit& u, const char* path, int number) { return open_mode(u, path, number, "r"); }
int open_write(Unit& u, const char* path, int number) {
  int rc = open_mode(u, path, number, "w");
  u.output = rc == 0;
  return rc;
}

Unit stdout_unit(int number) {
  Unit u = blank_unit(UNIT_STDOUT, number);
  u.fp = stdout;
  return u;
}

Unit stdin_unit(int number) {
  Unit u = blank_unit(UNIT_FILE, number);
  u.fp = stdin;
  set_name(u, "stdin");
  return u;
}

Unit ostream_unit(std::ostream& os, int number) {
  Unit u = blank_unit(UNIT_OSTREAM, number);
  u.os = &os;
  return u;
}

void rewind(Unit& u) {
  if (u.kind == UNIT_FILE && u.fp) {
    std::rewind(u.fp);
    u.records = 0;
  }
}

// ---- executor ------------------------------------------------------------------------------

namespace {

// Record under construction (write) or being taken apart (read).
struct Rec {
  char* buf;       // write: record text; read: the record
  long cap;        // write: columns available; read: record length
  long limit;      // a column beyond this is past the end of any record
  long len;        // write: rightmost column written
  long col;        // 0-based current column
  bool internal;
  Unit* unit;      // external write
  int os_error;    // errno of a write the system refused
  FieldTrace* trace = nullptr;  // read: where the fields lay (may be null)
  long nread = 0;               // read: values taken so far
};

// Records a field of a read in the trace (when there is one and it has room).
inline void trace_field(Rec& r, const Node& nd, long width) {
  FieldTrace* t = r.trace;
  if (t == nullptr) return;
  long item = r.nread++;
  if (t->n >= MAX_TRACE) return;
  FieldSpan& f = t->field[t->n++];
  f.column = static_cast<int>(r.col + 1);
  f.width = static_cast<int>(width);
  f.kind = nd.kind;
  f.w = nd.w;
  f.d = nd.d;
  f.item = item;
}

// Marks the field recorded last as the one the read failed on, when it is the field being read
// (past MAX_TRACE fields the failing one was not recorded, and an earlier one is not to blame).
int trace_failed(Rec& r, int rc) {
  FieldTrace* t = r.trace;
  if (t != nullptr && t->n > 0 && t->field[t->n - 1].item == r.nread - 1) t->failed = 1;
  return rc;
}

struct Cursor {
  const Item* it;
  const Item* end;
  long elem;
};

bool has_item(Cursor& c) {
  while (c.it != c.end && c.elem >= c.it->count) {
    c.it++;
    c.elem = 0;
  }
  return c.it != c.end;
}

bool is_data(NodeKind k) {
  return k == NODE_I || k == NODE_F || k == NODE_E || k == NODE_D || k == NODE_G || k == NODE_A;
}

// Hands the finished record to the unit. Streams buffer their text, so a refusal (a full disk)
// may show only at a later record or when the unit is closed; it is reported where it shows.
int emit(Rec& r) {
  Unit& u = *r.unit;
  bool failed;
  if (u.kind == UNIT_OSTREAM) {
    u.os->write(r.buf, r.len);
    u.os->put('\n');
    failed = !*u.os;
  } else {
    errno = 0;
    std::fwrite(r.buf, 1, static_cast<std::size_t>(r.len), u.fp);
    std::fputc('\n', u.fp);
    failed = std::ferror(u.fp) != 0;
  }
  if (failed) {
    r.os_error = errno != 0 ? errno : EIO;
    return ERR_WRITE_FAILED;
  }
  u.records++;
  return 0;
}

// Ends the current record in the middle of a statement (slash, format reversion).
int next_record(Rec& r, bool write) {
  if (!write) return ERR_END_OF_FILE;  // an internal record has only one record to read
  if (r.internal) return ERR_LAST_INTERNAL;
  if (int rc = emit(r)) return rc;
  r.len = 0;
  r.col = 0;
  return 0;
}

// Room for w columns at the current column; returns where to put them. A field or literal of
// no columns writes nothing, so it neither lengthens the record nor turns the columns an X
// passed over into trailing blanks.
int place(Rec& r, long w, char** dst) {
  if (w <= 0) {
    *dst = r.buf;
    return 0;
  }
  if (r.col + w > r.cap) return ERR_END_OF_RECORD;
  if (!r.internal && r.col > r.len) std::memset(r.buf + r.len, ' ', static_cast<std::size_t>(r.col - r.len));
  *dst = r.buf + r.col;
  r.col += w;
  if (r.col > r.len) r.len = r.col;
  return 0;
}

int skip(Rec& r, long n) {
  if (r.col + n > r.limit) return ERR_END_OF_RECORD;
  r.col += n;
  return 0;
}

int put_item(Rec& r, const Node& nd, const Item& it, long elem, int scale) {
  char* dst = nullptr;
  int rc;
  switch (nd.kind) {
    case NODE_I:
      if (it.kind != ITEM_INT) return ERR_ITEM_TYPE;
      if ((rc = place(r, nd.w, &dst))) return rc;
      fields::write_int(dst, nd.w, static_cast<const int*>(it.data)[elem]);
      return 0;
    case NODE_A: {
      if (it.kind != ITEM_STRING) return ERR_ITEM_TYPE;
      int len = it.len > 0 ? it.len : 0;
      int w = nd.w < 0 ? len : nd.w;
      if ((rc = place(r, w, &dst))) return rc;
      fields::write_string(dst, w, static_cast<const char*>(it.data) + elem * len, len);
      return 0;
    }
    default:
      if (it.kind != ITEM_DOUBLE) return ERR_ITEM_TYPE;
      if ((rc = place(r, nd.w, &dst))) return rc;
      fields::write_real(dst, nd.w, nd.d, scale, nd.kind, static_cast<const double*>(it.data)[elem]);
      return 0;
  }
}

int get_item(Rec& r, const Node& nd, const Item& it, long elem) {
  if (nd.kind == NODE_A) {
    if (it.kind != ITEM_STRING) return ERR_ITEM_TYPE;
    long len = it.len > 0 ? it.len : 0;
    long w = nd.w < 0 ? len : nd.w;
    trace_field(r, nd, w);
    if (r.col + w > r.limit) return trace_failed(r, ERR_END_OF_RECORD);
    char* dst = static_cast<char*>(it.data) + elem * len;
    // Field column j of the string: the rightmost len columns when w >= len, else the w columns
    // followed by blanks.
    long from = w >= len ? w - len : 0;
    for (long j = 0; j < len; j++) {
      long c = r.col + from + j;
      dst[j] = (from + j < w && c < r.cap) ? r.buf[c] : ' ';
    }
    r.col += w;
    return 0;
  }
  bool want_int = nd.kind == NODE_I;
  if (it.kind != (want_int ? ITEM_INT : ITEM_DOUBLE)) return ERR_ITEM_TYPE;
  if (r.col + nd.w > r.limit) {
    trace_field(r, nd, nd.w);
    return trace_failed(r, ERR_END_OF_RECORD);
  }
  long avail = r.cap - r.col;
  if (avail < 0) avail = 0;
  if (avail > nd.w) avail = nd.w;
  // Only the columns inside the record are looked at: the rest are blanks, which are ignored.
  const char* p = avail > 0 ? r.buf + r.col : " ";
  long n = avail;
  long advance = nd.w;
  const void* comma = avail > 0 ? std::memchr(p, ',', static_cast<std::size_t>(avail)) : nullptr;
  if (comma) {
    n = static_cast<const char*>(comma) - p;
    advance = n + 1;
  }
  trace_field(r, nd, n);
  int rc;
  if (want_int) {
    rc = fields::read_int(p, static_cast<int>(n), static_cast<int*>(it.data) + elem);
  } else {
    rc = fields::read_real(p, static_cast<int>(n), nd.d, static_cast<double*>(it.data) + elem);
  }
  if (rc) return trace_failed(r, rc);
  r.col += advance;
  return 0;
}

// Walks the format once for one statement. On a write the caller ends the last record.
int run(const Format& f, const Item* items, int nitems, Rec& r, bool write) {
  Cursor cur{items, items + (nitems > 0 ? nitems : 0), 0};
  int scale = 0;
  int count[MAX_DEPTH + 1];
  int sp = 0;
  int i = 0;
  int rc = 0;
  for (;;) {
    if (i >= f.nnodes) {
      if (!has_item(cur)) return 0;
      if (!f.revert_data) return ERR_INFINITE_SCAN;
      if ((rc = next_record(r, write))) return rc;
      i = f.revert;
      sp = 0;
      continue;
    }
    const Node& nd = f.nodes[i];
    if (is_data(nd.kind)) {
      for (int k = 0; k < nd.repeat; k++) {
        if (!has_item(cur)) return 0;
        rc = write ? put_item(r, nd, *cur.it, cur.elem, scale) : get_item(r, nd, *cur.it, cur.elem);
        if (rc) return rc;
        cur.elem++;
      }
      i++;
      continue;
    }
    // A read ends as soon as its items are assigned; a write goes on up to the next data
    // descriptor so that trailing literals, X and slashes are carried out.
    if (!write && !has_item(cur)) return 0;
    switch (nd.kind) {
      case NODE_OPEN:
        count[sp++] = nd.inert ? 1 : nd.repeat;
        i++;
        break;
      case NODE_CLOSE:
        if (--count[sp - 1] > 0) {
          i = nd.match + 1;
        } else {
          sp--;
          i++;
        }
        break;
      case NODE_P:
        scale = nd.k;
        i++;
        break;
      case NODE_X:
        if ((rc = skip(r, nd.w))) return rc;
        i++;
        break;
      case NODE_SLASH:
        for (int k = 0; k < nd.repeat; k++) {
          if ((rc = next_record(r, write))) return rc;
        }
        i++;
        break;
      case NODE_LITERAL:
        // Input records hold no literal text; a read passes over its columns like nX.
        if (write) {
          char* dst = nullptr;
          if ((rc = place(r, nd.lit_len, &dst))) return rc;
          std::memcpy(dst, f.text + nd.lit_start, static_cast<std::size_t>(nd.lit_len));
        } else if ((rc = skip(r, nd.lit_len))) {
          return rc;
        }
        i++;
        break;
      default:
        i++;
        break;
    }
  }
}

// ---- parsed-format table -------------------------------------------------------------------

constexpr int CACHE_SIZE = 64;
constexpr int CACHE_KEY = 256;

struct CacheEntry {
  unsigned long hash;
  int len;
  char key[CACHE_KEY];
  Format f;
};

CacheEntry g_cache[CACHE_SIZE];
int g_ncache = 0;  // slots in use
int g_victim = 0;  // next slot to reuse once all are in use
Format g_scratch;  // texts too long to be kept

unsigned long text_hash(const char* s, int n) {
  unsigned long h = 1469598103934665603UL;
  for (int i = 0; i < n; i++) {
    h ^= static_cast<unsigned char>(s[i]);
    h *= 1099511628211UL;
  }
  return h;
}

// Parsed form of a format text: from the table when the same text was parsed before, else
// parsed now and kept. When the table is full, slots are reused in turn (a text parsed again
// later gives the same nodes, so reuse only costs time).
const Format* lookup(const char* fmt, int* rc, int* column) {
  int n = static_cast<int>(std::strlen(fmt));
  unsigned long h = text_hash(fmt, n);
  for (int i = 0; i < g_ncache; i++) {
    CacheEntry& e = g_cache[i];
    if (e.hash == h && e.len == n && std::memcmp(e.key, fmt, static_cast<std::size_t>(n)) == 0) {
      *rc = 0;
      return &e.f;
    }
  }
  if (n >= CACHE_KEY) {
    *rc = parse_format(fmt, n, g_scratch, column);
    return *rc ? nullptr : &g_scratch;
  }
  CacheEntry* slot;
  if (g_ncache < CACHE_SIZE) {
    slot = &g_cache[g_ncache++];
  } else {
    slot = &g_cache[g_victim];
    g_victim = (g_victim + 1) % CACHE_SIZE;
  }
  slot->len = -1;  // no text matches a slot while it is being filled or after a failed parse
  *rc = parse_format(fmt, n, slot->f, column);
  if (*rc) return nullptr;
  slot->hash = h;
  slot->len = n;
  std::memcpy(slot->key, fmt, static_cast<std::size_t>(n));
  return &slot->f;
}

// ---- status --------------------------------------------------------------------------------

void fill(Status* st, int number, bool write, const Unit* u, const char* fmt, int column) {
  if (!st) return;
  st->number = number;
  st->is_write = write ? 1 : 0;
  st->internal = u ? 0 : 1;
  st->unit = u ? u->number : 0;
  st->record = u ? u->records + 1 : 1;
  st->file[0] = '\0';
  if (u) {
    std::size_t n = std::strlen(u->name);
    std::memcpy(st->file, u->name, n + 1);
  }
  st->fmt_column = 0;
  st->fmt[0] = '\0';
  st->os_error = 0;
  if (fmt && (number == ERR_FORMAT_SYNTAX || number == ERR_FORMAT_PARENS)) {
    std::size_t n = std::strlen(fmt);
    if (n >= sizeof st->fmt) n = sizeof st->fmt - 1;
    std::memcpy(st->fmt, fmt, n);
    st->fmt[n] = '\0';
    st->fmt_column = column;
  }
}

void clear(Status* st) {
  if (st) fill(st, 0, false, nullptr, nullptr, 0);
}

bool unit_usable(const Unit& u, bool write) {
  if (write) return (u.kind == UNIT_FILE && u.fp) || (u.kind == UNIT_STDOUT && u.fp) ||
                    (u.kind == UNIT_OSTREAM && u.os);
  return u.kind == UNIT_FILE && u.fp;
}

int write_unit(Unit& u, const Format& f, const Item* items, int nitems, Status* st,
               const char* fmt) {
  clear(st);
  if (!unit_usable(u, true)) {
    fill(st, ERR_UNIT_CLOSED, true, &u, fmt, 0);
    return ERR_UNIT_CLOSED;
  }
  static char rec[MAX_RECORD];
  Rec r{rec, MAX_RECORD, MAX_RECORD, 0, 0, false, &u, 0};
  int rc = run(f, items, nitems, r, true);
  if (rc == 0) rc = emit(r);
  if (rc == 0) return 0;
  fill(st, rc, true, &u, fmt, 0);
  if (st) st->os_error = r.os_error;
  return rc;
}

int write_internal_fmt(char* buf, int len, const Format& f, const Item* items, int nitems,
                       Status* st) {
  clear(st);
  if (len > 0) std::memset(buf, ' ', static_cast<std::size_t>(len));
  long cap = len > 0 ? len : 0;
  Rec r{buf, cap, cap > MAX_RECORD ? cap : MAX_RECORD, 0, 0, true, nullptr, 0};
  int rc = run(f, items, nitems, r, true);
  if (rc) fill(st, rc, true, nullptr, nullptr, 0);
  return rc;
}

int read_internal_fmt(const char* buf, int len, const Format& f, const Item* items, int nitems,
                      Status* st, FieldTrace* trace = nullptr) {
  clear(st);
  if (trace != nullptr) {
    trace->n = 0;
    trace->failed = 0;
  }
  long cap = len > 0 ? len : 0;
  Rec r{const_cast<char*>(buf), cap, cap > MAX_RECORD ? cap : MAX_RECORD, 0, 0, true, nullptr, 0};
  r.trace = trace;
  int rc = run(f, items, nitems, r, false);
  if (rc) fill(st, rc, false, nullptr, nullptr, 0);
  return rc;
}

}  // namespace

// ---- checked layer -------------------------------------------------------------------------

int write_st(Unit& u, const char* fmt, const Item* items, int nitems, Status* st) {
  int rc = 0;
  int column = 0;
  const Format* f = lookup(fmt, &rc, &column);
  if (!f) {
    fill(st, rc, true, &u, fmt, column);
    return rc;
  }
  return write_unit(u, *f, items, nitems, st, fmt);
}

int write_internal_st(char* buf, int len, const char* fmt, const Item* items, int nitems,
                      Status* st) {
  int rc = 0;
  int column = 0;
  const Format* f = lookup(fmt, &rc, &column);
  if (!f) {
    if (len > 0) std::memset(buf, ' ', static_cast<std::size_t>(len));
    fill(st, rc, true, nullptr, fmt, column);
    return rc;
  }
  return write_internal_fmt(buf, len, *f, items, nitems, st);
}

int read_internal_st(const char* buf, int len, const char* fmt, const Item* items, int nitems,
                     Status* st) {
  int rc = 0;
  int column = 0;
  const Format* f = lookup(fmt, &rc, &column);
  if (!f) {
    fill(st, rc, false, nullptr, fmt, column);
    return rc;
  }
  return read_internal_fmt(buf, len, *f, items, nitems, st);
}

int write_st(Unit& u, const char* fmt, Items items, Status* st) {
  return write_st(u, fmt, items.begin(), static_cast<int>(items.size()), st);
}

int write_st(Unit& u, const Format& f, Items items, Status* st) {
  return write_unit(u, f, items.begin(), static_cast<int>(items.size()), st, nullptr);
}

int write_internal_st(char* buf, int len, const char* fmt, Items items, Status* st) {
  return write_internal_st(buf, len, fmt, items.begin(), static_cast<int>(items.size()), st);
}

int read_internal_st(const char* buf, int len, const char* fmt, Items items, Status* st) {
  return read_internal_st(buf, len, fmt, items.begin(), static_cast<int>(items.size()), st);
}

int read_internal_st(const char* buf, int len, const Format& f, Items items, Status* st) {
  return read_internal_fmt(buf, len, f, items.begin(), static_cast<int>(items.size()), st);
}

int read_internal_st(const char* buf, int len, const char* fmt, Items items, Status* st,
                     FieldTrace* trace) {
  if (trace != nullptr) {
    trace->n = 0;
    trace->failed = 0;
  }
  int rc = 0;
  int column = 0;
  const Format* f = lookup(fmt, &rc, &column);
  if (!f) {
    fill(st, rc, false, nullptr, fmt, column);
    return rc;
  }
  return read_internal_fmt(buf, len, *f, items.begin(), static_cast<int>(items.size()), st, trace);
}

int read_line_st(Unit& u, char* buf, int len, Status* st) {
  clear(st);
  if (!unit_usable(u, false)) {
    fill(st, ERR_UNIT_CLOSED, false, &u, nullptr, 0);
    return ERR_UNIT_CLOSED;
  }
  std::FILE* fp = u.fp;
  long n = 0;
  int c = std::getc(fp);
  if (c == EOF) {
    fill(st, ERR_END_OF_FILE, false, &u, nullptr, 0);
    return ERR_END_OF_FILE;
  }
  while (c != EOF && c != '\n') {
    if (n < len) buf[n] = static_cast<char>(c);
    n++;
    c = std::getc(fp);
  }
  if (n < len) std::memset(buf + n, ' ', static_cast<std::size_t>(len - n));
  u.records++;
  return 0;
}

int close_st(Unit& u, Status* st) {
  clear(st);
  bool failed = false;
  errno = 0;
  if (u.kind == UNIT_OSTREAM && u.os) {
    u.os->flush();
    failed = !*u.os;
  } else if (u.fp == stdout) {
    failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  } else if (u.kind == UNIT_FILE && u.fp && u.fp != stdin) {
    // A unit open for reading has nothing to write out; its read errors are not write errors.
    bool refused = u.output && std::ferror(u.fp) != 0;
    failed = (std::fclose(u.fp) != 0 && u.output) || refused;
  }
  int os_error = errno != 0 ? errno : EIO;
  Unit was = u;
  u.kind = UNIT_CLOSED;
  u.fp = nullptr;
  u.os = nullptr;
  if (!failed) return 0;
  // The refused text lies somewhere in the records written last; the diagnostic names the last.
  was.records--;
  fill(st, ERR_WRITE_FAILED, true, &was, nullptr, 0);
  if (st) st->os_error = os_error;
  return ERR_WRITE_FAILED;
}

// ---- fatal layer ---------------------------------------------------------------------------

void fatal(const Status& st) {
  print_diagnostic(st);
  std::exit(1);
}

void print_diagnostic(const Status& st) {
  std::fflush(stdout);
  if (st.internal) {
    std::fprintf(stderr, "I/O error %d in %s, internal file: %s\n", st.number,
                 st.is_write ? "formatted write" : "formatted read", error_text(st.number));
  } else {
    std::fprintf(stderr, "I/O error %d in %s, unit %d: %s", st.number,
                 st.is_write ? "formatted write" : "formatted read", st.unit,
                 error_text(st.number));
    if (st.os_error != 0) std::fprintf(stderr, " (%s)", std::strerror(st.os_error));
    std::fputc('\n', stderr);
    if (st.file[0]) std::fprintf(stderr, "file %s, record %ld\n", st.file, st.record);
  }
  if (st.fmt_column > 0) {
    std::fprintf(stderr, "format %s\n", st.fmt);
    std::fprintf(stderr, "%*s^\n", 7 + st.fmt_column - 1, "");
  }
}

void close(Unit& u) {
  Status st;
  if (close_st(u, &st)) fatal(st);
}

void write(Unit& u, const char* fmt, Items items) {
  Status st;
  if (write_st(u, fmt, items, &st)) fatal(st);
}

void write(Unit& u, const Format& f, Items items) {
  Status st;
  if (write_st(u, f, items, &st)) fatal(st);
}

void write_internal(char* buf, int len, const char* fmt, Items items) {
  Status st;
  if (write_internal_st(buf, len, fmt, items, &st)) fatal(st);
}

void read_internal(const char* buf, int len, const char* fmt, Items items) {
  Status st;
  if (read_internal_st(buf, len, fmt, items, &st)) fatal(st);
}

void read_internal(const char* buf, int len, const Format& f, Items items) {
  Status st;
  if (read_internal_st(buf, len, f, items, &st)) fatal(st);
}

void read_line(Unit& u, char* buf, int len) {
  Status st;
  if (read_line_st(u, buf, len, &st)) fatal(st);
}

void write_freeform_stdout(Items items) {
  long linelen = 1;
  bool any = false;
  std::fputc(' ', stdout);
  for (const Item& it : items) {
    if (it.kind != ITEM_STRING) {
      Unit u = stdout_unit(6);
      Status st;
      fill(&st, ERR_ITEM_TYPE, true, &u, nullptr, 0);
      fatal(st);
    }
    int len = it.len > 0 ? it.len : 0;
    for (int e = 0; e < it.count; e++) {
      if (any && linelen + len >= 80) {
        std::fputs("\n ", stdout);
        linelen = 1;
        any = false;
      }
      std::fwrite(static_cast<const char*>(it.data) + static_cast<long>(e) * len, 1,
                  static_cast<std::size_t>(len), stdout);
      linelen += len;
      any = true;
    }
  }
  std::fputc('\n', stdout);
}

}  // namespace records
