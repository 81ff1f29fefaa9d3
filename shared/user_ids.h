#pragma once
// Packs three texts into an array of 32-bit words masked by a seeded key stream and carrying a
// checksum, and back: the archive form of identity stamps (who made data, where and when).
// The masking only keeps the texts from being read at a glance; anyone can unpack or forge a
// stamp, so it is no proof of who made the data.
//
// Array (little-endian words), L the length of the longest text:
//   0        total size in bytes, 4 L + 12
//   1        the 14-bit seed and the 18 low bits of the sum of all character codes, bits spread
//            by a fixed permutation
//   2..L+1   per character position i: (s1[i] << 16 | s3[i] << 8 | s2[i]) + k(i+1), 0 for a text
//            already ended
//   L+2      k(L+1)
// with k(0) the seed and k(n+1) = k(n)^2 + a fixed constant, modulo 2^32.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

// Bytes of the array for the three texts (null counts as empty).
VELMAR_API ULONG UserIDsPackedSize(const char* s1, const char* s2, const char* s3);
// Fills words (UserIDsPackedSize bytes); false without an array.
VELMAR_API bool UserIDsPack(ULONG* words, ULONG seed, const char* s1, const char* s2, const char* s3);
// The buffer size each output of UserIDsUnpack needs: (word 0 - 8) / 4, at least 1.
VELMAR_API ULONG UserIDsUnpackedLength(const ULONG* words);
// Unpacks into three buffers of UserIDsUnpackedLength bytes, reading no further than word 0 says
// (the caller makes sure the array holds that many bytes). Word 0 on success; 0 with three empty
// outputs for an array that does not check out.
VELMAR_API ULONG UserIDsUnpack(const ULONG* words, char* out1, char* out2, char* out3);

// Seeds the C random generator from the clock (or from the source tests put in its place).
VELMAR_API void randomize();
// A pseudo-random number below n; 0 for n = 0.
VELMAR_API ULONG RandomBelow(ULONG n);
typedef ULONG (*RandomSeedSource)();
// A null source gives the clock back.
VELMAR_API void SetRandomSeedSource(RandomSeedSource source);
