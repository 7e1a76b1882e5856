// libFuzzer target: arbitrary format texts, records and item lists through the checked layer.
//
// Input layout: byte 0 chooses the operation, byte 1 the item kinds (two bits per item, up to
// four items, each possibly an array), then the format text up to the first line feed, then the
// record text (read) or the bytes the item values are made from (write).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "records.hpp"

namespace {

records::Format g_format;
char g_strings[4][700];
int g_ints[4][3];
double g_doubles[4][3];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  int op = data[0] % 6;
  int kinds = data[1];
  const char* rest = reinterpret_cast<const char*>(data + 2);
  size_t nrest = size - 2;
  const char* nl = static_cast<const char*>(std::memchr(rest, '\n', nrest));
  size_t nfmt = nl ? static_cast<size_t>(nl - rest) : nrest;
  char fmt[1100];
  if (nfmt >= sizeof fmt) nfmt = sizeof fmt - 1;
  std::memcpy(fmt, rest, nfmt);
  fmt[nfmt] = '\0';
  const char* body = nl ? nl + 1 : rest + nrest;
  size_t nbody = static_cast<size_t>(rest + nrest - body);

  // Items: kind from two bits, count 1..3 from the body length, string lengths 0..699.
  records::Item items[4];
  int nitems = kinds >> 6;
  for (int j = 0; j < nitems; j++) {
    int kind = (kinds >> (2 * j)) & 3;
    int count = 1 + static_cast<int>((nbody + static_cast<size_t>(j)) % 3);
    if (kind == 0) {
      // Spread one input byte over the whole 32-bit range (including the most negative).
      for (int e = 0; e < 3; e++) {
        uint32_t u = data[static_cast<size_t>(j * 3 + e) % size];
        g_ints[j][e] = static_cast<int>((u * 2654435761u) ^ (static_cast<uint32_t>(e) << 30));
      }
      items[j] = records::Iarr(g_ints[j], count);
    } else if (kind == 1) {
      for (int e = 0; e < 3; e++) {
        uint64_t bits = 0;
        size_t off = nbody >= 8 ? static_cast<size_t>(j * 3 + e) % (nbody - 7) : 0;
        if (nbody >= 8) std::memcpy(&bits, body + off, 8);
        std::memcpy(&g_doubles[j][e], &bits, 8);
      }
      items[j] = records::Darr(g_doubles[j], count);
    } else {
      int len = static_cast<int>((nbody * 7 + static_cast<size_t>(j) * 131) % 700);
      std::memset(g_strings[j], 'a' + j, sizeof g_strings[j]);
      items[j] = records::Aarr(g_strings[j], len > 0 ? len / count : 0, count);
    }
  }

  records::Status st;
  switch (op) {
    case 0: {
      int column = 0;
      int rc = records::parse_format(fmt, static_cast<int>(nfmt), g_format, &column);
      if (rc != 0 && rc != 221 && rc != 222) __builtin_trap();
      if (rc == 0 && column != 0) __builtin_trap();
      break;
    }
    case 1: {
      int len = static_cast<int>(nbody);
      if ((kinds & 1) && len < 500) len = 500;  // the model's padded line
      char line[4096];
      std::memset(line, ' ', sizeof line);
      std::memcpy(line, body, nbody);
      records::read_internal_st(line, len, fmt, items, nitems, &st);
      break;
    }
    case 2: {
      char out[600];
      int len = static_cast<int>(nbody % sizeof out);
      records::write_internal_st(out, len, fmt, items, nitems, &st);
      break;
    }
    case 3: {
      // A write to a unit may legitimately produce endless empty records from repeated
      // slashes; only texts without slashes go to a unit.
      if (records::parse_format(fmt, static_cast<int>(nfmt), g_format) != 0) break;
      bool slash = false;
      for (int i = 0; i < g_format.nnodes; i++) slash |= g_format.nodes[i].kind == records::NODE_SLASH;
      if (slash) break;
      std::ostringstream os;
      records::Unit u = records::ostream_unit(os, 7);
      records::write_st(u, fmt, items, nitems, &st);
      break;
    }
    case 4: {
      // Round trip: 17 significant digits written under 1P,E26.16 read back give the same
      // double; an integer under I11 reads back as itself.
      if (nbody < 12) break;
      double v;
      std::memcpy(&v, body, 8);
      int iv;
      std::memcpy(&iv, body + 8, 4);
      char rec[40];
      if (records::write_internal_st(rec, 37, "(1P,E26.16,I11)", {records::D(v), records::I(iv)},
                                     &st) != 0) {
        __builtin_trap();
      }
      if (v == v && v - v == 0) {
        double back = 0;
        int iback = 0;
        if (records::read_internal_st(rec, 37, "(E26.0,I11)", {records::D(back), records::I(iback)},
                                      &st) != 0) {
          __builtin_trap();
        }
        if (back != v || iback != iv) __builtin_trap();
      }
      break;
    }
    default: {
      if (nbody == 0) break;
      std::FILE* fp = fmemopen(const_cast<char*>(body), nbody, "r");
      if (!fp) break;
      records::Unit u{records::UNIT_FILE, 5, fp, nullptr, 0, "fuzz", 0};
      char line[500];
      int guard = 0;
      while (records::read_line_st(u, line, 500, &st) == 0 && guard++ < 200) {
        int n = 0;
        double v = 0;
        char s[8];
        records::read_internal_st(line, 500, "(I5,F10.3,A8,D13.5)",
                                  {records::I(n), records::D(v), records::A(s, 8), records::D(v)},
                                  &st);
      }
      std::fclose(fp);
      break;
    }
  }
  return 0;
}
