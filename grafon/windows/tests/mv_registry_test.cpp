/*
 * Exercises registry storage in its two layouts: a single plain value, or a subkey whose value "0"
 * holds a header and whose values from "1" on hold the text in chunks. The first tests call the
 * registry_text helpers directly. The fixture tests write through MvRegistry, then compare both
 * the raw registry bytes, read with raw, and the buffers GetBuffer hands back. Those buffers
 * belong to the caller, so the tests pass them through take, which copies and frees them.
 */
#include "grafon/windows/mv_registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_registry.h"
#include "velmar/memory/heap_manager.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes over a buffer the registry handed out.
Bytes take(void* block, size_t size) {
  // A null block becomes an empty vector, so a failed read shows up as a mismatch in the caller's
  // comparison. The buffer carries no length of its own: size must not exceed what was allocated,
  // or the copy reads past the end.
  if (!block) return {};
  Bytes out(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + size);
  i_free(block);
  return out;
}

// A zero is allowed in text only as the last byte: "abc\0" stays text, while the inner zero in
// "a\0b\0" forces hex. The hex form takes three characters a byte plus a terminator, so those 4
// bytes become 4 * 3 + 1 = 13 characters. The header's length is that of the encoded text, not of
// the data.
TEST(RegistryTextTest, EncodesPrintableTextAsItIsAndAnythingElseAsHex) {
  struct Case {
    std::string data;
    std::string text;
    ULONG hexFlag;
    std::string header;
  } cases[] = {
      {std::string("abc\0", 4), std::string("abc\0", 4), 0, "4, 0"},
      {"\x01\x02", std::string(" 01 02\0", 7), 1, "7, 1"},
      {"ab\x7f", "ab\x7f", 0, "3, 0"},
      {"a\x80", std::string(" 61 80\0", 7), 1, "7, 1"},
      {std::string("a\0b\0", 4), std::string(" 61 00 62 00\0", 13), 1, "13, 1"},
      {"", "", 0, "0, 0"},
  };
  for (const Case& c : cases) {
    registry_text::Stored s =
        registry_text::Encode(reinterpret_cast<const BYTE*>(c.data.data()), static_cast<ULONG>(c.data.size()));
    EXPECT_EQ(s.text, c.text) << c.header;
    EXPECT_EQ(s.hexFlag, c.hexFlag) << c.header;
    EXPECT_EQ(registry_text::Header(static_cast<ULONG>(s.text.size()), s.hexFlag), c.header);
  }
}

