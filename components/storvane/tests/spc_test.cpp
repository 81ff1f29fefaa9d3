/*
 * Checks the SPC reader and writer with hand-built integer files, files the store writes and
 * damaged copies of those. decode runs DecodeSpc on bytes in memory and turns the tree or the
 * refusal into one text, so a whole result is compared as a string. The layout and round-trip
 * tests go through the store instead, and the byte sweep uses both ways.
 */
#include <cstring>
#include <string>

#include "components/storvane/spc_reader.h"
#include "components/storvane/tests/signal_file_test_support.h"

namespace {

// The low byte comes first in the file. The cast to BYTE keeps a byte of 0x80 or more from being
// sign-extended over the others.
unsigned long le32(const std::string& b, size_t at) {
  unsigned long v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<BYTE>(b[at + k]);
  return v;
}
void set32(std::string& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
}

// The description of a tree is empty or starts with a bracket, so a text that starts with
// "refused" can only be a refusal.
std::string decode(const std::string& bytes) {
  DetachedNode tree;
  std::string reason;
  if (!DecodeSpc(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &tree, &reason)) return "refused: " + reason;
  return DescribeSpectra(tree);
}

// A header of two points X 1..2 and the flags and exponent given, then each subfile's exponent
// and 32-bit or 16-bit values.
std::string integerFile(BYTE flags, signed char exponent, const std::vector<std::pair<signed char, std::vector<int32_t>>>& subs) {
  std::string b(512, '\0');
  b[0] = static_cast<char>(flags);
  b[1] = 0x4B;
  b[3] = static_cast<char>(exponent);
  set32(b, 4, 2);
  double first = 1, last = 2;
  std::memcpy(&b[8], &first, 8);
  std::memcpy(&b[16], &last, 8);
  set32(b, 24, static_cast<uint32_t>(subs.size()));
  for (const auto& s : subs) {
    std::string sub(32, '\0');
    sub[1] = static_cast<char>(s.first);
    // Flag 0x01 selects two bytes per value instead of four. The unsigned cast keeps the shift of
    // a negative value well defined: -2 gives the bytes FE FF.
    for (int32_t v : s.second)
      for (int k = 0; k < ((flags & 1) ? 2 : 4); ++k) sub.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * k)));
    b += sub;
  }
  return b;
}

// A 32-bit value stands for value * 2^(exponent - 32), a 16-bit one for value * 2^(exponent - 16):
// 65536 with exponent 16 is 1, and -32768 with exponent 17 is -65536.
TEST_F(SpectrumTest, SpcIntegerValuesAreScaledByTheirExponent) {
  const std::string one = "[2 1.0000 -2.000 | 1 2][6 | ]";
  EXPECT_EQ(decode(integerFile(0, 16, {{0, {65536, -131072}}})), one) << "32-bit values, the file's exponent";
  EXPECT_EQ(decode(integerFile(0x01, 16, {{0, {1, -2}}})), one) << "16-bit values";
  EXPECT_EQ(decode(integerFile(0x01, 17, {{0, {1, -32768}}})), "[2 2.0000 -65536 | 1 2][6 | ]");
  // The header's exponent 0 plays no part here: 65536 gives 1 with exponent 16 and 2 with 17, and
  // 1 * 2^-15 prints as 0.0000. The text runs point by point, so both samples' first values come
  // before the second ones.
  EXPECT_EQ(decode(integerFile(0x04, 0, {{16, {65536, -131072}}, {17, {65536, 1}}})),
            "[2 1.0000 2.0000 -2.000 0.0000 | 1 2][6 |  ]")
      << "a multi-file takes each subfile's exponent";
}

TEST_F(SpectrumTest, SpcLayoutOfWrittenFiles) {
  STOR_VANE_ID three = Table(), one = Table({"1000", "1001", "1002", "1003", "1004"}, 1),
               uneven = Table({"1", "2", "4", "8", "16"});
  std::string path = Path("out.spc");
  ASSERT_EQ(Write(three, path, kSvFileSpc), S_OK);
  std::string b = testkit::ReadWhole(path);
  EXPECT_EQ(static_cast<BYTE>(b[0]), 0x04);
  EXPECT_EQ(static_cast<BYTE>(b[1]), 0x4B);
  EXPECT_EQ(static_cast<BYTE>(b[3]), 0x80);
  EXPECT_EQ(le32(b, 4), 5u);
  EXPECT_EQ(le32(b, 24), 3u);
  // A subfile takes 32 bytes of header and 5 floats of 4 bytes, so the log starts at 512 + 3 * 52
  // = 668, the offset read next.
  EXPECT_EQ(le32(b, 248), 512 + 3 * (32 + 20u));
  EXPECT_EQ(le32(b, 668), b.size() - 668) << "the log block runs to the end";
  ASSERT_EQ(Write(one, path, kSvFileSpc), S_OK);
  b = testkit::ReadWhole(path);
  EXPECT_EQ(static_cast<BYTE>(b[0]), 0x00);
  EXPECT_EQ(le32(b, 248), 512 + 32 + 20u) << "the one subfile at 512";
  ASSERT_EQ(Write(uneven, path, kSvFileSpc), S_OK);
  b = testkit::ReadWhole(path);
  // 0x80 joins the multi-file flag 0x04 because 1, 2, 4, 8, 16 has no constant step and needs an X
  // array.
  EXPECT_EQ(static_cast<BYTE>(b[0]), 0x84);
  float x[5];
  std::memcpy(x, &b[512], sizeof x);
  EXPECT_EQ(x[4], 16.0f) << "the X array follows the header";
  for (STOR_VANE_ID r : {three, one, uneven}) sv_->DeleteNode(r);
}

