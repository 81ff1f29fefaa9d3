/*
 * Turns three texts into one masked, checksummed word array and back, and wraps the C random
 * generator. Packing and unpacking run the same key sequence from the same 14-bit seed, one step
 * per character position, so both loops must advance the key exactly alike. The seed travels in
 * the check word, so unpacking needs nothing but the array. The generator is independent of the
 * packing: a caller that wants a random seed calls randomize and RandomBelow itself and passes the
 * result in.
 */
#include "shared/user_ids.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/kernel/local_time.h"

namespace {

constexpr ULONG kKeyConstant = 0x9E3779B9u;
constexpr ULONG kSeedBits = 14;
constexpr ULONG kSeedMask = (1u << kSeedBits) - 1;
constexpr ULONG kSumMask = (1u << 18) - 1;
// The size word, the check word and the closing key word, 4 bytes each.
constexpr ULONG kHeaderBytes = 12;

RandomSeedSource seedSource = nullptr;

// Unsigned arithmetic wraps modulo 2^32, which the key sequence relies on.
ULONG nextKey(ULONG k) { return k * k + kKeyConstant; }

// Bit i of the plain check word goes to bit (7 i + 3) mod 32; 7 is odd, so this is a permutation.
ULONG spreadPosition(ULONG i) { return (7 * i + 3) % 32; }

// Bit 0 lands on bit 3, bit 1 on bit 10, bit 5 on 38 mod 32 = 6.
ULONG spread(ULONG plain) {
  ULONG out = 0;
  for (ULONG i = 0; i < 32; ++i)
    if (plain & (1u << i)) out |= 1u << spreadPosition(i);
  return out;
}

// Inverse of spread: reads each bit from the position spread wrote it to, so the two must share
// spreadPosition.
ULONG gather(ULONG spreadWord) {
  ULONG out = 0;
  for (ULONG i = 0; i < 32; ++i)
    if (spreadWord & (1u << spreadPosition(i))) out |= 1u << i;
  return out;
}

ULONG lengthOf(const char* s) { return s ? static_cast<ULONG>(std::strlen(s)) : 0; }

// The unsigned char cast matters for codes above 127: a sign-extended 0xE9 would spill into the
// bytes of the other two texts. Past the end the result is 0.
ULONG charAt(const char* s, ULONG length, ULONG i) {
  return i < length ? static_cast<unsigned char>(s[i]) : 0;
}

void emptyAll(char* a, char* b, char* c) { a[0] = b[0] = c[0] = '\0'; }

}  // namespace

ULONG UserIDsPackedSize(const char* s1, const char* s2, const char* s3) {
  ULONG longest = lengthOf(s1);
  if (lengthOf(s2) > longest) longest = lengthOf(s2);
  if (lengthOf(s3) > longest) longest = lengthOf(s3);
  return 4 * longest + kHeaderBytes;
}

bool UserIDsPack(ULONG* words, ULONG seed, const char* s1, const char* s2, const char* s3) {
  if (!words) return false;
  ULONG size = UserIDsPackedSize(s1, s2, s3);
  ULONG longest = (size - kHeaderBytes) / 4;
  ULONG l1 = lengthOf(s1), l2 = lengthOf(s2), l3 = lengthOf(s3);
  ULONG key = seed & kSeedMask;
  ULONG sum = 0;
  for (ULONG i = 0; i < longest; ++i) {
    ULONG c1 = charAt(s1, l1, i), c2 = charAt(s2, l2, i), c3 = charAt(s3, l3, i);
    sum += c1 + c2 + c3;
    key = nextKey(key);
    // With texts "A", "B", "C" and seed 0 the plain word is 0x414342, the first key 0x9E3779B9 and
    // the stored word 0x9E78BCFB.
    words[2 + i] = (c1 << 16 | c3 << 8 | c2) + key;
  }
  words[0] = size;
  // Written after the loop because the sum is complete only then; 14 seed bits and 18 sum bits
  // fill the word.
  words[1] = spread((seed & kSeedMask) | (sum & kSumMask) << kSeedBits);
  // A plain word of 0 plus its key: it decodes to three zero characters, the end mark.
  words[2 + longest] = nextKey(key);
  return true;
}

ULONG UserIDsUnpackedLength(const ULONG* words) {
  // Longest text plus its terminator: 20 bytes give (20 - 8) / 4 = 3, for texts of up to 2
  // characters.
  return words && words[0] >= kHeaderBytes ? (words[0] - 8) / 4 : 1;
}

ULONG UserIDsUnpack(const ULONG* words, char* out1, char* out2, char* out3) {
  // Runs before the array is checked, so all three outputs must be real buffers of at least one
  // byte even when words is null.
  emptyAll(out1, out2, out3);
  if (!words || words[0] < kHeaderBytes || words[0] % 4) return 0;
  ULONG longest = (words[0] - kHeaderBytes) / 4;
  ULONG check = gather(words[1]);
  ULONG key = check & kSeedMask;
  ULONG n1 = 0, n2 = 0, n3 = 0, sum = 0;
  // The last word the array holds must end all three texts; a block that never ends them is
  // refused rather than read past.
  for (ULONG i = 0; i <= longest; ++i) {
    key = nextKey(key);
    ULONG v = words[2 + i] - key;
    ULONG c1 = (v >> 16) & 0xFF, c2 = v & 0xFF, c3 = (v >> 8) & 0xFF;
    if (!c1 && !c2 && !c3) {
      // Sums are compared in the 18 bits the check word holds, so long texts read back too.
      if ((sum & kSumMask) != check >> kSeedBits) break;
      out1[n1] = out2[n2] = out3[n3] = '\0';
      return words[0];
    }
    // Stops before a character could be stored at index longest, which is kept for the terminator.
    if (i == longest) break;
    if (c1) out1[n1++] = static_cast<char>(c1);
    if (c2) out2[n2++] = static_cast<char>(c2);
    if (c3) out3[n3++] = static_cast<char>(c3);
    sum += c1 + c2 + c3;
  }
  // Clears what was already decoded, so a failed check leaves no partial text.
  emptyAll(out1, out2, out3);
  return 0;
}

void randomize() {
  if (seedSource) {
    std::srand(seedSource());
    return;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  // time counts whole seconds; the milliseconds and the tick count make seeds differ within one
  // second.
  std::srand(static_cast<unsigned>(std::time(nullptr)) ^ (now.wMilliseconds << 16) ^ GetTickCount());
}

ULONG RandomBelow(ULONG n) {
  if (n == 0) return 0;
  // Scales rand() to 0..n-1 in 64 bits, as the product can exceed 32. With RAND_MAX 32767 and n =
  // 10, 16384 gives 5 and 32767 gives 9.
  return static_cast<ULONG>(static_cast<unsigned long long>(std::rand()) * n / (static_cast<unsigned long long>(RAND_MAX) + 1));
}

void SetRandomSeedSource(RandomSeedSource source) { seedSource = source; }
