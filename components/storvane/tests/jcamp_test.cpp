#include <string>

#include "components/storvane/jcamp_reader.h"
#include "components/storvane/tests/spectrum_test_support.h"

namespace {

std::string decode(const std::string& text) {
  DetachedNode tree;
  std::string reason;
  if (!DecodeJcamp(reinterpret_cast<const BYTE*>(text.data()), text.size(), &tree, &reason)) return "refused: " + reason;
  return DescribeSpectra(tree);
}

// One block of 7 points, X 100..106, YFACTOR 0.5, with the table's lines given.
std::string block(const std::string& lines, const char* points = "7", const char* title = "s1",
                  const char* lastX = "106") {
  return std::string("##TITLE=") + title + "\n##JCAMP-DX=4.24 $$ a comment\n##Data_Type= INFRARED SPECTRUM\n"
         "##XFACTOR=1\n##y factor=0.5\n##FIRSTX=100\n##LAST-X=" + lastX + "\n##NPOINTS=" + points +
         "\n##XYDATA=(X++(Y..Y))\n" + lines + "##END=\n";
}

const char* kSevenPoints = "[2 5.0000 5.5000 6.0000 6.0000 6.0000 5.0000 5.5000 | 100 101 102 103 104 105 106][6 | s1]";

TEST_F(SpectrumTest, JcampTablesReadInEveryCompressionForm) {
  struct Case {
    const char* form;
    std::string lines;
  } cases[] = {
      {"AFFN", "100 10 11 12 12\n104, 12, 10, 11\n"},
      {"PAC", "100+10+11+12+12\n104+12+10+11\n"},
      {"SQZ", "100A0A1A2A2\n104A2A0A1\n"},
      {"DIF and DUP with check values", "100A0JJ%Tk\n105A0J\n"},
      {"AFFN with exponents", "1.00E+02 1.0E+01 1.1e+1 12 12 12 10 11\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(block(c.lines)), kSevenPoints) << c.form;
  EXPECT_EQ(decode(block("100 10 ? 12 12 12 10 11\n")),
            "[2 5.0000 m 6.0000 6.0000 6.0000 5.0000 5.5000 | 100 101 102 103 104 105 106][6 | s1]");
}

TEST_F(SpectrumTest, JcampRefusalsNameTheLineAndWhy) {
  std::string otherAxis = "##TITLE=link\n##BLOCKS=2\n" + block("100 10 11 12 12 12 10 11\n") +
                          block("100 10 11 12 12 12 10 11\n", "7", "s2", "112") + "##END=\n";
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {block("100A0JJ%Tk\n105B0J\n"), "line 11: (line 2 of the table) the check value differs"},
      {block("100 10 11 12 12 12 10 11\n", "8"), "line 9: the table holds 7 values where ##NPOINTS= says 8"},
      {block("100T 10 11 12 12 12 10 11\n"), "line 10: a DUP with no value before it"},
      {block("100 10 11 12 12\n103 12 10 11\n"), "line 11: (line 2 of the table) the abscissa lies more than half a step"},
      {otherAxis, "line 14: the block's abscissae differ from those of the first block"},
      {"##TITLE=t\n##NTUPLES= MASS SPECTRUM\n##END=\n", "line 2: the table ##NTUPLES= cannot be read"},
      {"##TITLE=t\n##PEAK TABLE=(XY..XY)\n##END=\n", "line 2: the table ##PEAK TABLE= cannot be read"},
      {"##TITLE=t\n##XYDATA=(X++(Y..Y))\n##END=\n", "line 2: ##XYDATA= needs ##FIRSTX="},
      {block("100 10 11 12 12 12 10 11\n").substr(0, 60), "the block that begins here has no ##END="},
      {"##TITLE=link\n##BLOCKS=3\n" + block("100 10 11 12 12 12 10 11\n") + "##END=\n",
       "##BLOCKS= says 3 where the file holds 1"},
      {block("100 10 11 12 12 12 10 1#\n"), "line 10: the character '#'"},
      {"no labels at all\n", "the file holds no spectrum"},
      {"##TITLE=t\n##XYPOINTS=(XY..XY)\n1, 2\n3\n##END=\n", "line 2: the table ends with an abscissa without its value"},
  };
  for (const Case& c : cases) {
    std::string got = decode(c.text);
    EXPECT_EQ(got.rfind("refused: ", 0), 0u) << got;
    EXPECT_NE(got.find(c.reason), std::string::npos) << got << "\nwanted: " << c.reason;
  }
}

TEST_F(SpectrumTest, JcampPointsAndPrivateLabelsOfACompoundFile) {
  std::string text =
      "##TITLE=link\n##DATA TYPE=LINK\n##BLOCKS=2\n"
      "##TITLE=a\n##XFACTOR=2\n##$CLASS Kind=3\n##$Y Conc=?\n##XYPOINTS=(XY..XY)\n1, 1.5; 2, ?\n4, 2\n##END=\n"
      "##TITLE=b\n##$CLASS Kind=4\n##$Y Conc=0.5\n##XYPOINTS=(XY..XY)\n2, 1\n4, 2\n8, 3\n##END=\n##END=\n";
  EXPECT_EQ(decode(text), "[2 1.5000 1.0000 m 2.0000 2.0000 3.0000 | 2 4 8][4 3.0000 4.0000 | Kind][3 m 0.5000 | Conc][6 | a b]");
}

TEST_F(SpectrumTest, JcampRoundTripKeepsEveryValueAndName) {
  struct Case {
    std::vector<std::string> x;
    ULONG rows;
    const char* table;
  } cases[] = {{{"1000", "1001", "1002", "1003", "1004"}, 3, "##XYDATA=(X++(Y..Y))"},
               {{"1", "2", "4", "8", "16"}, 3, "##XYPOINTS=(XY..XY)"},
               {{"0.1", "0.2", "0.3", "0.4", "0.5"}, 1, "##XYDATA=(X++(Y..Y))"}};
  for (const Case& c : cases) {
    STOR_VANE_ID root = Table(c.x, c.rows);
    std::string path = Path("round.jdx");
    ASSERT_EQ(Write(root, path, kSvFileJcamp), S_OK);
    std::string text = testkit::ReadWhole(path);
    EXPECT_NE(text.find(c.table), std::string::npos) << text;
    EXPECT_EQ(text.find("##BLOCKS=") != std::string::npos, c.rows > 1);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      EXPECT_LT(end - at, 80u);
    ULONG kind = 0;
    STOR_VANE_ID back = Read(path, 0, &kind);
    ASSERT_NE(back, 0u) << text;
    EXPECT_EQ(kind, kSvFileJcamp);
    ExpectSameTree(sv_, root, sv_, back);
    sv_->DeleteNode(root);
    sv_->DeleteNode(back);
  }
  EXPECT_EQ(FolderEntries().size(), 1u) << "no temporary file is left";
}

TEST_F(SpectrumTest, JcampRefusalsLeaveTheStoreAsItWasAndDeclare) {
  std::string path = Path("bad.dx");
  testkit::WriteWhole(path, block("100A0JJ%Tk\n105B0J\n"));
  STOR_VANE_ID root = 0, file = 0;
  ASSERT_EQ(sv_->CreateNode(0, 0, &root), S_OK);
  ULONG kind = kSvFileRecognise;
  EXPECT_EQ(sv_->OpenFile(root, path.c_str(), 0, &kind, &file), SV_E_BAD_FILE);
  EXPECT_EQ(testkit::NewestError(), kSvMsgTextRefused);
  EXPECT_EQ(Children(root), 0u);

  // Names that are not numbers cannot be abscissae; nothing is written.
  STOR_VANE_ID named = Table({"a", "b", "c", "d", "e"});
  EXPECT_EQ(Write(named, Path("out.jdx"), kSvFileJcamp), SV_E_WRITE);
  EXPECT_EQ(testkit::NewestError(), kSvMsgTextCannotHold);
  EXPECT_EQ(FolderEntries().size(), 1u);
  sv_->DeleteNode(named);
  sv_->DeleteNode(root);
}

}  // namespace
