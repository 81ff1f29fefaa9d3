/*
 * Tests a reference-counted tree through search, removal, enumeration and its packed form. A
 * packed block holds a table with one entry per node in depth-first order, an end marker of 26
 * zero bytes, then the data of the leaves. familyTree builds a sample and familyBytes writes the
 * same sample by hand, so Zip is compared byte for byte and Unzip is fed damaged copies. Unzip is
 * given makeNode to create nodes, and Blob turns its share of the data back into text. A root has
 * to be held by a reference before it is zipped or enumerated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "velmar/data/data_type.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// A leaf with an archive block: u32 length, then the text.
class Blob : public DataType {
 public:
  Blob(const char* name, std::string text) : DataType(DT_TextString, name), text_(std::move(text)) {}

  // An empty text has no block at all, not a block with length zero. "xyz" needs 4 + 3 = 7 bytes.
  ULONG GetArchiveSize() override { return text_.empty() ? 0 : ULONG(4 + text_.size()); }
  unsigned char* Archive(ULONG& size) override {
    // Set before the early return, so the caller reads size 0 together with the null block.
    size = GetArchiveSize();
    if (!size) return nullptr;
    auto* block = static_cast<unsigned char*>(i_malloc(size, 0));
    ULONG n = ULONG(text_.size());
    // The length is copied in the machine's byte order, which agrees with the bytes in familyBytes
    // on a little-endian machine.
    std::memcpy(block, &n, 4);
    std::memcpy(block + 4, text_.data(), n);
    return block;
  }
  bool Restore(BoundedReader& in) override {
    uint32_t n;
    // The length is compared with what remains after the length word, before text_ is touched: a
    // length of 5 with 3 bytes left returns false and keeps the old text.
    if (!in.ReadU32(n) || n > in.Left()) return false;
    text_.assign(reinterpret_cast<const char*>(in.pos), n);
    in.pos += n;
    return true;
  }

  std::string text_;
};

// Answers null both for a type it does not make and for a text whose block cannot be restored. A
// data set takes nothing from the block.
DataType* makeNode(const unsigned char* typeField, BoundedReader& block) {
  uint32_t type;
  // The type sits at byte 17 of an entry and entries vary in length, so it may be unaligned; it is
  // copied out, not read through a cast pointer.
  std::memcpy(&type, typeField, 4);
  if (type == DT_DataSet) return new DataType(DT_DataSet);
  if (type != DT_TextString) return nullptr;
  Blob* blob = new Blob(nullptr, "");
  // An empty block is accepted and leaves the text empty, which mirrors Archive writing nothing
  // for an empty text.
  if (block.Left() && !blob->Restore(block)) {
    blob->Shake();
    return nullptr;
  }
  return blob;
}

void putU32(Bytes& out, uint32_t v) {
  // Lowest byte first on any machine: 138 becomes 138, 0, 0, 0.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Writes the fields in table order: entry size at byte 0, node at 4, parent at 8, child flag at
// 12, data offset at 13, type at 17, a zero word at 21 and the name at 25. The damaged cases
// address fields by these positions.
void putEntry(Bytes& out, uint32_t node, uint32_t parent, uint8_t hasChildren, uint32_t offset,
              uint32_t type, const std::string& name) {
  // The 27 counts the 25 bytes before the name and the two zero bytes after it, so a one-letter
  // name makes an entry of 28.
  putU32(out, uint32_t(27 + name.size()));
  putU32(out, node);
  putU32(out, parent);
  out.push_back(hasChildren);
  putU32(out, offset);
  putU32(out, type);
  putU32(out, 0);
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  out.push_back(0);
}

void putEndMarker(Bytes& out) { out.insert(out.end(), 26, 0); }

// Root "R" with children "A" (holding the grandchild "g", text "xyz") and "B" (text "hi"). The
// caller holds the root: enumerating takes and drops references, which destroys an unheld node.
DataType* familyTree() {
  DataType* root = new DataType(DT_DataSet, "R");
  root->AddRef();
  DataType* a = new DataType(DT_DataSet, "A");
  root->AddDataType(a);
  a->AddDataType(new Blob("g", "xyz"));
  root->AddDataType(new Blob("B", "hi"));
  return root;
}

Bytes familyBytes() {
  Bytes b;
  putEntry(b, 0, 0, 1, 0, DT_DataSet, "R");
  putEntry(b, 1, 0, 1, 0, DT_DataSet, "A");
  // Offsets count from the start of the whole block. Four entries of 28 and the marker of 26 put
  // the first data byte at 138; the block of "g" takes 7 bytes, so "B" starts at 145 and the whole
  // ends at 151.
  putEntry(b, 2, 1, 0, 138, DT_TextString, "g");
  putEntry(b, 3, 0, 0, 145, DT_TextString, "B");
  putEndMarker(b);
  const Bytes data = {3, 0, 0, 0, 'x', 'y', 'z', 2, 0, 0, 0, 'h', 'i'};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Zip hands back a bare pointer, so the caller has to pass the exact packed size: entries, marker
// and leaf data added up. The bytes are copied out before the block is freed, and a null block
// gives an empty vector.
Bytes zip(DataType& root, ULONG size) {
  unsigned char* packed = root.Zip(0);
  if (!packed) return {};
  Bytes bytes(packed, packed + size);
  DataType::FreeZip(packed);
  return bytes;
}

class PackedTree : public ::testing::Test {
 protected:
  // Error handling has to be running for the tests to read errors back with err_IsError; the
  // handle is kept so that TearDown ends the same session.
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }

  // Reads from an allocation of exactly the block's size, so a sanitizer build sees any read past it.
  bool unzip(DataType& root, const Bytes& bytes) {
    Bytes exact(bytes.begin(), bytes.end());
    return root.Unzip(exact.data(), ULONG(exact.size()), makeNode);
  }

  ULONG handle_ = 0;
};

}  // namespace

TEST(DataTypeTree, FindSearchesBelowTheNodeDepthFirst) {
  DataType* root = familyTree();
  DataType extra(DT_None, "g");
  root->AddDataType(new DataType(DT_None));  // unnamed children never match
  // The search starts with the children, so the root is not found by its own name.
  EXPECT_EQ(root->FindDataType("R"), nullptr);
  DataType* g = root->FindDataType("g");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetType(), DT_TextString);
  // Names are compared with regard to case: there is a "B" but no "b".
  EXPECT_EQ(root->FindDataType("b"), nullptr);
  EXPECT_EQ(root->GetNumDataTypeChildren(), 3u);
  // Children are "A", "B" and the unnamed node; offspring also counts "g" below "A".
  EXPECT_EQ(root->GetNumDataTypeOffspring(), 4u);
  root->Release();
}

TEST(DataTypeTree, RemoveReachesDescendantsAndDropsTheReference) {
  DataType* root = familyTree();
  DataType* g = root->FindDataType("g");
  // A reference of the test's own keeps "g" alive once the tree lets go, so its count can still be
  // read: 2 before the removal, 1 after.
  g->AddRef();
  EXPECT_TRUE(root->RemoveDataType(g));
  EXPECT_EQ(g->GetRefCount(), 1);
  EXPECT_FALSE(root->RemoveDataType(g));
  EXPECT_EQ(root->GetNumDataTypeOffspring(), 2u);
  g->Release();

  DataType* a = root->FindDataType("A");
  a->AddRef();
  root->ReleaseDataTypeChildren();
  EXPECT_EQ(root->GetNumDataTypeOffspring(), 0u);
  EXPECT_EQ(a->GetRefCount(), 1);
  a->Release();
  root->Release();
}

TEST(DataTypeTree, EnumerationNumbersAndFilters) {
  DataType* root = familyTree();
  ULONG counter = 0;
  // The walk visits a node before its children, which gives R, A, g, B the numbers 0 to 3. The
  // root reports itself as parent 0.
  List* all = root->EnumerateDataTypes(nullptr, DT_Any, 0, counter, 0xFFFFFFFF);
  ASSERT_EQ(all->GetNodeCount(), 4u);
  const char* names[] = {"R", "A", "g", "B"};
  ULONG parents[] = {0, 0, 1, 0};
  for (ULONG i = 0; i < 4; ++i) {
    auto* node = static_cast<DataType*>(all->NodeAt(i)->Content());
    EXPECT_STREQ(node->GetName(), names[i]);
    EXPECT_EQ(node->GetNodeNumber(), i);
    EXPECT_EQ(node->GetParentNumber(), parents[i]);
    EXPECT_EQ(node->GetRefCount(), 2);  // the list's reference and the holder's
  }
  EXPECT_EQ(DataType::GetTOCSize(all), 4u * 28 + 26);
  // The block of "xyz" takes 7 bytes and that of "hi" takes 6; the data sets add nothing.
  EXPECT_EQ(DataType::GetDataSize(all), 13u);
  DataType::FreeEnumerateDataTypes(all);
  EXPECT_EQ(root->GetRefCount(), 1);

  // Only texts whose mask shares a bit; numbers still count every node visited.
  root->FindDataType("g")->SetEnumMask(2);
  List* texts = root->EnumerateDataTypes(nullptr, DT_TextString);
  ASSERT_EQ(texts->GetNodeCount(), 2u);
  DataType::FreeEnumerateDataTypes(texts);
  // The counter is passed by reference and is put back to 0 so that numbering starts at the root
  // again.
  counter = 0;
  texts = root->EnumerateDataTypes(nullptr, DT_TextString, 0, counter, 1);
  ASSERT_EQ(texts->GetNodeCount(), 1u);
  auto* b = static_cast<DataType*>(texts->First());
  EXPECT_STREQ(b->GetName(), "B");
  // "B" keeps number 3 although it is alone in the list, because the filter decides what is listed
  // and not what is numbered.
  EXPECT_EQ(b->GetNodeNumber(), 3u);
  EXPECT_EQ(counter, 3u);
  DataType::FreeEnumerateDataTypes(texts);
  root->Release();
}

TEST(DataTypeTree, ZipOneNode) {
  DataType node(DT_DataSet, "ab");
  // The node lives on the stack. This reference keeps the count above zero when Zip drops its own,
  // so the node is not destroyed there.
  node.AddRef();
  // The first 29 is the entry size, 27 + 2 for "ab"; the second, at byte 17, is the value of
  // DT_DataSet.
  const Bytes expected = {29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 29, 0, 0, 0,
                          0,  0, 0, 0, 'a', 'b', 0, 0};
  Bytes got = zip(node, 29 + 26);
  ASSERT_EQ(got.size(), 55u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 29), expected);
  EXPECT_EQ(Bytes(got.begin() + 29, got.end()), Bytes(26, 0));

  DataType unnamed(DT_None);
  unnamed.AddRef();
  EXPECT_EQ(unnamed.GetTOCEntrySize(), 27u);
  Bytes bare = zip(unnamed, 27 + 26);
  EXPECT_EQ(bare[0], 27);
  // Without a name the two closing zero bytes move up to bytes 25 and 26, directly after the fixed
  // fields.
  EXPECT_EQ(bare[25], 0);
}

TEST(DataTypeTree, ZipFamilyTree) {
  DataType* root = familyTree();
  Bytes expected = familyBytes();
  EXPECT_EQ(zip(*root, ULONG(expected.size())), expected);
  root->Release();
}

TEST_F(PackedTree, UnzipRoundTrip) {
  DataType* tree = familyTree();
  Bytes packed = zip(*tree, ULONG(familyBytes().size()));
  tree->Release();

  DataType copy(DT_DataSet);
  // Needed for the zip at the end of the test, which enumerates the copy.
  copy.AddRef();
  ASSERT_TRUE(unzip(copy, packed));
  EXPECT_EQ(err_IsError(), nullptr);
  EXPECT_STREQ(copy.GetName(), "R");
  EXPECT_EQ(copy.GetNumDataTypeOffspring(), 3u);
  auto* g = static_cast<Blob*>(copy.FindDataType("g"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->text_, "xyz");
  EXPECT_EQ(g->GetNodeNumber(), 2u);
  EXPECT_EQ(g->GetParentNumber(), 1u);
  EXPECT_EQ(static_cast<Blob*>(copy.FindDataType("B"))->text_, "hi");
  // Packing the copy again compares numbers, parents, flags and offsets in one step.
  EXPECT_EQ(zip(copy, ULONG(packed.size())), packed);
}

TEST_F(PackedTree, UnmadeEntriesAreSkippedWithTheirSubTrees) {
  Bytes b;
  putEntry(b, 0, 0, 1, 0, DT_DataSet, "R");
  putEntry(b, 1, 0, 1, 0, DT_Plot, "unknown");
  putEntry(b, 2, 1, 0, 0, DT_DataSet, "under unknown");
  putEntry(b, 3, 0, 0, 0, DT_DataSet, "sibling");
  putEntry(b, 4, 9, 0, 0, DT_DataSet, "orphan");  // belongs to no node: reading ends here
  putEntry(b, 5, 0, 0, 0, DT_DataSet, "late");
  putEndMarker(b);
  DataType root(DT_DataSet);
  ASSERT_TRUE(unzip(root, b));
  // "unknown" is not made and takes "under unknown" with it, while "sibling" hangs on the root and
  // survives. "late" names a valid parent but comes after the orphan. The result still counts as a
  // success.
  ASSERT_EQ(root.GetNumDataTypeOffspring(), 1u);
  EXPECT_STREQ(static_cast<DataType*>(root.GetDataTypeChildren()->First())->GetName(), "sibling");
}

// Each case damages a good block; none may be read, and the tree must stay as it was.
TEST_F(PackedTree, DamagedBlocksAreRefused) {
  struct Case {
    const char* what;
    size_t at;        // byte to overwrite with value (a u32), or SIZE_MAX for none
    uint32_t value;
    size_t keep;      // bytes kept (truncation), 0 = all
  };
  // Entries start at bytes 0, 28, 56 and 84, the marker at 112 and the data at 138, with 151 bytes
  // in all. An offset of 151 thus points just past the end, and keeping 130 bytes leaves 18 of the
  // marker's 26.
  const Bytes good = familyBytes();
  const Case cases[] = {
      {"entry size below 27", 0, 26, 0},
      {"entry size zero at the root", 0, 0, 0},
      {"entry size runs past the end", 28, 0xFFFFFFF0u, 0},
      {"data offset past the block", 84 + 13, 151, 0},
      {"data offset inside the table", 56 + 13, 20, 0},
      {"name not terminated", 25, 0x7A7A7A7A, 0},
      {"end marker cut short", SIZE_MAX, 0, 130},
      {"last entry cut short", SIZE_MAX, 0, 100},
      {"size word cut short", SIZE_MAX, 0, 2},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    // Four bytes are replaced at once: at 25 that covers the name "R", both its zero bytes and the
    // first byte of the next entry's size.
    if (c.at != SIZE_MAX) std::memcpy(&bad[c.at], &c.value, 4);
    if (c.keep) bad.resize(c.keep);
    DataType root(DT_DataSet, "before");
    EXPECT_FALSE(unzip(root, bad)) << c.what;
    void* error = err_IsError();
    ULONG code = 0;
    char* source = nullptr;
    ASSERT_TRUE(err_GetCode(error, code)) << c.what;
    ASSERT_TRUE(err_GetSource(error, source));
    EXPECT_EQ(code, kDataTypeErrPacked) << c.what;
    EXPECT_STREQ(source, "DataType::Unzip");
    EXPECT_STREQ(root.GetName(), "before") << c.what;
    EXPECT_EQ(root.GetNumDataTypeChildren(), 0u) << c.what;
    // Cleared so that the next case reads its own error and not this one.
    err_ClearAll(error);
  }
  DataType root(DT_DataSet);
  EXPECT_FALSE(root.Unzip(nullptr, 0, makeNode));
}

TEST_F(PackedTree, NestingDepthIsBounded) {
  for (ULONG depth : {kUnzipMaxDepth, kUnzipMaxDepth + 1}) {
    DataType* root = new DataType(DT_DataSet);
    root->AddRef();
    DataType* tip = root;
    // Starts at 1 because the root is the first level; a depth of 3 gives the root and two nodes
    // below it.
    for (ULONG level = 1; level < depth; ++level) {
      DataType* next = new DataType(DT_DataSet);
      tip->AddDataType(next);
      tip = next;
    }
    unsigned char* packed = root->Zip(0);
    // Unnamed nodes take 27 bytes each and carry no data, so a depth of 3 packs into 3 * 27 + 26 =
    // 107 bytes.
    ULONG size = (depth * 27) + 26;
    root->Release();
    DataType copy(DT_DataSet);
    EXPECT_EQ(copy.Unzip(packed, size, makeNode), depth == kUnzipMaxDepth) << depth;
    // One level too many refuses the whole block, so the copy has no children, not a chain cut at
    // the limit.
    EXPECT_EQ(copy.GetNumDataTypeOffspring(), depth == kUnzipMaxDepth ? depth - 1 : 0) << depth;
    DataType::FreeZip(packed);
  }
}