// The count rounds up but adds no empty chunk at an exact multiple: 500 gives two chunks, 251
// gives two with a single character in the last, and 0 gives none.
TEST(RegistryTextTest, SplitsIntoChunksOf250) {
  struct Case {
    ULONG length;
    std::vector<size_t> chunks;
  } cases[] = {{600, {250, 250, 100}}, {500, {250, 250}}, {251, {250, 1}}, {4, {4}}, {0, {}}};
  for (const Case& c : cases) {
    std::string text;
    // The alphabet's period of 26 does not divide 250, so the chunks begin with different letters:
    // 'a', then 'q' at 250, then 'g' at 500. A swapped or repeated chunk therefore shows in the
    // joined text.
    for (ULONG i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(registry_text::ChunkCount(c.length), c.chunks.size()) << c.length;
    std::string joined;
    // Chunks are numbered from 1 because the stored value "0" is the header.
    for (ULONG k = 1; k <= c.chunks.size(); ++k) {
      std::string chunk = registry_text::Chunk(text, k);
      EXPECT_EQ(chunk.size(), c.chunks[k - 1]) << c.length << " chunk " << k;
      joined += chunk;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(RegistryTextTest, HeaderAndHexFormAreReadStrictly) {
  ULONG length = 0, flag = 0;
  EXPECT_TRUE(registry_text::ParseHeader("4294967295, 1", length, flag));
  EXPECT_EQ(length, 0xFFFFFFFFu);
  EXPECT_EQ(flag, 1u);
  // The first entry is one more than a ULONG can hold, so overflow has to be refused rather than
  // wrapped to 0. The separator must be a comma and one blank, and the flag must be 0 or 1 with
  // nothing after it.
  for (const char* bad : {"4294967296, 0", "-1, 0", "4,0", " 4, 0", "4, 2", "4, 0x", ", 0", "4, "})
    EXPECT_FALSE(registry_text::ParseHeader(bad, length, flag)) << bad;

  Bytes bytes;
  // The length passed includes the terminator: two bytes make 2 * 3 + 1 = 7. Below, " 01 02x" has
  // a letter in the terminator's place, and the 6-character entry cannot be three a byte plus one.
  ASSERT_TRUE(registry_text::DecodeHex(" 01 fF\0", 7, bytes));
  EXPECT_EQ(bytes, (Bytes{0x01, 0xFF}));
  for (const std::string& bad : {std::string(" 0g 02\0", 7), std::string("x01 02\0", 7), std::string(" 01 02x", 7),
                                std::string(" 01 0\0", 6)})
    EXPECT_FALSE(registry_text::DecodeHex(bad.data(), static_cast<ULONG>(bad.size()), bytes)) << bad;
}

// Each test gets a registry file of its own, never the build's.
class MvRegistryTest : public ::testing::Test {
 protected:
  // The raw bytes of a value under HKEY_CURRENT_USER, or "<none>".
  static std::string raw(const char* key, const char* name) {
    HKEY k;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
    DWORD size = 0;
    std::string out = "<none>";
    // The first query has no buffer and fetches the size alone; the second fills a string of that
    // size. Terminators stay in the result, so the expected strings must spell them out.
    if (RegQueryValueEx(k, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      out.assign(size, '\0');
      RegQueryValueEx(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&out[0]), &size);
    }
    RegCloseKey(k);
    return out;
  }
  static void put(HKEY key, const char* name, const std::string& bytes) {
    // Writes the counted bytes as given, so a test can store values with no terminator or with
    // several. A failed assertion here returns from put alone; the calling test goes on.
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  }
  testkit::ScratchRegistry scratch_;
};

TEST_F(MvRegistryTest, ChunkedLayoutIsWrittenAsHeaderAndTerminatedChunks) {
  MvRegistry reg("Soft\\App", 1);
  // The size 4 counts the terminator of "abc", so that zero is part of the data. The chunk adds a
  // zero of its own, which is why value "1" holds 5 bytes.
  ASSERT_TRUE(reg.SetBuffer("Sec", "Text", "abc", 4));
  const BYTE two[] = {0x01, 0x02};
  ASSERT_TRUE(reg.SetBuffer("Sec", "Bin", two, 2));
  EXPECT_EQ(raw("Soft\\App\\Sec\\Text", "0"), std::string("4, 0\0", 5));
  EXPECT_EQ(raw("Soft\\App\\Sec\\Text", "1"), std::string("abc\0\0", 5));
  EXPECT_EQ(raw("Soft\\App\\Sec\\Bin", "0"), std::string("7, 1\0", 5));
  EXPECT_EQ(raw("Soft\\App\\Sec\\Bin", "1"), std::string(" 01 02\0\0", 8));

  std::string long600;
  for (int i = 0; i < 600; ++i) long600 += static_cast<char>('A' + i % 26);
  // Here the terminator is not counted, so 600 is stored. Reading gives 601 bytes below, because
  // the returned text is terminated anyway.
  ASSERT_TRUE(reg.SetBuffer("Sec", "Long", long600.c_str(), 600));
  EXPECT_EQ(raw("Soft\\App\\Sec\\Long", "0"), std::string("600, 0\0", 7));
  EXPECT_EQ(raw("Soft\\App\\Sec\\Long", "1"), long600.substr(0, 250) + '\0');
  EXPECT_EQ(raw("Soft\\App\\Sec\\Long", "2"), long600.substr(250, 250) + '\0');
  EXPECT_EQ(raw("Soft\\App\\Sec\\Long", "3"), long600.substr(500) + '\0');
  EXPECT_EQ(raw("Soft\\App\\Sec\\Long", "4"), "<none>");

  platform::RegistryReload();
  EXPECT_EQ(take(reg.GetBuffer("Sec", "Text", nullptr, 0), 4), bytesOf(std::string("abc\0", 4)));
  EXPECT_EQ(take(reg.GetBuffer("Sec", "Bin", nullptr, 0), 2), (Bytes{0x01, 0x02}));
  EXPECT_EQ(take(reg.GetBuffer("Sec", "Long", nullptr, 0), 601), bytesOf(long600 + '\0'));
  // A binary blob whose hex form runs over four chunks.
  Bytes big(300);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  ASSERT_TRUE(reg.SetBuffer("Sec", "Big", big.data(), 300));
  // 300 bytes need 300 * 3 + 1 = 901 characters, in chunks of 250, 250, 250 and 151. As 250 is not
  // a multiple of three, some bytes have their three characters split between two chunks.
  EXPECT_EQ(raw("Soft\\App\\Sec\\Big", "0"), std::string("901, 1\0", 7));
  EXPECT_EQ(take(reg.GetBuffer("Sec", "Big", nullptr, 0), 300), big);
}

TEST_F(MvRegistryTest, MissingBufferIsMadeFromTheDefaultInEitherLayout) {
  for (ULONG chunked : {0u, 1u}) {
    MvRegistry reg("Soft\\Defaults", chunked);
    EXPECT_EQ(reg.GetBuffer("Sec", "None", nullptr, 0), nullptr) << chunked;
    const BYTE fallback[] = {9, 0, 7, 0};
    // A default of size 0 counts as no default, even with a valid pointer.
    void* got = reg.GetBuffer("Sec", "Made", fallback, 0);
    EXPECT_EQ(got, nullptr) << chunked;
    got = reg.GetBuffer("Sec", "Made", fallback, sizeof fallback);
    ASSERT_NE(got, nullptr) << chunked;
    // The result must be a separate block, because take frees it and fallback lives on the stack.
    EXPECT_NE(got, static_cast<const void*>(fallback));
    EXPECT_EQ(take(got, 4), Bytes(fallback, fallback + 4)) << chunked;
    // Stored now: read back without a default, and a different default does not replace it.
    const BYTE other[] = {1, 1, 1, 1};
    EXPECT_EQ(take(reg.GetBuffer("Sec", "Made", other, 4), 4), Bytes(fallback, fallback + 4)) << chunked;
  }
  MvRegistry plain("Soft\\Defaults", 0);
  EXPECT_EQ(raw("Soft\\Defaults\\Sec", "Made"), std::string("\x09\0\x07\0", 4));
  // The copy carries over both the key and the layout, so it finds the value stored through the
  // original.
  MvRegistry copy(plain);
  EXPECT_EQ(copy.ChunkedText(), 0u);
  EXPECT_EQ(take(copy.GetBuffer("Sec", "Made", nullptr, 0), 4), (Bytes{9, 0, 7, 0}));
}

TEST_F(MvRegistryTest, ChunkedValuesThatDoNotHoldTogetherAreRefused) {
  using S = std::string;
  // Each entry breaks one rule. For example, a length of 300 calls for chunks of 250 and 50, so a
  // second chunk of 10 is refused. In the last case header and chunk agree on 6 characters, but 6
  // is not three a byte plus one.
  struct Case {
    const char* why;
    S header;
    std::vector<S> chunks;
  } cases[] = {
      {"more chunks claimed than present", S("1000000, 0\0", 11), {S(250, 'x') + '\0'}},
      {"largest length", S("4294967295, 0\0", 14), {S("abc\0", 4)}},
      {"zero length", S("0, 0\0", 5), {S("\0", 1)}},
      {"last chunk shorter", S("300, 0\0", 7), {S(250, 'x') + '\0', S(10, 'y') + '\0'}},
      {"first chunk shorter", S("300, 0\0", 7), {S(10, 'x') + '\0', S(50, 'y') + '\0'}},
      {"chunk longer than its share", S("4, 0\0", 5), {S("abcdefgh\0", 9)}},
      {"chunk without terminator", S("4, 0\0", 5), {S("abcde", 5)}},
      {"header unterminated", S("4, 0", 4), {S("abc\0\0", 5)}},
      {"header too long", S("000000000004, 0\0\0\0", 18), {S("abc\0\0", 5)}},
      {"header malformed", S("4,0\0", 4), {S("abc\0\0", 5)}},
      {"hex digit wrong", S("7, 1\0", 5), {S(" 0g 02\0\0", 8)}},
      {"hex length not three a byte", S("6, 1\0", 5), {S(" 01 02\0", 7)}},
  };
  MvRegistry reg("Soft\\Lies", 1);
  for (const Case& c : cases) {
    HKEY key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Soft\\Lies\\Sec\\Entry", &key), ERROR_SUCCESS);
    put(key, "0", c.header);
    for (size_t k = 0; k < c.chunks.size(); ++k) put(key, std::to_string(k + 1).c_str(), c.chunks[k]);
    RegCloseKey(key);
    void* got = reg.GetBuffer("Sec", "Entry", nullptr, 0);
    EXPECT_EQ(got, nullptr) << c.why;
    i_free(got);
    // Removing the key keeps chunks of one case from completing the next one.
    RegDeleteKey(HKEY_CURRENT_USER, "Soft\\Lies\\Sec\\Entry");
  }
}

TEST_F(MvRegistryTest, DefaultValueHoldingOnlyATerminatorCountsAsMissing) {
  MvRegistry reg("Soft\\Plain");
  EXPECT_EQ(reg.ChunkedText(), 0u);
  EXPECT_EQ(reg.GetBuffer(nullptr, 0), nullptr);
  ASSERT_TRUE(reg.SetBuffer("", 1));
  EXPECT_EQ(reg.GetBuffer(nullptr, 0), nullptr);
  // The five bytes of "init" with its zero are stored as they are, and the returned buffer gets
  // one more zero, making 6.
  EXPECT_EQ(take(reg.GetBuffer("init", 5), 6), bytesOf(std::string("init\0\0", 6)));
  EXPECT_EQ(raw("Soft\\Plain", ""), std::string("init\0", 5));
  // Stored without a terminator, it still comes back terminated.
  ASSERT_TRUE(reg.SetBuffer("xyz", 3));
  EXPECT_EQ(take(reg.GetBuffer("other", 6), 4), bytesOf(std::string("xyz\0", 4)));
}

TEST_F(MvRegistryTest, EnumerateKeysLeavesOutNamesTooLong) {
  MvRegistry reg("Soft\\Keys");
  for (const char* section : {"bb", "ccc", "a"}) ASSERT_TRUE(reg.SetBuffer(section, "v", "1", 1));
  struct Case {
    // The limit includes the terminator: 3 admits "bb" but not "ccc", and 1 leaves no room even
    // for "a".
    ULONG max;
    std::string names;
  } cases[] = {{3, "a,bb"}, {4, "a,bb,ccc"}, {1, ""}, {0, ""}};
  for (const Case& c : cases) {
    MvNames* names = reg.EnumerateKeys(c.max);
    ASSERT_NE(names, nullptr);
    std::string joined;
    for (ULONG i = 0; i < names->Size(); ++i) joined += (i ? "," : "") + std::string(names->Ref(i));
    EXPECT_EQ(joined, c.names) << c.max;
    // The names are copied into joined first, because Ref points into the list that is given up
    // here.
    names->Release();
  }
}

}  // namespace
