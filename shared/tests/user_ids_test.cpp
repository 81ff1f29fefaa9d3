#include "shared/user_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Unpacked {
  ULONG result;
  std::string s1, s2, s3;
};

Unpacked unpack(const std::vector<ULONG>& words) {
  ULONG length = UserIDsUnpackedLength(words.data());
  std::vector<char> a(length, 'x'), b(length, 'x'), c(length, 'x');
  ULONG result = UserIDsUnpack(words.data(), a.data(), b.data(), c.data());
  return {result, a.data(), b.data(), c.data()};
}

std::vector<ULONG> pack(ULONG seed, const char* s1, const char* s2, const char* s3) {
  std::vector<ULONG> words(UserIDsPackedSize(s1, s2, s3) / 4, 0);
  EXPECT_TRUE(UserIDsPack(words.data(), seed, s1, s2, s3));
  return words;
}

TEST(UserIDs, PacksRoundTrip) {
  struct Case {
    const char* s1;
    const char* s2;
    const char* s3;
    ULONG bytes;
  } cases[] = {
      {"", "", "", 12},
      {"ab", "", "xyz", 24},
      {"n/a", "n/a", "host:user", 48},
      {"\xe9t\xe9", "\xff", "", 24},
  };
  for (const Case& c : cases) {
    for (ULONG seed : {0u, 1u, 0x3FFFu, 0xDEADBEEFu}) {
      std::vector<ULONG> words = pack(seed, c.s1, c.s2, c.s3);
      ASSERT_EQ(words.size() * 4, c.bytes);
      EXPECT_EQ(words[0], c.bytes);
      EXPECT_EQ(UserIDsUnpackedLength(words.data()), (c.bytes - 8) / 4);
      Unpacked u = unpack(words);
      EXPECT_EQ(u.result, c.bytes);
      EXPECT_EQ(u.s1, c.s1);
      EXPECT_EQ(u.s2, c.s2);
      EXPECT_EQ(u.s3, c.s3);
    }
  }
  std::vector<ULONG> a = pack(5, "ab", "", "xyz"), b = pack(6, "ab", "", "xyz");
  EXPECT_NE(a, b);  // the seed masks the characters
  EXPECT_NE(a[2] & 0xFF0000u, ULONG('a') << 16);
  EXPECT_FALSE(UserIDsPack(nullptr, 1, "a", "b", "c"));
  EXPECT_EQ(UserIDsPackedSize(nullptr, "abcd", nullptr), 28u);
}

// Texts whose codes add up past 2^18 are stamped in the 18 bits the check word holds, and read
// back by the same 18 bits.
TEST(UserIDs, LongTextsReadBack) {
  std::string full(1100, '\xff');  // 280500 in codes
  std::vector<ULONG> words = pack(77, full.c_str(), full.c_str(), "");
  Unpacked u = unpack(words);
  EXPECT_EQ(u.result, words[0]);
  EXPECT_EQ(u.s1, full);
  EXPECT_EQ(u.s2, full);
}

TEST(UserIDs, TamperedOrUnendedArraysGiveEmptyTexts) {
  const std::vector<ULONG> good = pack(1234, "ab", "", "xyz");
  for (size_t word = 1; word < good.size(); ++word) {
    for (ULONG change : {1u, 0x100u, 0x10000u}) {
      std::vector<ULONG> bad = good;
      bad[word] += change;
      Unpacked u = unpack(bad);
      EXPECT_EQ(u.result, 0u) << word << " " << change;
      EXPECT_EQ(u.s1 + u.s2 + u.s3, "") << word;
    }
  }
  // An array whose size word promises fewer characters than it holds must not be read further:
  // the word that would end the texts lies past what the size word covers.
  std::vector<ULONG> shortened = good;
  shortened[0] = 16;
  EXPECT_EQ(unpack(shortened).result, 0u);
  for (ULONG size : {0u, 8u, 13u}) {
    std::vector<ULONG> bad = good;
    bad[0] = size;
    Unpacked u = unpack(bad);
    EXPECT_EQ(u.result, 0u) << size;
    EXPECT_EQ(u.s1, "");
  }
}

ULONG fixedSeed() { return 42; }

TEST(UserIDs, RandomSeedCanBeFixed) {
  SetRandomSeedSource(fixedSeed);
  randomize();
  ULONG first = RandomBelow(1000);
  randomize();
  EXPECT_EQ(RandomBelow(1000), first);
  EXPECT_LT(first, 1000u);
  EXPECT_EQ(RandomBelow(0), 0u);
  SetRandomSeedSource(nullptr);
}

}  // namespace
