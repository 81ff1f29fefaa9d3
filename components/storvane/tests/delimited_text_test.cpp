/*
 * Tests reading and writing of delimited text at two levels. The first two tests call the decoder
 * directly and compare its result, a tree flattened to one line or a refusal message, with an
 * expected string. The last two go through the data store with real files, checking how the format
 * is chosen, the exact bytes written, and that a refusal leaves both the store and the folder
 * unchanged.
 */
#include "components/storvane/delimited_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "components/storvane/tests/store_test_support.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"

namespace {

// What a tree holds, in a form a table can compare: per block its type, shape, names and
// values; then the sample names.
std::string describe(const DetachedNode& root) {
  // Puts values column by column, so the rows "1,2" and "3,4" appear as 1,3,2,4.
  std::string s = "root " + std::to_string(root.type);
  for (const DetachedNode& child : root.children) {
    s += " | " + std::to_string(child.type);
    if (child.record && child.record->GetType() == kTypeNVectorFloat) {
      auto* v = static_cast<NVectorFloat*>(child.record);
      // Dimension 0 holds the columns and dimension 1 the samples.
      ULONG cols = v->DimensionSize(0), rows = v->DimensionSize(1);
      s += " " + std::to_string(cols) + "x" + std::to_string(rows) + ":";
      for (ULONG c = 0; c < cols; ++c)
        for (ULONG r = 0; r < rows; ++r) {
          float f = v->Get(c, r);
          // Cuts the number at its decimal point, so -2.000000 shows as -2 and fractions are not
          // compared; a missing value shows as m.
          s += f == kMissingFloat ? std::string("m") : std::to_string(f).substr(0, std::to_string(f).find('.'));
          s += ",";
        }
    }
    // A block keeps its column names in a child of type 5, while the sample names are the record
    // of the node itself. Starting from the node and switching to such a child covers both.
    const DetachedNode* names = &child;
    for (const DetachedNode& g : child.children)
      if (g.type == 5) names = &g;
    if (names->record && names->record->GetType() == kTypeNStringChar) {
      auto* t = static_cast<NStringChar*>(names->record);
      s += " names";
      for (ULONG k = 0; k < t->DimensionSize(0); ++k) s += std::string(" [") + t->Ref(k) + "]";
    }
  }
  return s;
}

// Folds success and refusal into one string, so a table entry needs a single expected text.
std::string decode(const std::string& text, const DelimitedFormat& format = kCsvFormat) {
  DetachedNode tree;
  std::string reason;
  if (!DecodeDelimitedText(reinterpret_cast<const BYTE*>(text.data()), text.size(), format, &tree, &reason))
    return "refused: " + reason;
  return describe(tree);
}

class DelimitedTextTest : public StoreTest {};

TEST_F(DelimitedTextTest, HeaderNameColumnAndMarksFollowTheFirstLine) {
  // Some pairs differ by one detail. A quoted "1" on the first line makes that line a header,
  // while a quoted "7" among the data is read as the number 7. In "1,2" followed by "x,3" the text
  // field x turns the first column into sample names, with 1 as the first name.
  struct Case {
    const char* what;
    std::string text;
    std::string tree;
  } cases[] = {
      {"numbers only, no final line end", "1,2\n3,4", "root 1 | 2 2x2:1,3,2,4,"},
      {"byte-order mark, CR LF, header", "\xEF\xBB\xBF" "a,b\r\n1,2\r\n", "root 1 | 2 2x1:1,2, names [a] [b]"},
      {"empty corner: a name column", ",a\nr1,1\nr2,\n", "root 1 | 2 1x2:1,m, names [a] | 6 names [r1] [r2]"},
      {"no header, a text first field", "1,2\nx,3\n", "root 1 | 2 1x2:2,3, | 6 names [1] [x]"},
      {"a quoted field is text", "\"1\",2\n3,4\n", "root 1 | 2 2x1:3,4, names [1] [2]"},
      {"quotes, separators and line breaks in names", ",\"a \"\"q\"\", b\"\n\"r\r\n1\",5\n",
       "root 1 | 2 1x1:5, names [a \"q\", b] | 6 names [r\r\n1]"},
      {"class and Y marks", "*c,$y,x,*d\n1,2,3,4\n",
       "root 1 | 2 1x1:3, names [x] | 4 2x1:1,4, names [c] [d] | 3 1x1:2, names [y]"},
      {"missing spellings, spaces, signs, a quoted number", "0,0,0,0,0,0\nNA,NaN, ,+3, -2 ,\"7\"\n",
       "root 1 | 2 6x2:0,m,0,m,0,m,0,3,0,-2,0,7,"},
      {"blank lines at the end", "1\n2\n\r\n\n", "root 1 | 2 1x2:1,2,"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.text), c.tree) << c.what;
  // The same rules apply with tabs: the empty first field marks the name column.
  EXPECT_EQ(decode("\ta\tb\nr\t1\t2\n", kTsvFormat), "root 1 | 2 2x1:1,2, names [a] [b] | 6 names [r]") << "tab";
}

TEST_F(DelimitedTextTest, BadTextIsRefusedWithWhereAndWhy) {
  // Lines and fields count from 1, byte offsets from 0: in "a,b", a line end and "1," the bad byte
  // is at offset 6. A cut-off UTF-8 sequence is reported at its lead byte, and an unclosed quote
  // at the field where it opens, not at the end of the text.
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "line 1, field 1: the file holds no lines"},
      {"a,b\n", "line 1, field 1: the file holds a header and no data rows"},
      {"\"\"\nr1\n", "line 1, field 1: the file holds no data columns"},
      {"\"a\"b,1\n", "line 1, field 1: text follows the closing quote"},
      {"1,a\"b\n", "line 1, field 2: a quote inside a field that does not begin with one"},
      {"1,2\n3,4,5\n", "line 2, field 3: the line has more than the 2 fields of the first line"},
      {"a,b\n1,1e39\n", "line 2, field 2: \"1e39\" lies outside the range of single precision"},
      {"a,b\n1,\xFF\n", "byte offset 6: the text is not UTF-8"},
      {"a,b\n1,\xC3\n", "byte offset 6: the text is not UTF-8"},
      {"a,\"b\n1,2\n\n3,4\n", "line 1, field 2: the quoted field is not closed"},
  };
  // Compares the whole message, so position and wording are both fixed by the table.
  for (const Case& c : cases) EXPECT_EQ(decode(c.text), std::string("refused: ") + c.reason) << c.text;
}

