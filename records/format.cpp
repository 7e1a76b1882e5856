// Format text parser: "(1P,6(E13.5,1X))" -> flat node list.
//
// The parser only builds nodes; it writes nothing and reads no items. Grammar (blanks and tabs
// outside quoted text are ignored, letters may be lower case):
//
//   format   = "(" [ element { sep element } ] ")" anything
//   element  = [r] ( "I" w | "F" w "." d | "E" w "." d | "D" w "." d | "G" w "." d | "A" [w]
//                  | "(" list ")" | "/" )
//            | n "X" | n "H" n-characters | "'" text "'" | [sign] k "P"
//   sep      = "," ; may be left out before and after "/" and after "kP"
//
// r, w, n are positive, d may be zero. The repeat count of a group or descriptor is kept in the
// node; a group is a pair of OPEN/CLOSE nodes that point at each other. The outermost pair of
// parentheses has no nodes: reaching the end of the node list is reaching the closing parenthesis
// of the format text.
#include <cstring>

#include "records.hpp"

namespace records {

namespace {

// Largest width, decimals, repeat or scale count accepted; keeps column arithmetic far from
// integer overflow.
constexpr long MAX_NUMBER = 99999999;

enum LastToken { LT_OPEN, LT_COMMA, LT_ELEM, LT_SLASH, LT_P };

struct Parser {
  const char* t;
  int n;
  int pos;
  Format* f;
  int err;
  int err_pos;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(Parser& p) {
  while (p.pos < p.n && is_blank(p.t[p.pos])) p.pos++;
}

// Next significant character (upper-cased), or 0 at the end of the text. Does not consume it.
char peek(Parser& p) {
  skip_blanks(p);
  if (p.pos >= p.n) return 0;
  char c = p.t[p.pos];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int fail(Parser& p, int number, int at) {
  if (p.err == 0) {
    p.err = number;
    p.err_pos = at;
  }
  return number;
}

// Unsigned number (blanks between its digits are ignored). Returns 0 when found, else 221.
int number(Parser& p, long& v) {
  int start = p.pos;
  if (!is_digit(peek(p))) return fail(p, ERR_FORMAT_SYNTAX, p.pos);
  v = 0;
  while (is_digit(peek(p))) {
    v = v * 10 + (p.t[p.pos] - '0');
    if (v > MAX_NUMBER) return fail(p, ERR_FORMAT_SYNTAX, start);
    p.pos++;
  }
  return 0;
}

Node* add_node(Parser& p, NodeKind kind, int column) {
  if (p.f->nnodes >= MAX_NODES) {
    fail(p, ERR_FORMAT_SYNTAX, column);
    return nullptr;
  }
  Node* nd = &p.f->nodes[p.f->nnodes++];
  std::memset(nd, 0, sizeof *nd);
  nd->kind = kind;
  nd->repeat = 1;
  nd->column = column + 1;
  return nd;
}

int add_text(Parser& p, char c, int at) {
  if (p.f->textlen >= static_cast<int>(sizeof p.f->text)) return fail(p, ERR_FORMAT_SYNTAX, at);
  p.f->text[p.f->textlen++] = c;
  return 0;
}

// Quoted literal starting at the apostrophe under p.pos.
int literal(Parser& p, int start) {
  Node* nd = add_node(p, NODE_LITERAL, start);
  if (!nd) return p.err;
  nd->lit_start = p.f->textlen;
  p.pos++;  // opening apostrophe
  for (;;) {
    if (p.pos >= p.n) return fail(p, ERR_FORMAT_SYNTAX, start);
    char c = p.t[p.pos++];
    if (c == '\'') {
      if (p.pos < p.n && p.t[p.pos] == '\'') {
        p.pos++;
      } else {
        break;
      }
    }
    if (add_text(p, c, start)) return p.err;
  }
  nd->lit_len = p.f->textlen - nd->lit_start;
  return 0;
}

// nH: the n characters right after the H, blanks included.
int hollerith(Parser& p, long count, int start) {
  Node* nd = add_node(p, NODE_LITERAL, start);
  if (!nd) return p.err;
  p.pos++;  // the H
  if (count > p.n - p.pos) return fail(p, ERR_FORMAT_SYNTAX, start);
  nd->lit_start = p.f->textlen;
  for (long i = 0; i < count; i++) {
    if (add_text(p, p.t[p.pos++], start)) return p.err;
  }
  nd->lit_len = static_cast<int>(count);
  return 0;
}

// Data descriptor letter under p.pos (already upper-cased in `letter`), repeat count r.
int descriptor(Parser& p, char letter, long r, int start) {
  NodeKind kind = NODE_I;
  switch (letter) {
    case 'I': kind = NODE_I; break;
    case 'F': kind = NODE_F; break;
    case 'E': kind = NODE_E; break;
    case 'D': kind = NODE_D; break;
    case 'G': kind = NODE_G; break;
    case 'A': kind = NODE_A; break;
    default: return fail(p, ERR_FORMAT_SYNTAX, start);
  }
  p.pos++;
  Node* nd = add_node(p, kind, start);
  if (!nd) return p.err;
  nd->repeat = static_cast<int>(r);
  long w = 0;
  long d = 0;
  if (kind == NODE_A) {
    nd->w = -1;
    if (is_digit(peek(p))) {
      if (number(p, w)) return p.err;
      if (w == 0) return fail(p, ERR_FORMAT_SYNTAX, start);
      nd->w = static_cast<int>(w);
    }
    return 0;
  }
  if (number(p, w)) return p.err;
  if (w == 0) return fail(p, ERR_FORMAT_SYNTAX, start);
  nd->w = static_cast<int>(w);
  if (kind == NODE_I) {
    // Iw.m (minimum digits) is not part of the notation.
    if (peek(p) == '.') return fail(p, ERR_FORMAT_SYNTAX, p.pos);
    return 0;
  }
  if (peek(p) != '.') return fail(p, ERR_FORMAT_SYNTAX, p.pos);
  p.pos++;
  if (number(p, d)) return p.err;
  nd->d = static_cast<int>(d);
  return 0;
}

// Marks groups whose body holds nothing that moves the scan on, and finds the reversion point.
void finish(Format& f, int last_top_group) {
  f.revert = last_top_group >= 0 ? last_top_group : 0;
  f.has_data = 0;
  f.revert_data = 0;
  for (int i = 0; i < f.nnodes; i++) {
    NodeKind k = f.nodes[i].kind;
    bool data = k == NODE_I || k == NODE_F || k == NODE_E || k == NODE_D || k == NODE_G ||
                k == NODE_A;
    if (data) {
      f.has_data = 1;
      if (i >= f.revert) f.revert_data = 1;
    }
  }
  for (int i = 0; i < f.nnodes; i++) {
    if (f.nodes[i].kind != NODE_OPEN) continue;
    int inert = 1;
    for (int j = i + 1; j < f.nodes[i].match && inert; j++) {
      const Node& nd = f.nodes[j];
      if (nd.kind == NODE_P || nd.kind == NODE_OPEN || nd.kind == NODE_CLOSE) continue;
      if (nd.kind == NODE_LITERAL && nd.lit_len == 0) continue;
      inert = 0;
    }
    f.nodes[i].inert = inert;
  }
}

}  // namespace

int parse_format(const char* fmt, int len, Format& out, int* err_column) {
  Parser p{fmt, len >= 0 ? len : static_cast<int>(std::strlen(fmt)), 0, &out, 0, 0};
  out.nnodes = 0;
  out.textlen = 0;
  out.revert = 0;
  out.has_data = 0;
  out.revert_data = 0;

  int open_stack[MAX_DEPTH + 1];
  int depth = 0;
  int last_top_group = -1;
  LastToken last = LT_OPEN;
  bool closed = false;

  if (peek(p) != '(') {
    fail(p, ERR_FORMAT_SYNTAX, p.pos);
  } else {
    p.pos++;
  }
  while (p.err == 0 && !closed) {
    char c = peek(p);
    int start = p.pos;
    if (c == 0) {
      fail(p, ERR_FORMAT_PARENS, p.n);
      break;
    }
    if (c == ',') {
      if (last == LT_OPEN || last == LT_COMMA) {
        fail(p, ERR_FORMAT_SYNTAX, start);
        break;
      }
      p.pos++;
      last = LT_COMMA;
      continue;
    }
    if (c == ')') {
      if (last == LT_COMMA) {
        fail(p, ERR_FORMAT_SYNTAX, start);
        break;
      }
      p.pos++;
      if (depth == 0) {
        closed = true;
        break;
      }
      Node* nd = add_node(p, NODE_CLOSE, start);
      if (!nd) break;
      int open = open_stack[--depth];
      nd->match = open;
      out.nodes[open].match = out.nnodes - 1;
      last = LT_ELEM;
      continue;
    }
    // An element. Slashes need no separator before them; anything else does after an element.
    if (last == LT_ELEM && c != '/') {
      fail(p, ERR_FORMAT_SYNTAX, start);
      break;
    }
    long count = 1;
    bool have_count = false;
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      p.pos++;
      if (!is_digit(peek(p))) {
        fail(p, ERR_FORMAT_SYNTAX, start);
        break;
      }
      if (number(p, count)) break;
      if (peek(p) != 'P') {
        fail(p, ERR_FORMAT_SYNTAX, start);
        break;
      }
      have_count = true;
      c = 'P';
    } else if (is_digit(c)) {
      if (number(p, count)) break;
      have_count = true;
      c = peek(p);
    }
    // kP, nX and nH take their number from the count in front of them.
    if ((c == 'P' || c == 'X' || c == 'H') && !have_count) {
      fail(p, ERR_FORMAT_SYNTAX, start);
      break;
    }
    if (c == 'P') {
      p.pos++;
      Node* nd = add_node(p, NODE_P, start);
      if (!nd) break;
      nd->k = static_cast<int>(negative ? -count : count);
      last = LT_P;
      continue;
    }
    if (have_count && count == 0) {
      fail(p, ERR_FORMAT_SYNTAX, start);
      break;
    }
    if (c == 'X') {
      p.pos++;
      Node* nd = add_node(p, NODE_X, start);
      if (!nd) break;
      nd->w = static_cast<int>(count);
      last = LT_ELEM;
      continue;
    }
    if (c == 'H') {
      if (hollerith(p, count, start)) break;
      last = LT_ELEM;
      continue;
    }
    if (c == '\'') {
      if (have_count) {
        fail(p, ERR_FORMAT_SYNTAX, start);
        break;
      }
      if (literal(p, start)) break;
      last = LT_ELEM;
      continue;
    }
    if (c == '/') {
      p.pos++;
      Node* nd = add_node(p, NODE_SLASH, start);
      if (!nd) break;
      nd->repeat = static_cast<int>(count);
      last = LT_SLASH;
      continue;
    }
    if (c == '(') {
      if (depth >= MAX_DEPTH) {
        fail(p, ERR_FORMAT_SYNTAX, start);
        break;
      }
      p.pos++;
      Node* nd = add_node(p, NODE_OPEN, start);
      if (!nd) break;
      nd->repeat = static_cast<int>(count);
      if (depth == 0) last_top_group = out.nnodes - 1;
      open_stack[depth++] = out.nnodes - 1;
      last = LT_OPEN;
      continue;
    }
    if (descriptor(p, c, count, start)) break;
    last = LT_ELEM;
  }

  if (p.err != 0) {
    if (err_column) *err_column = p.err_pos + 1;
    out.nnodes = 0;
    return p.err;
  }
  if (err_column) *err_column = 0;
  finish(out, last_top_group);
  return 0;
}

}  // namespace records
