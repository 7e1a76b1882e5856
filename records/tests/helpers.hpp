// Small helpers for the record tests: item values of mixed kinds and whole-output capture.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "records.hpp"

namespace rectest {

// One item value of a test table: integer, double or string.
struct Val {
  char kind;  // 'i', 'd', 'a'
  int i;
  double d;
  std::string s;
};

inline Val vi(int v) { return Val{'i', v, 0.0, ""}; }
inline Val vd(double v) { return Val{'d', 0, v, ""}; }
inline Val va(const std::string& v) { return Val{'a', 0, 0.0, v}; }

// Items pointing into `vals` (which must outlive them).
inline std::vector<records::Item> items_of(std::vector<Val>& vals) {
  std::vector<records::Item> out;
  for (Val& v : vals) {
    if (v.kind == 'i') out.push_back(records::I(v.i));
    if (v.kind == 'd') out.push_back(records::D(v.d));
    if (v.kind == 'a') out.push_back(records::A(v.s.data(), static_cast<int>(v.s.size())));
  }
  return out;
}

// Everything a write to a unit produces, and its error number.
struct Written {
  std::string text;
  int rc;
};

inline Written write_all(const char* fmt, std::vector<Val> vals) {
  std::ostringstream os;
  records::Unit u = records::ostream_unit(os, 7);
  std::vector<records::Item> items = items_of(vals);
  records::Status st;
  int rc = records::write_st(u, fmt, items.data(), static_cast<int>(items.size()), &st);
  EXPECT_EQ(rc, st.number);
  return Written{os.str(), rc};
}

// Lines of a text ended by line feeds, each between brackets, so that blanks show.
inline std::string bracketed(const std::string& text) {
  std::string out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      out += "[" + line + "]\n";
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out += "[" + line + "](no line feed)\n";
  return out;
}

}  // namespace rectest