TEST_F(DelimitedTextTest, TheStoreReadsAndWritesTextByFlagsExtensionAndContent) {
  // The extension says nothing about the format, so with no flags and an unknown kind only the
  // content can show that it is text.
  std::string csv = Path("in.dat");
  testkit::WriteWhole(csv, ",x,$y\nr1,1.5,2\nr2,-0,1e-3\n");
  STOR_VANE_ID root = 0, file = 0;
  ULONG kind = kSvFileRecognise;
  ASSERT_EQ(sv_->CreateNode(0, 0, &root), S_OK);
  ASSERT_EQ(sv_->OpenFile(root, csv.c_str(), 0, &kind, &file), S_OK);
  EXPECT_EQ(kind, kSvFileText);
  EXPECT_EQ(sv_->CloseFile(file), S_OK);
  ULONG type = 0;
  // For text the tree is in place once OpenFile returns; ReadFile is not called here.
  sv_->GetNodeType(root, &type);
  EXPECT_EQ(type, 1u);

  // The TSV format's flags write tabs whatever the name; the extension chooses without them.
  std::string tsv = Path("out.csv"), byName = Path("out.tsv");
  ASSERT_EQ(sv_->CreateFile(root, tsv.c_str(), kSvFileText, &file), S_OK);
  ASSERT_EQ(sv_->WriteFile(file, 0x104), S_OK);
  sv_->CloseFile(file);
  ASSERT_EQ(sv_->CreateFile(root, byName.c_str(), kSvFileText, &file), S_OK);
  ASSERT_EQ(sv_->WriteFile(file, 0), S_OK);
  sv_->CloseFile(file);
  // Names are quoted and numbers are not, so names cannot be taken for numbers on reading. The
  // sign of -0 survives, and 1e-3 is written with the nine digits of its float value.
  const std::string want = "\t\"x\"\t\"$y\"\r\n\"r1\"\t1.5\t2\r\n\"r2\"\t-0\t0.00100000005\r\n";
  EXPECT_EQ(testkit::ReadWhole(tsv), want);
  EXPECT_EQ(testkit::ReadWhole(byName), want);

  // Read back by the TSV flags; with the CSV flags the same file is one column and is refused.
  STOR_VANE_ID again = 0;
  ASSERT_EQ(sv_->CreateNode(0, 0, &again), S_OK);
  kind = kSvFileRecognise;
  ASSERT_EQ(sv_->OpenFile(again, tsv.c_str(), 0x104, &kind, &file), S_OK);
  sv_->CloseFile(file);
  ULONG children = 0;
  sv_->CountChildren(again, &children);
  // The X block, the Y block and the sample names.
  EXPECT_EQ(children, 3u);
  kind = kSvFileText;
  // The node already holds a tree, so this also shows that a failed open leaves the existing
  // children alone.
  EXPECT_EQ(sv_->OpenFile(again, tsv.c_str(), 0x103, &kind, &file), SV_E_BAD_FILE);
  EXPECT_EQ(testkit::NewestError(), kMsgTextFileRefused);
  sv_->CountChildren(again, &children);
  EXPECT_EQ(children, 3u) << "a refused file adds nothing";
  sv_->DeleteNode(again);
  sv_->DeleteNode(root);
  // The three are in.dat, out.csv and out.tsv.
  EXPECT_EQ(FolderEntries().size(), 3u) << "no temporary file is left";
}

