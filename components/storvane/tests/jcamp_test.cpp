/*
 * Checks how JCAMP-DX text becomes a tree of spectra and how such a tree is written back as text.
 * Some tests hand literal text to DecodeJcamp and compare a one-line description of the tree, or
 * the reason for refusal. The others go through the store: they write, open and read files in the
 * test folder, then look at nodes, message numbers and leftover files. The line numbers expected
 * in refusals depend on the exact layout block() produces, so a header line added there shifts
 * them.
 */
#include <string>

#include "components/storvane/jcamp_reader.h"
#include "components/storvane/tests/signal_file_test_support.h"

namespace {

// Both outcomes come back as one string, so a test compares either with plain text; the prefix
// keeps a reason from passing for a description.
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

// The raw ordinates are 10 11 12 12 12 10 11; YFACTOR 0.5 turns them into 5.0 to 6.0.
const char* kSevenPoints = "[2 5.0000 5.5000 6.0000 6.0000 6.0000 5.0000 5.5000 | 100 101 102 103 104 105 106][6 | s1]";

TEST_F(SpectrumTest, JcampTablesReadInEveryCompressionForm) {
  // In the DIF row A0 is 10, each J adds 1, % adds 0, T makes the last value stand twice and k
  // takes off 2, which gives 10 11 12 12 12 10. The next line's A0 at 105 repeats that last 10 as
  // a check and adds no point; its J then gives 11, the seventh value.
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
  // A ? in the table keeps its place as a missing value, shown as m, so the later values stay at
  // their abscissae.
  EXPECT_EQ(decode(block("100 10 ? 12 12 12 10 11\n")),
            "[2 5.0000 m 6.0000 6.0000 6.0000 5.0000 5.5000 | 100 101 102 103 104 105 106][6 | s1]");
}

TEST_F(SpectrumTest, JcampRefusalsNameTheLineAndWhy) {
  std::string otherAxis = "##TITLE=link\n##BLOCKS=2\n" + block("100 10 11 12 12 12 10 11\n") +
                          block("100 10 11 12 12 12 10 11\n", "7", "s2", "112") + "##END=\n";
  // Each reason is a fragment to be found in the message. In the check value row, B0 is 20 where
  // the line before ended on 10. In the 103 row, five values from 100 make 104 the next abscissa,
  // so 103 is a whole step off. The text cut at 60 characters stops inside its third header line.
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
  // The two axes agree only after scaling: XFACTOR=2 turns 1, 2, 4 into 2, 4, 8, which the second
  // block gives directly. Values are described point by point, both blocks together, so 1.5 and 1
  // come first. Conc is ? in the first block and becomes a missing value there.
  std::string text =
      "##TITLE=link\n##DATA TYPE=LINK\n##BLOCKS=2\n"
      "##TITLE=a\n##XFACTOR=2\n##$CLASS Kind=3\n##$Y Conc=?\n##XYPOINTS=(XY..XY)\n1, 1.5; 2, ?\n4, 2\n##END=\n"
      "##TITLE=b\n##$CLASS Kind=4\n##$Y Conc=0.5\n##XYPOINTS=(XY..XY)\n2, 1\n4, 2\n8, 3\n##END=\n##END=\n";
  EXPECT_EQ(decode(text), "[2 1.5000 1.0000 m 2.0000 2.0000 3.0000 | 2 4 8][4 3.0000 4.0000 | Kind][3 m 0.5000 | Conc][6 | a b]");
}

TEST_F(SpectrumTest, JcampRoundTripKeepsEveryValueAndName) {
  // The spacing of x decides which table is written. Steps of 0.1 are not exact in binary (0.3 -
  // 0.2 falls just short of 0.1), yet they must still count as even and give XYDATA. A single row
  // is written without a link block.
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
    // No line may exceed 79 characters, not counting its newline.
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
  // The kind goes in as a request to recognise the file.
  ULONG kind = kSvFileRecognise;
  EXPECT_EQ(sv_->OpenFile(root, path.c_str(), 0, &kind, &file), SV_E_BAD_FILE);
  EXPECT_EQ(testkit::NewestError(), kSvMsgTextRefused);
  EXPECT_EQ(Children(root), 0u);

  // Names that are not numbers cannot be abscissae; nothing is written.
  STOR_VANE_ID named = Table({"a", "b", "c", "d", "e"});
  EXPECT_EQ(Write(named, Path("out.jdx"), kSvFileJcamp), SV_E_WRITE);
  EXPECT_EQ(testkit::NewestError(), kSvMsgTextCannotHold);
  // The one entry is bad.dx, written above.
  EXPECT_EQ(FolderEntries().size(), 1u);
  sv_->DeleteNode(named);
  sv_->DeleteNode(root);
}

TEST_F(SpectrumTest, SpectralFormatsAreWalkedAndRecognised) {
  struct Walk {
    ULONG type, id, text, code, flags;
    const char* extension;
  } walks[] = {{kSvFileJcamp, 5, 10864, 300, 0x105, "jdx"}, {kSvFileSpc, 6, 10865, 400, 0x106, "spc"}};
  // Each type has a single format, so the step after the first must already give 999, the end of
  // the walk.
  for (const Walk& w : walks) {
    ULONG count = 0, id = 0, u = 0, next = 0;
    char ext[8] = {};
    ASSERT_EQ(sv_->GetFormatCount(w.type, &count), S_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(sv_->GetFirstFormat(w.type, &id), S_OK);
    EXPECT_EQ(id, w.id);
    EXPECT_EQ(sv_->GetFormatTextNumber(w.type, id, &u), S_OK);
    EXPECT_EQ(u, w.text);
    EXPECT_EQ(sv_->GetFormatCode(w.type, id, &u), S_OK);
    EXPECT_EQ(u, w.code);
    EXPECT_EQ(sv_->GetFormatFlags(id, &u), S_OK);
    EXPECT_EQ(u, w.flags);
    EXPECT_EQ(sv_->GetFormatExtension(w.type, id, sizeof ext, ext), S_OK);
    EXPECT_STREQ(ext, w.extension);
    EXPECT_EQ(sv_->GetNextFormat(w.type, id, &next), S_OK);
    EXPECT_EQ(next, 999u);
  }
  // By content under names that say nothing, and by the format's flags under one that misleads.
  STOR_VANE_ID root = Table();
  std::string jdx = Path("a.dat"), spc = Path("b.bin"), misnamed = Path("c.csv");
  ASSERT_EQ(Write(root, Path("x.jdx"), kSvFileJcamp), S_OK);
  ASSERT_EQ(Write(root, Path("x.spc"), kSvFileSpc), S_OK);
  testkit::WriteWhole(jdx, testkit::ReadWhole(Path("x.jdx")));
  testkit::WriteWhole(spc, testkit::ReadWhole(Path("x.spc")));
  testkit::WriteWhole(misnamed, testkit::ReadWhole(Path("x.jdx")));
  // The 0x105 given for c.csv is the flags value that the walk above found for the jdx format.
  struct Reading {
    std::string path;
    ULONG flags, kind;
  } reads[] = {{jdx, 0, kSvFileJcamp}, {spc, 0, kSvFileSpc}, {misnamed, 0x105, kSvFileJcamp}};
  for (const Reading& r : reads) {
    ULONG kind = 0;
    STOR_VANE_ID back = Read(r.path, r.flags, &kind);
    ASSERT_NE(back, 0u) << r.path;
    EXPECT_EQ(kind, r.kind) << r.path;
    ExpectSameTree(sv_, root, sv_, back);
    sv_->DeleteNode(back);
  }
  sv_->DeleteNode(root);
}

// Every truncation of a written compound file, and every single-byte change of its first block,
// is either read or refused with the store as it was.
TEST_F(SpectrumTest, JcampByteSweepReadsOrRefusesCleanly) {
  STOR_VANE_ID root = Table();
  std::string path = Path("sweep.jdx");
  ASSERT_EQ(Write(root, path, kSvFileJcamp), S_OK);
  const std::string good = testkit::ReadWhole(path);
  STOR_VANE_ID target = 0;
  ASSERT_EQ(sv_->CreateNode(0, 0, &target), S_OK);
  size_t refused = 0;
  // Accepts either outcome but ties each to a state: a refusal must leave target without children,
  // and a success is cleared away so the next attempt starts from an empty target again.
  auto attempt = [&](const std::string& bytes) {
    testkit::WriteWhole(path, bytes);
    STOR_VANE_ID file = 0;
    ULONG kind = kSvFileJcamp;
    if (FAILED(sv_->OpenFile(target, path.c_str(), 0, &kind, &file))) {
      ++refused;
      EXPECT_EQ(testkit::NewestError(), kSvMsgTextRefused);
      EXPECT_EQ(Children(target), 0u) << "a refused file adds nothing";
      return;
    }
    sv_->CloseFile(file);
    STOR_VANE_ID child = 0;
    while (sv_->FirstChild(target, &child) == S_OK && child) sv_->DeleteNode(child);
  };
  for (size_t n = 0; n < good.size(); ++n) attempt(good.substr(0, n));
  // This check must come before the byte changes, which add to the same counter. If the last
  // ##END= starts at offset 1000, the lengths 0 to 1005 cut it and are refused, 1006 in all;
  // losing just the final newline is still read.
  EXPECT_EQ(refused, good.rfind("##END=") + 6) << "a compound file cut short lacks its last ##END=";
  size_t firstBlockEnd = good.find("##END=");
  for (size_t i = 0; i < firstBlockEnd; ++i)
    for (char to : {'\0', '#', '=', 'J', '?', '\n'}) {
      // Where the byte already equals the new one the file is unchanged and simply reads.
      std::string b = good;
      b[i] = to;
      attempt(b);
    }
  sv_->DeleteNode(target);
  sv_->DeleteNode(root);
}

}  // namespace
