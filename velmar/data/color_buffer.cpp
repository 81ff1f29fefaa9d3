/*
 * Keeps a growable colour sequence on top of Buffer, where total_ counts the colours in use and
 * Size() the slots allocated. Colours arrive by name, packed value or channel, and Add and Insert
 * go through GrowIfFull before they touch a slot. Insert, Set and operator[] wrap their position,
 * whereas Delete ignores one out of range. ArchiveMS writes the slots out as a byte block.
 */
#include "velmar/data/color_buffer.h"

#include <cstdio>
#include <cstring>

namespace {

struct NamedColour {
  const char* name;
  ULONG colour;
};

// Looked up in this order, so a name that starts another (DARKRED, RED) is found as written.
constexpr NamedColour kNames[] = {
    {"RED", 0x000000FF},       {"GREEN", 0x0000FF00},     {"BLUE", 0x00FF0000},        {"YELLOW", 0x0000FFFF},
    {"CYAN", 0x00FFFF00},      {"MAGENTA", 0x00FF00FF},   {"WHITE", 0x00FFFFFF},       {"BLACK", 0x00000000},
    {"GRAY", 0x00C0C0C0},      {"DARKRED", 0x00000080},   {"DARKGREEN", 0x00008000},   {"DARKBLUE", 0x00800000},
    {"BROWN", 0x00008080},     {"DARKCYAN", 0x00808000},  {"DARKMAGENTA", 0x00800080}, {"DARKGRAY", 0x00808080},
    {"ORANGE", 0x0080C0FF},
};

void putU32(unsigned char* at, ULONG v) {
  // Lowest byte first at any alignment: 0x00FF8040 is stored as 40 80 FF 00.
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}

}  // namespace

ColorBuffer::ColorBuffer(UINT n, INT base, UINT step, UINT value) : Buffer<ULONG>(n, base, step), userValue_(value) {}

ColorBuffer::ColorBuffer(ColorBuffer& other)
    : Buffer<ULONG>(other), total_(other.total_), userValue_(other.userValue_) {}

ColorBuffer::ColorBuffer(const char*& text) : Buffer<ULONG>(1, 0, 1) {
  if (text && *text == '/') ReadNames(text);
}

ColorBuffer::ColorBuffer(const unsigned char*& block, ULONG length) : Buffer<ULONG>(1, 0, 1) {
  if (!block) return;
  BoundedReader in(block, length);
  if (!Restore(in)) return;
  // Every restored slot counts as a colour; a refused block leaves the list empty and the caller's
  // pointer unmoved.
  total_ = Size();
  block = in.pos;
}

ColorBuffer::~ColorBuffer() {}

void ColorBuffer::ReadNames(const char*& text) {
  while (*text) {
    // An unknown name is passed over up to the next slash, so "/RED/PINK/BLUE" gives two colours.
    if (*text++ != '/') continue;
    for (const NamedColour& n : kNames) {
      size_t len = std::strlen(n.name);
      if (std::strncmp(text, n.name, len) == 0) {
        Add(n.colour);
        text += len;
        break;
      }
    }
  }
}

// Only the counts are reset; the slots stay allocated for reuse.
void ColorBuffer::Initialize() { total_ = userValue_ = 0; }

bool ColorBuffer::GrowIfFull() {
  if (total_ < Size()) return true;
  // A growth step of 0 still adds one slot, and the second comparison turns down a resize that
  // leaves none free.
  return Resize(total_ + (growthStep_ ? growthStep_ : 1)) && total_ < Size();
}

void ColorBuffer::Add(ULONG colour) {
  if (!GrowIfFull() || !items_) return;
  items_[total_++] = colour;
}

void ColorBuffer::Add(UINT red, UINT green, UINT blue) { Add(Pack(red, green, blue)); }

void ColorBuffer::Insert(UINT i, ULONG colour) {
  if (!GrowIfFull() || !items_) return;
  // Counting the new colour first lets i equal to the old total append: with 3 colours, 3 lands at
  // the end and 4 wraps to the front.
  ++total_;
  UINT at = i % total_;
  // Shifts from the top down, so no colour is overwritten before it is copied.
  for (UINT k = total_ - 1; k > at; --k) items_[k] = items_[k - 1];
  items_[at] = colour;
}

void ColorBuffer::Insert(UINT i, UINT red, UINT green, UINT blue) { Insert(i, Pack(red, green, blue)); }

ULONG ColorBuffer::Set(UINT i, ULONG colour) {
  if (total_ == 0) return 0;
  ULONG old = (*this)[i];
  (*this)[i] = colour;
  return old;
}

ULONG ColorBuffer::Set(UINT i, UINT red, UINT green, UINT blue) { return Set(i, Pack(red, green, blue)); }

ULONG& ColorBuffer::operator[](UINT i) {
  if (total_ == 0 || !items_) {
    // Cleared on each such call, so a value written through an earlier reference is not read back.
    scratch_ = 0;
    return scratch_;
  }
  return items_[i % total_];
}

void ColorBuffer::Delete(UINT i) {
  if (i >= total_) return;
  if (i + 1 < total_) Move(i + 1, total_ - 1, i);
  --total_;
}

char* ColorBuffer::Report() {
  char* text = new char[size_t{total_} * 9 + 1];
  text[0] = '\0';
  for (UINT k = 0; k < total_; ++k) {
    ULONG c = items_[k];
    // Each colour takes 9 characters, and its terminator is overwritten by the next one.
    std::snprintf(text + 9 * size_t{k}, 10, " %02x:%02x:%02x", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>((c >> 16) & 0xFF), static_cast<unsigned>((c >> 8) & 0xFF));
  }
  return text;
}

unsigned char* ColorBuffer::ArchiveMS(ULONG& size) {
  // Computed in 64 bits to catch overflow; 3 slots need 32 bytes. On failure size is left unset.
  uint64_t bytes = 20 + 4 * uint64_t(Size());
  if (bytes > 0xFFFFFFFFu) return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (!block) return nullptr;
  size = static_cast<ULONG>(bytes);
  const ULONG header[5] = {Size(), static_cast<ULONG>(GetBaseIndex()), growthStep_, total_, userValue_};
  for (int w = 0; w < 5; ++w) putU32(block + 4 * w, header[w]);
  for (ULONG k = 0; k < Size(); ++k) putU32(block + 20 + 4 * k, items_ ? items_[k] : 0);
  return block;
}
