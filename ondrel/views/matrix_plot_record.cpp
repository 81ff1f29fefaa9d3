/*
 * Packs a plot record into one block and reads it back, in a fixed order: client rectangle, five
 * texts each with its zero, window, settings, trailer. Archive and Restore each walk a pointer
 * through the block, so a field moved in one must move in the other.
 */
#include "ondrel/views/matrix_plot_record.h"

#include <cstring>

#include "velmar/memory/heap_manager.h"

namespace ondrel {

namespace {
constexpr char kTrailer[] = "4321";

// Least significant byte first, whatever the machine's order: 0x01020304 becomes 04 03 02 01.
void putWord(unsigned char*& at, uint32_t v) {
  for (int b = 0; b < 4; ++b) *at++ = static_cast<unsigned char>(v >> (8 * b));
}

uint32_t getWord(const unsigned char*& at) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(*at++) << (8 * b);
  return v;
}

// The zero is written, not copied: a full field may hold none.
void putText(unsigned char*& at, const char* text, size_t length) {
  std::memcpy(at, text, length);
  at += length;
  *at++ = 0;
}

// The text up to and including its zero, which must come within the field's 256 bytes.
bool getText(const unsigned char*& at, char* field) {
  const void* zero = std::memchr(at, 0, MatrixPlotSpecifications::kTextBytes);
  if (!zero) return false;
  // At most 255, as the zero lies within the 256 bytes searched, so length + 1 bytes fit the
  // field.
  size_t length = static_cast<size_t>(static_cast<const unsigned char*>(zero) - at);
  std::memcpy(field, at, length + 1);
  at += length + 1;
  return true;
}
}  // namespace

MatrixPlotSpecifications::MatrixPlotSpecifications() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  settings.backgroundColor = 0xFFFFFF;
}

unsigned char* MatrixPlotSpecifications::Archive(ULONG& length) const {
  const char* texts[5] = {title, text1, text2, text3, text4};
  size_t lengths[5];
  // The fixed part already counts the five text zeros, so only characters are added: a title of 3
  // and four empty texts make 401 bytes.
  ULONG total = kFixedArchiveBytes;
  for (int i = 0; i < 5; ++i) {
    // A field with no zero is cut to 255 characters, so that its written zero still falls within
    // the 256 bytes getText searches.
    lengths[i] = strnlen(texts[i], kTextBytes - 1);
    total += static_cast<ULONG>(lengths[i]);
  }
  ULONG rectBytes = 0;
  unsigned char* rect = MvRect(clientRect).Archive(rectBytes);
  unsigned char* block = rect ? static_cast<unsigned char*>(i_malloc(total, 0)) : nullptr;
  // Reached when either allocation fails; the rectangle's own block may exist by then and is given
  // back.
  if (!block) {
    MvRect::FreeArchive(rect);
    length = 0;
    return nullptr;
  }
  unsigned char* at = block;
  std::memcpy(at, rect, MvRect::kArchiveBytes);
  at += MvRect::kArchiveBytes;
  MvRect::FreeArchive(rect);
  for (int i = 0; i < 5; ++i) putText(at, texts[i], lengths[i]);
  putWord(at, window);
  std::memcpy(at, &settings, sizeof settings);
  at += sizeof settings;
  std::memcpy(at, kTrailer, sizeof kTrailer);
  length = total;
  return block;
}

// Into a copy first, so a refused archive changes nothing.
bool MatrixPlotSpecifications::Restore(const unsigned char* archive) {
  if (!archive) return false;
  MatrixPlotSpecifications r(*this);
  MvRect rect;
  const unsigned char* at = rect.Restore(archive);
  r.clientRect = rect;
  char* fields[5] = {r.title, r.text1, r.text2, r.text3, r.text4};
  for (char* field : fields)
    if (!getText(at, field)) return false;
  r.window = getWord(at);
  std::memcpy(&r.settings, at, sizeof r.settings);
  *this = r;
  return true;
}

void MatrixPlotSpecifications::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

}  // namespace ondrel
