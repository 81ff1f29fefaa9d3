/*
 * Tests a value that holds one of ten kinds and moves between three forms: the value in memory, an
 * archive block and a VARIANT. A block starts with a four-byte kind word, followed by a payload
 * whose shape depends on the kind. The tests archive values with the archive helper, feed exact
 * and damaged blocks to Restore through a BoundedReader, and check that a refused block changes
 * neither the value nor the reader. FillVariant is tested on its own, including the kinds it
 * cannot express.
 */
#include "velmar/data/data_value_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "velmar/errors/error_manager.h"

namespace {

// Copies the block into a vector and gives it back to the value that made it. The value has to
// yield a block, as the pointer is not tested for null.
std::vector<unsigned char> archive(DataValueType& v) {
  ULONG size = 0;
  unsigned char* block = v.Archive(size);
  std::vector<unsigned char> out(block, block + size);
  v.FreeArchive(block);
  return out;
}

// Counts references without destroying itself, so it can live on the stack and still be inspected
// after a value has released it.
struct CountedUnknown : IUnknown {
  ULONG refs = 1;
  HRESULT QueryInterface(const IID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

TEST(DataValueType, ArchiveSizesByKind) {
  const unsigned char bytes[3] = {7, 8, 9};
  VARIANT var;
  VariantInit(&var);
  CountedUnknown unknown;
  // The cases stand in the numeric order of ValueType, starting at 1, because the loop derives the
  // expected kind from the position. A new case has to go where its kind number puts it.
  struct Case {
    DataValueType* value;
    ULONG size;
    ULONG length;
  } cases[] = {
      {new DataValueType(true), 5, 1},          {new DataValueType(static_cast<unsigned char>(9)), 5, 1},
      {new DataValueType(-3), 8, 4},            {new DataValueType(2.5f), 8, 4},
      {new DataValueType(2.5), 12, 8},          {new DataValueType(var), 20, 16},
      {new DataValueType(ULONG{7}), 8, 4},      {new DataValueType(bytes, 3), 11, 3},
      {new DataValueType("abc"), 8, 4},         {new DataValueType(static_cast<IUnknown*>(&unknown)), 4, sizeof(void*)},
  };
  ULONG kind = 1;
  for (const Case& c : cases) {
    // The archive size is the kind word plus the payload: 4 + 8 for a double, 4 + 4 + 3 for three
    // bytes with their length word, 4 + 4 for "abc" with its terminator. An interface archives as
    // the kind word alone, although its length in memory is that of a pointer.
    EXPECT_EQ(c.value->GetArchiveSize(), c.size) << "kind " << kind;
    EXPECT_EQ(archive(*c.value).size(), c.size) << "kind " << kind;
    EXPECT_EQ(c.value->GetLength(), c.length) << "kind " << kind;
    EXPECT_TRUE(c.value->IsValueType(static_cast<ValueType>(kind)));
    delete c.value;
    ++kind;
  }
  EXPECT_EQ(unknown.refs, 1u) << "the interface is released with its value";
}

TEST(DataValueType, BlocksRoundTripAsOwnCopies) {
  const unsigned char bytes[3] = {7, 8, 9};
  DataValueType block(bytes, 3);
  auto a = archive(block);
  // Kind 8, length 3, then the bytes themselves.
  EXPECT_EQ(a, (std::vector<unsigned char>{8, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9}));
  // Starts as a bool to show that Restore replaces the kind as well as the content.
  DataValueType back(false);
  BoundedReader in(a.data(), a.size());
  ASSERT_TRUE(back.Restore(in));
  EXPECT_EQ(in.Left(), 0u);
  ASSERT_TRUE(back.IsValueType(VALUE_BYTES));
  // For a byte block Value gives the address of the stored pointer, hence the extra dereference.
  // Different pointers with equal content show that each value owns its copy.
  EXPECT_NE(*static_cast<void**>(back.Value()), *static_cast<void**>(block.Value()));
  EXPECT_EQ(std::memcmp(*static_cast<void**>(back.Value()), bytes, 3), 0);

  DataValueType text("abc");
  // A text has no length word; its zero byte marks the end, which is why a block without one is
  // refused in the next test.
  EXPECT_EQ(archive(text), (std::vector<unsigned char>{9, 0, 0, 0, 'a', 'b', 'c', 0}));
  DataValueType flag(true);
  EXPECT_EQ(archive(flag), (std::vector<unsigned char>{1, 0, 0, 0, 1}));
}

TEST(DataValueType, ShortBlocksAreRefused) {
  ULONG errors = err_StartErrorHandling();
  std::vector<std::vector<unsigned char>> blocks = {
      {8, 0, 0, 0, 9, 0, 0, 0, 1, 2},  // a byte block longer than what is left
      {9, 0, 0, 0, 'a', 'b'},          // a text without its terminator
      {5, 0, 0, 0, 1, 2, 3},           // a double cut short
      {3, 0},                          // no whole type word
  };
  for (const auto& b : blocks) {
    DataValueType v(42);
    BoundedReader in(b.data(), b.size());
    EXPECT_FALSE(v.Restore(in));
    // The reader is back at the kind word even when the failure came later, as with the byte block
    // that promises 9 bytes and has 2.
    EXPECT_EQ(in.Left(), b.size()) << "nothing consumed";
    ULONG code = 0;
    EXPECT_TRUE(err_GetCode(err_IsError(), code));
    EXPECT_EQ(code, kDataTypeErrPacked);
  }
  err_HaltErrorHandling(errors);
}

// Reads two digits per byte and stops at the end of the string; a single digit left over is
// ignored.
std::vector<unsigned char> fromHex(const char* hex) {
  std::vector<unsigned char> out;
  for (; hex[0] && hex[1]; hex += 2) out.push_back(static_cast<unsigned char>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return out;
}

// A variant is rebuilt from its value; one that refers to memory would bring an address from the
// file and is refused, as is a kind the system does not know. The value stays as it was.
TEST(DataValueType, VariantsReferringToMemoryAndUnknownKindsAreRefused) {
  ULONG errors = err_StartErrorHandling();
  // The first four blocks are variants, told apart by the type after the kind word; the last two
  // fail on the kind word itself, one past the highest kind and one below the lowest.
  const char* blocks[] = {
      "0600000008000000000000004141414141414141",  // a text at 0x4141414141414141
      "060000000d000000000000004141414141414141",  // an interface
      "0600000003400000000000004141414141414141",  // a reference to a 32-bit integer
      "0600000003200000000000004141414141414141",  // an array
      "0b00000000000000",                          // kind 11
      "00000000",                                  // no kind
  };
  for (const char* hex : blocks) {
    auto b = fromHex(hex);
    DataValueType v(42);
    BoundedReader in(b.data(), b.size());
    EXPECT_FALSE(v.Restore(in)) << hex;
    EXPECT_EQ(in.Left(), b.size()) << hex;
    // Checked with ASSERT because the next line reads the value as an int, which holds only while
    // the kind is unchanged.
    ASSERT_TRUE(v.IsValueType(VALUE_INT)) << hex;
    EXPECT_EQ(*static_cast<int*>(v.Value()), 42) << hex;
    ULONG code = 0;
    EXPECT_TRUE(err_GetCode(err_IsError(), code)) << hex;
    EXPECT_EQ(code, kDataTypeErrPacked);
  }
  err_HaltErrorHandling(errors);

  // A plain number in a variant comes back with only its value; the reserved words are dropped.
  auto b = fromHex("0600000005000100020003000000000000000840");
  DataValueType v(42);
  BoundedReader in(b.data(), b.size());
  ASSERT_TRUE(v.Restore(in));
  VARIANT back;
  ASSERT_TRUE(v.FillVariant(&back));
  EXPECT_EQ(back.vt, VT_R8);
  // The block carries non-zero reserved words, so a zero here shows that they were not copied
  // along.
  EXPECT_EQ(back.wReserved1, 0);
  EXPECT_EQ(back.dblVal, 3.0);
}

TEST(DataValueType, VariantMapping) {
  VARIANT v;
  // Above 2147483647, the largest signed 32-bit number, so the value survives only in an unsigned
  // variant.
  DataValueType big(ULONG{4000000000u});
  ASSERT_TRUE(big.FillVariant(&v));
  EXPECT_EQ(v.vt, VT_UI4);
  EXPECT_EQ(v.ulVal, 4000000000u);

  DataValueType flag(true);
  ASSERT_TRUE(flag.FillVariant(&v));
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, 1);

  DataValueType text("x");
  ASSERT_TRUE(text.FillVariant(&v));
  EXPECT_EQ(v.vt, VT_BYREF);
  EXPECT_STREQ(static_cast<const char*>(v.byref), "x");

  const unsigned char bytes[1] = {1};
  DataValueType block(bytes, 1);
  // A VARIANT gets no form for a byte block or a null interface: FillVariant answers false for
  // both.
  EXPECT_FALSE(block.FillVariant(&v));
  DataValueType none(static_cast<IUnknown*>(nullptr));
  EXPECT_FALSE(none.FillVariant(&v));
  EXPECT_FALSE(none.isValid());
}

}  // namespace
