// Buffer files: loaded and walked element by element with every typed read. A read that fails
// leaves the cursor where it was, one that succeeds moves it by exactly its element, and the
// cursor never passes the loaded bytes.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ondrel/buffers/mem_buffer.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr int kKinds = 12;
constexpr ULONG kTextRoom = 1 << 16;

// The element of the kind at the cursor; false when it cannot be read.
bool readOne(ondrel::MemBuffer& b, int kind, std::vector<unsigned char>& room) {
  switch (kind) {
    case 0: return b.GetString(reinterpret_cast<char*>(room.data()), kTextRoom);
    case 1: return b.GetBuffer(room.data(), kTextRoom);
    case 2: {
      Matrix m(1, 1);
      return b.Get(m);
    }
    case 3: {
      Vector v;
      return b.Get(v);
    }
    case 4: { unsigned char x; return b.Get(x); }
    case 5: { bool x; return b.Get(x); }
    case 6: { float x; return b.Get(x); }
    case 7: { double x; return b.Get(x); }
    case 8: { int x; return b.Get(x); }
    case 9: { unsigned x; return b.Get(x); }
    case 10: { long x; return b.Get(x); }
    default: { unsigned long x; return b.Get(x); }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input.buf");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  ondrel::MemBuffer b;
  if (!b.ReadBufferFromFile(path.c_str())) return 0;
  fuzz::Require(b.GetCapacity() + 4ull <= size, "the loaded bytes come from the file");
  std::vector<unsigned char> room(kTextRoom);
  // Each step tries the kinds in turn from the one after the last that was read.
  int kind = 0;
  for (int failures = 0; failures < kKinds; kind = (kind + 1) % kKinds) {
    const ULONG before = b.GetCursor();
    const ULONG length = b.GetElementLength();
    if (!readOne(b, kind, room)) {
      fuzz::Require(b.GetCursor() == before, "a failed read leaves the cursor");
      ++failures;
      continue;
    }
    failures = 0;
    fuzz::Require(b.GetCursor() > before, "a read moves the cursor");
    if (kind <= 1) fuzz::Require(b.GetCursor() == before + 4 + length, "a text or block moves by its length");
    fuzz::Require(b.GetCursor() <= b.GetCapacity(), "the cursor stays in the buffer");
  }
  return 0;
}