TEST_F(DelimitedTextTest, TablesTheFormatCannotHoldAreRefused) {
  // Builds a data set with one X column of two samples, and a Y block only when yRows is not 0.
  // With yRows 3 the blocks disagree, 2 samples against 3.
  auto tree = [&](const char* xName, ULONG yRows) {
    STOR_VANE_ID root = Node(0, 1, ""), x = Node(root, 2, ""), names = Node(x, 5, "");
    auto* values = new NVectorFloat(2, 1, 2);
    EXPECT_EQ(sv_->PutRecord(x, values), S_OK);
    auto* texts = new NStringChar(1, 1);
    texts->Set(xName, 0);
    EXPECT_EQ(sv_->PutRecord(names, texts), S_OK);
    if (yRows) {
      EXPECT_EQ(sv_->PutRecord(Node(root, 3, ""), new NVectorFloat(2, 1, yRows)), S_OK);
    }
    return root;
  };
  struct Case {
    const char* xName;
    ULONG yRows;
    const char* why;
  } cases[] = {{"*looks like a class", 0, "would read back as a class or Y mark"},
               {"fine", 3, "its blocks differ in their numbers of samples"}};
  for (const Case& c : cases) {
    STOR_VANE_ID root = tree(c.xName, c.yRows), file = 0;
    std::string path = Path("cannot.csv");
    ASSERT_EQ(sv_->CreateFile(root, path.c_str(), kSvFileText, &file), S_OK);
    // Creating the file succeeds; the refusal comes only when the table is written.
    EXPECT_EQ(sv_->WriteFile(file, 0), SV_E_WRITE);
    std::string text;
    EXPECT_EQ(testkit::NewestError(nullptr, &text), kMsgTextFileCannotHold);
    sv_->CloseFile(file);
    sv_->DeleteNode(root);
    // An empty folder shows that neither the target nor a temporary file was left behind.
    EXPECT_TRUE(FolderEntries().empty()) << c.why;
  }
}

}  // namespace