TEST_F(SpectrumTest, SpcRoundTripKeepsEveryValueAndName) {
  for (const std::vector<std::string>& x : {std::vector<std::string>{"1000", "1001", "1002", "1003", "1004"},
                                            std::vector<std::string>{"1", "2", "4", "8", "16"}})
    for (ULONG rows : {3u, 1u}) {
      STOR_VANE_ID root = Table(x, rows);
      std::string path = Path("round.spc");
      ASSERT_EQ(Write(root, path, kSvFileSpc), S_OK);
      ULONG kind = 0;
      STOR_VANE_ID back = Read(path, 0, &kind);
      ASSERT_NE(back, 0u);
      EXPECT_EQ(kind, kSvFileSpc);
      // Records are compared by their bytes, so -0.0, 1/3 and the missing values must come back
      // bit for bit.
      ExpectSameTree(sv_, root, sv_, back);
      sv_->DeleteNode(root);
      sv_->DeleteNode(back);
    }
  EXPECT_EQ(FolderEntries().size(), 1u) << "no temporary file is left";
}

TEST_F(SpectrumTest, SpcRefusalsNameTheByteOffset) {
  STOR_VANE_ID root = Table();
  std::string path = Path("good.spc");
  ASSERT_EQ(Write(root, path, kSvFileSpc), S_OK);
  const std::string good = testkit::ReadWhole(path);
  struct Case {
    size_t at;
    uint32_t value;
    bool word;
    const char* reason;
  } cases[] = {
      {1, 0x4D, false, "byte offset 1: the old layout (0x4D) is not read"},
      {1, 0x4C, false, "byte offset 1: the big-endian layout (0x4C) is not read"},
      {0, 0x44, false, "byte offset 0: files of X,Y pairs per subfile are not read"},
      {4, 10, true, "byte offset 24: 3 subfiles of 10 points do not fit in the file"},
      {4, 100, true, "byte offset 4: the 100 points do not fit in the file"},
      {24, 0x40000000, true, "byte offset 24: 1073741824 subfiles of 5 points do not fit"},
      {4, 0xFFFFFFFF, true, "byte offset 4: the 4294967295 points do not fit in the file"},
      {248, 100000, true, "byte offset 248: the log offset 100000 lies past the end of the file"},
  };
  // The large counts also test the size arithmetic: 0x40000000 subfiles of 52 bytes would come to
  // 0 in 32 bits and seem to fit.
  for (const Case& c : cases) {
    std::string b = good;
    if (c.word) set32(b, c.at, c.value);
    else b[c.at] = static_cast<char>(c.value);
    std::string got = decode(b);
    // rfind from position 0 is a starts-with test, since some reasons are given only in part.
    EXPECT_EQ(got.rfind(std::string("refused: ") + c.reason, 0), 0u) << got;
  }
  EXPECT_EQ(decode(good.substr(0, 300)), "refused: byte offset 0: the file is shorter than the 512-byte header");
  sv_->DeleteNode(root);
}

// Every truncation and every single-byte change of a written file is either read or refused
// with the store as it was; nothing crashes or reads outside the bytes.
TEST_F(SpectrumTest, SpcByteSweepReadsOrRefusesCleanly) {
  STOR_VANE_ID root = Table();
  std::string path = Path("sweep.spc");
  ASSERT_EQ(Write(root, path, kSvFileSpc), S_OK);
  const std::string good = testkit::ReadWhole(path);
  const std::string original = decode(good);
  ASSERT_EQ(original.rfind("refused", 0), std::string::npos);
  // One target serves every attempt, so an accepted read must be emptied out again before the next
  // refusal can be checked for adding nothing.
  STOR_VANE_ID target = 0;
  ASSERT_EQ(sv_->CreateNode(0, 0, &target), S_OK);
  size_t refused = 0, same = 0, changed = 0;
  auto attempt = [&](const std::string& bytes) {
    testkit::WriteWhole(path, bytes);
    STOR_VANE_ID file = 0;
    ULONG kind = kSvFileSpc;
    HRESULT hr = sv_->OpenFile(target, path.c_str(), 0, &kind, &file);
    if (FAILED(hr)) {
      ++refused;
      EXPECT_EQ(hr, SV_E_BAD_FILE);
      EXPECT_EQ(testkit::NewestError(), kSvMsgTextRefused);
      EXPECT_EQ(Children(target), 0u) << "a refused file adds nothing";
      return;
    }
    sv_->CloseFile(file);
    (decode(bytes) == original ? same : changed)++;
    // FirstChild can succeed with id 0 when there is no child, so the loop tests both the result
    // and the id.
    STOR_VANE_ID child = 0;
    while (sv_->FirstChild(target, &child) == S_OK && child) sv_->DeleteNode(child);
  };
  for (size_t n = 0; n < good.size(); ++n) attempt(good.substr(0, n));
  for (size_t i = 0; i < good.size(); ++i)
    for (BYTE flip : {0x01, 0x80, 0xFF}) {
      std::string b = good;
      b[i] = static_cast<char>(b[i] ^ flip);
      attempt(b);
    }
  // Refused byte changes are counted too, so the number of truncations is only a lower bound.
  EXPECT_GE(refused, good.size()) << "every truncation is refused";
  // Some changes do not show in the text, such as the lowest bit of 0.125, because each value is
  // cut to six characters.
  EXPECT_GT(same, 0u);
  sv_->DeleteNode(target);
  sv_->DeleteNode(root);
}

}  // namespace
