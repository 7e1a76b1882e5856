// Format text parsing: node lists, reversion points, and every way a text can be malformed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>

#include "helpers.hpp"
#include "records.hpp"

namespace {

// Shared by the ParseFormat tests and overwritten by each parse_format call, so what one text
// produced has to be checked before the next text is parsed.
records::Format g_f;  // large: keep it off the stack

TEST(ParseFormat, NodesOfAGroupWithScaleFactor) {
  ASSERT_EQ(records::parse_format("(1P,6(E13.5,1X))", -1, g_f), 0);
  // The format's own parentheses and the commas make no node. The five are 1P, the opening of the
  // group, E13.5, 1X and the closing of the group.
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
  // Columns count from 1 in the source text: `(1P,6(` fills columns 1 to 6, so the E stands in 7.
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
  // I2, A and I3 stand before the reversion point, so the format can serve three items on its
  // first pass, but a fourth would find no descriptor to take it on a later one.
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
  // Counts from 1; 0 means the column is not checked. Where the text ends too soon it is one past
  // the last character: `(I5` has three, so 4.
  int column;
  const char* why;
};

TEST(ParseFormat, MalformedTexts) {
  // The first of the 22 parentheses belongs to the format itself, which leaves 21 groups. The
  // parenthesis in column 22 opens the one too many.
  std::string deep21 = std::string(22, '(') + "I1" + std::string(22, ')');
  std::string many(1, '(');
  // With the I1 added after the loop this makes 601 descriptors. The column of the failure depends
  // on how many nodes a Format holds, so the table leaves it unchecked.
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
      {"(-2I5)", 221, 2, "a signed count before a descriptor"},
      {"(Habc)", 221, 2, "H needs a count"},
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
  // Item 1 goes to I5. Item 2 is still waiting at the end of the format, and reversion leads back
  // to ('y'), which takes no item, so repeating it could go on forever.
  EXPECT_EQ(w.rc, 246);
  EXPECT_EQ(w.text, "");
  w = rectest::write_all("()", {vi(1)});
  EXPECT_EQ(w.rc, 246);
  // Huge repeat counts of groups that do nothing end at once; columns are bounded.
  auto t0 = std::chrono::steady_clock::now();
  // Run pass by pass, the three counts would mean about 10^24 rounds. 1P and the empty literal
  // fill no column and take no item, so the scan can leave the groups and reach I2, which gives `
  // 3`.
  w = rectest::write_all("(99999999(99999999(99999999(1P,''))),I2)", {vi(3)});
  EXPECT_EQ(w.rc, 0);
  EXPECT_EQ(w.text, " 3\n");
  // Here each pass moves one column on, so the group does have an effect and cannot be skipped.
  // The limit on record length stops it with 219.
  w = rectest::write_all("(99999999(99999999(1X)))", {});
  EXPECT_EQ(w.rc, 219);
  w = rectest::write_all("(99999999(99999999('ab')))", {});
  EXPECT_EQ(w.rc, 219);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_LT(ms.count(), 2000);
}

}  // namespace

namespace {

TEST(FormatTable, MoreTextsThanSlotsStayCorrect) {
  // 150 distinct texts (more than the table keeps), each used, then all used again in reverse
  // order, with failing texts mixed in: every write must still follow its own text.
  for (int round = 0; round < 2; round++) {
    for (int j = 0; j < 150; j++) {
      int w = round == 0 ? j + 1 : 150 - j;
      std::string fmt = "(I" + std::to_string(w) + ",'|')";
      rectest::Written out = rectest::write_all(fmt.c_str(), {rectest::vi(7)});
      ASSERT_EQ(out.rc, 0) << fmt;
      // The number of blanks identifies the format: width 3 gives two blanks and the 7. A write
      // that picked up another text's parsed form would show a different count.
      EXPECT_EQ(out.text, std::string(static_cast<std::size_t>(w - 1), ' ') + "7|\n") << fmt;
      if (j % 10 == 0) {
        // The same failing text comes back 15 times in each round and has to be reported as
        // malformed on each use, not just the first.
        EXPECT_EQ(rectest::write_all("(I5,Q)", {rectest::vi(1)}).rc, 221);
      }
    }
  }
}

}  // namespace

namespace {

TEST(FormatTable, PreParsedFormatForWriteAndRead) {
  // A format parsed once by the caller serves many statements, each starting afresh.
  static records::Format f;
  ASSERT_EQ(records::parse_format("(1P,2E11.3)", -1, f), 0);
  std::ostringstream os;
  records::Unit u = records::ostream_unit(os, 8);
  const double v[3] = {1.5, -2.25, 1.0e-120};
  records::Status st;
  // Three items meet two descriptors, so the third goes to a second record by reversion. 1.0e-120
  // needs three exponent digits, and the letter E gives way to them: `1.000-120`.
  ASSERT_EQ(records::write_st(u, f, {records::Darr(v, 3)}, &st), 0);
  ASSERT_EQ(records::write_st(u, f, {records::D(v[0])}, &st), 0);
  EXPECT_EQ(rectest::bracketed(os.str()),
            rectest::bracketed("  1.500E+00 -2.250E+00\n  1.000-120\n  1.500E+00\n"));
  EXPECT_EQ(u.records, 3);

  char line[500];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "  1.500E+00 -2.250E+00", 22);
  double back[2] = {0, 0};
  // The two fields of 11 columns fill the 22 characters copied above. They carry their own points,
  // so the 3 decimals of E11.3 do not shift the values.
  ASSERT_EQ(records::read_internal_st(line, 500, f, {records::Darr(back, 2)}, &st), 0);
  EXPECT_EQ(back[0], 1.5);
  EXPECT_EQ(back[1], -2.25);
  // A third item would need a second record of the line.
  double three[3];
  EXPECT_EQ(records::read_internal_st(line, 500, f, {records::Darr(three, 3)}, &st), 217);
  EXPECT_EQ(st.internal, 1);
  EXPECT_EQ(st.is_write, 0);
}

TEST(FormatTable, LongRuntimeTextsAreParsedOnEachUse) {
  // Texts too long to be kept in the table are parsed at each use and still work.
  std::string lit(300, 'q');
  std::string fmt = "('" + lit + "',I2)";
  for (int round = 0; round < 2; round++) {
    rectest::Written w = rectest::write_all(fmt.c_str(), {rectest::vi(round)});
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, lit + " " + std::to_string(round) + "\n");
  }
  std::string bad = fmt + ",Q";
  bad.erase(bad.size() - 3, 1);  // "...',I2,Q" without its closing parenthesis
  // The result is 221 and not 222 because the unknown Q is met before the end of the text, where
  // the closing parenthesis is missing.
  EXPECT_EQ(rectest::write_all(bad.c_str(), {rectest::vi(1)}).rc, 221);
}

TEST(FormatTable, ClosedUnitIsReported) {
  records::Unit u = records::stdout_unit(6);
  records::close(u);
  records::Status st;
  EXPECT_EQ(records::write_st(u, "(I2)", {records::I(1)}, &st), records::ERR_UNIT_CLOSED);
  EXPECT_EQ(st.unit, 6);
  EXPECT_STREQ(records::error_text(records::ERR_UNIT_CLOSED), "unit is not connected");
  // A number without a message gives an empty string, not a null pointer, which EXPECT_STREQ would
  // tell apart.
  EXPECT_STREQ(records::error_text(12345), "");
}

}  // namespace
