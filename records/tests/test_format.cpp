// Format text parsing: node lists, reversion points, and every way a text can be malformed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "helpers.hpp"
#include "records.hpp"

namespace {

records::Format g_f;  // large: keep it off the stack

TEST(ParseFormat, NodesOfAGroupWithScaleFactor) {
  ASSERT_EQ(records::parse_format("(1P,6(E13.5,1X))", -1, g_f), 0);
  ASSERT_EQ(g_f.nnodes, 5);
  EXPECT_EQ(g_f.nodes[0].kind, records::NODE_P);
  EXPECT_EQ(g_f.nodes[0].k, 1);
  EXPECT_EQ(g_f.nodes[1].kind, records::NODE_OPEN);
  EXPECT_EQ(g_f.nodes[1].repeat, 6);
  EXPECT_EQ(g_f.nodes[1].match, 4);
  EXPECT_EQ(g_f.nodes[4].kind, records::NODE_CLOSE);
  EXPECT_EQ(g_f.nodes[4].match, 1);
  EXPECT_EQ(g_f.nodes[2].kind, records::NODE_E);
  EXPECT_EQ(g_f.nodes[2].w, 13);
  EXPECT_EQ(g_f.nodes[2].d, 5);
  EXPECT_EQ(g_f.nodes[2].column, 7);
  EXPECT_EQ(g_f.nodes[3].kind, records::NODE_X);
  EXPECT_EQ(g_f.nodes[3].w, 1);
  EXPECT_EQ(g_f.revert, 1) << "reversion at the last outer group";
  EXPECT_EQ(g_f.revert_data, 1);
  EXPECT_EQ(g_f.nodes[1].inert, 0);
}

TEST(ParseFormat, LiteralsAndReversionPoints) {
  ASSERT_EQ(records::parse_format("('IT''S',3H, (,-2P,(I2,(A)),I3,(1P))", -1, g_f), 0);
  ASSERT_EQ(g_f.nodes[0].kind, records::NODE_LITERAL);
  EXPECT_EQ(std::string(g_f.text + g_f.nodes[0].lit_start, g_f.nodes[0].lit_len), "IT'S");
  EXPECT_EQ(std::string(g_f.text + g_f.nodes[1].lit_start, g_f.nodes[1].lit_len), ", (");
  EXPECT_EQ(g_f.nodes[2].k, -2);
  // groups: (I2,(A)) at node 3, (1P) last outer group: reversion there, and it is inert
  EXPECT_EQ(g_f.nodes[g_f.revert].kind, records::NODE_OPEN);
  EXPECT_EQ(g_f.nodes[g_f.revert + 1].kind, records::NODE_P);
  EXPECT_EQ(g_f.nodes[g_f.revert].inert, 1);
  EXPECT_EQ(g_f.revert_data, 0);
  EXPECT_EQ(g_f.has_data, 1);

  ASSERT_EQ(records::parse_format("(2I3)", -1, g_f), 0);
  EXPECT_EQ(g_f.revert, 0) << "no group: the start";
  // Only the first `len` characters count.
  ASSERT_EQ(records::parse_format("(I3)garbage", 4, g_f), 0);
  EXPECT_EQ(records::parse_format("(I3)", 3, g_f), 222);
}

struct BadFormat {
  std::string fmt;
  int rc;
  int column;
  const char* why;
};

TEST(ParseFormat, MalformedTexts) {
  std::string deep21 = std::string(22, '(') + "I1" + std::string(22, ')');
  std::string many(1, '(');
  for (int i = 0; i < 600; i++) many += "I1,";
  many += "I1)";
  std::string longlit = "('" + std::string(3000, 'x') + "')";
  const BadFormat table[] = {
      {"(I5", 222, 4, "closing parenthesis missing"},
      {"((I5)", 222, 6, "inner group closed, outer not"},
      {"I5)", 221, 1, "no opening parenthesis"},
      {"", 221, 1, "empty text"},
      {"(I5,,I3)", 221, 5, "empty element"},
      {"(,I5)", 221, 2, "comma first"},
      {"(I5,)", 221, 5, "comma before the closing parenthesis"},
      {"(I5 I3)", 221, 5, "missing comma (blanks are ignored)"},
      {"(Q5)", 221, 2, "unknown descriptor"},
      {"(I0)", 221, 2, "zero width"},
      {"(F5)", 221, 4, "F needs decimals"},
      {"(F5.)", 221, 5, "decimals missing after the point"},
      {"(I5.2)", 221, 4, "Iw.m is not part of the notation"},
      {"(E13.5E2)", 221, 7, "exponent width is not part of the notation"},
      {"(0(I5))", 221, 2, "zero repeat count"},
      {"(X)", 221, 2, "X needs a count"},
      {"(P,F5.1)", 221, 2, "P needs a count"},
      {"(-I5)", 221, 2, "a sign belongs only to kP"},
      {"('abc)", 221, 2, "literal not closed"},
      {"(5Habc)", 221, 2, "nH runs past the end of the text"},
      {"(2'ab')", 221, 2, "repeat count before a literal"},
      {"(T5,I3)", 221, 2, "tabs are not part of the notation"},
      {"(\"x\")", 221, 2, "only apostrophes quote text"},
      {"(123456789I5)", 221, 2, "number too large"},
      {deep21, 221, 22, "groups nested 21 deep"},
      {many, 221, 0, "more nodes than a format holds"},
      {longlit, 221, 2, "more literal text than a format holds"},
  };
  for (const BadFormat& c : table) {
    int column = -1;
    EXPECT_EQ(records::parse_format(c.fmt.c_str(), -1, g_f, &column), c.rc) << c.fmt << ": " << c.why;
    if (c.column > 0) {
      EXPECT_EQ(column, c.column) << c.fmt << ": " << c.why;
    }
  }
  std::string deep20 = std::string(21, '(') + "I1" + std::string(21, ')');
  EXPECT_EQ(records::parse_format(deep20.c_str(), -1, g_f), 0) << "20 nested groups are allowed";
  EXPECT_EQ(records::parse_format("  (I5) ", -1, g_f), 0) << "leading blanks";
  EXPECT_EQ(records::parse_format("(\tI5 ,\t2X)", -1, g_f), 0) << "tabs between elements";
}

TEST(ParseFormat, ScansThatCannotEnd) {
  using rectest::vi;
  // Items remain but no data descriptor follows the reversion point: nothing is written.
  rectest::Written w = rectest::write_all("(I5,'x',('y'))", {vi(1), vi(2)});
  EXPECT_EQ(w.rc, 246);
  EXPECT_EQ(w.text, "");
  w = rectest::write_all("()", {vi(1)});
  EXPECT_EQ(w.rc, 246);
  // Huge repeat counts of groups that do nothing end at once; columns are bounded.
  auto t0 = std::chrono::steady_clock::now();
  w = rectest::write_all("(99999999(99999999(99999999(1P,''))),I2)", {vi(3)});
  EXPECT_EQ(w.rc, 0);
  EXPECT_EQ(w.text, " 3\n");
  w = rectest::write_all("(99999999(99999999(1X)))", {});
  EXPECT_EQ(w.rc, 219);
  w = rectest::write_all("(99999999(99999999('ab')))", {});
  EXPECT_EQ(w.rc, 219);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_LT(ms.count(), 2000);
}

}  // namespace
