/*
 * Stores small marks packed into bytes and keeps them in step with the array shape held by the
 * NDimension base. The constructor installs the NM functions as the record's handlers, so
 * resizing, block transfer and destruction asked for through the base arrive at the NMark methods.
 * Those reach single marks through MarkIn and PutMark, which take the bit width as an argument.
 * Width, element count and buffer must change together, because ByteSize is computed from the
 * first two.
 */
#include "shared/n_mark.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shared/block_io.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kReadSource[] = "NMark::NMarkReadBlock";

bool validWidth(ULONG width) { return width == 1 || width == 2 || width == 4 || width == 8; }

}  // namespace

NMark::NMark(BYTE n) : NDimension(n), m_pMarks(nullptr), m_uMarkCount(2), m_bWidth(1), m_bFill(0) {
  m_uVersion = 8;
  SetType();
  Destructor = NMDestructor;
  NumberOfBlocks = NMNumberOfBlocks;
  SizeOfBlock = NMSizeOfBlock;
  ReadBlock = NMReadBlock;
  WriteBlock = NMWriteBlock;
  Resize_ = NMResize;
}

NMark::NMark(NMark* other) : NMark(other ? static_cast<BYTE>(other->m_uNumDims) : 0) {
  if (other) Copy(*other);
}

// Marks already stored are not repacked, so this belongs before the first resize, as in the sizing
// constructor.
void NMark::Init(ULONG highMark) {
  if (highMark == 0) highMark = 1;
  m_uMarkCount = highMark + 1;
  // A high mark of 5 needs three bits but gets four, since a width must divide a byte evenly; two
  // marks then share each byte.
  m_bWidth = highMark == 1 ? 1 : highMark <= 3 ? 2 : highMark <= 15 ? 4 : 8;
  m_bFill = 0;
}

ULONG NMark::ByteSize() const { return BytesFor(NumElements(), PerByte()); }

// With width 2, mark 5 lies in byte 1 (5 / 4) at shift 2 (2 * (5 % 4)), and the mask 3 strips the
// neighbours above it.
BYTE NMark::MarkIn(const BYTE* bytes, ULONG k, ULONG width) {
  ULONG per = 8 / width;
  return static_cast<BYTE>((bytes[k / per] >> (width * (k % per))) & ((1u << width) - 1));
}

void NMark::PutMark(BYTE* bytes, ULONG k, ULONG width, BYTE mark) {
  ULONG per = 8 / width;
  ULONG shift = width * (k % per);
  ULONG mask = ((1u << width) - 1) << shift;
  // Neighbouring marks in the byte survive, and bits beyond the width are cut off: mark 5 at width
  // 2 is stored as 1.
  bytes[k / per] = static_cast<BYTE>((bytes[k / per] & ~mask) | ((static_cast<ULONG>(mark) << shift) & mask));
}

bool NMark::Copy(const NMark& other) {
  if (other.m_uNumDims != m_uNumDims) return false;
  if (&other == this) return true;
  ULONG bytes = other.ByteSize();
  // The new buffer is obtained before anything is replaced, so a failed allocation leaves this
  // array as it was.
  BYTE* fresh = bytes ? static_cast<BYTE*>(TagRefMalloc(bytes)) : nullptr;
  if (bytes && !fresh) return false;
  if (fresh && other.m_pMarks) std::memcpy(fresh, other.m_pMarks, bytes);
  DimensionCopy(other);
  TagRefFree(m_pMarks);
  m_pMarks = fresh;
  m_uMarkCount = other.m_uMarkCount;
  m_bWidth = other.m_bWidth;
  m_bFill = other.m_bFill;
  return true;
}

void NMark::Fill(BYTE mark) {
  if (!m_pMarks) return;
  BYTE pattern = 0;
  // One byte is filled with copies of the mark and then spread over the buffer; at width 2, mark 1
  // gives 0x55.
  for (ULONG k = 0; k < PerByte(); ++k) PutMark(&pattern, k, m_bWidth, mark);
  std::memset(m_pMarks, pattern, ByteSize());
}

BYTE NMark::GetInternal() const {
  if (!m_pMarks) return 0;
  return MarkIn(m_pMarks, Index(), m_bWidth);
}

void NMark::SetInternal(BYTE mark) {
  if (m_pMarks) PutMark(m_pMarks, Index(), m_bWidth, mark);
}

// Uses the array's own traversal state, so it must not be called in the middle of another
// traversal of the same array. If the traversal cannot begin, count is 0 and the result false.
bool NMark::CountMatchingMarks(BYTE mark, ULONG& count) {
  count = 0;
  if (!Begin()) return false;
  do {
    SetTempIndex();
    if (GetInternal() == (mark & Mask())) ++count;
  } while (Next());
  End();
  return true;
}

void NMark::Log1D(const char* text) {
  if (m_uNumDims != 1) {
    err_PostMessage("Incorrect Log1D call: m_uNumDims!=1");
    return;
  }
  if (HighMark() != 1) {
    err_PostMessage("Incorrect Log1D call: HighMark!=1");
    return;
  }
  ULONG set = 0;
  CountMatchingMarks(1, set);
  std::string first;
  for (ULONG k = 0; k < m_pSizes[0] && k < 8 && m_pMarks; ++k) first += MarkIn(m_pMarks, k, m_bWidth) ? '1' : '0';
  char line[512];
  int size = static_cast<int>(m_pSizes[0]), numSet = static_cast<int>(set);
  if (text)
    std::snprintf(line, sizeof line, "%s NumBits:%i NumSet:%i %s", text, size, numSet, first.c_str());
  else
    std::snprintf(line, sizeof line, "NumBits:%i NumSet:%i %s", size, numSet, first.c_str());
  err_PostMessage(line);
}

bool NMark::NMarkResize() {
  if (IsFixedShape()) return false;
  // Here m_pIndex carries the requested extents while m_pSizes still holds the old ones; the move
  // below needs both, so the new sizes are adopted only after it.
  if (m_uNumDims == 0 && m_pIndex[0] > 1) return false;
  ULONG elements;
  if (!RequestedElements(1, elements, "NMark::NMarkResize")) return false;
  ULONG bytes = BytesFor(elements, PerByte());
  BYTE* fresh = bytes ? static_cast<BYTE*>(TagRefMalloc(bytes)) : nullptr;
  if (bytes && !fresh) return false;
  for (ULONG k = 0; k < elements; ++k) PutMark(fresh, k, m_bWidth, m_bFill);
  if (fresh && m_pMarks) {
    // Marks move one by one from their old linear place to the new one.
    ULONG n = StoredWords();
    ULONG tuple[kMaxDimensions + 1] = {};
    for (ULONG old = 0; old < NumElements(); ++old) {
      bool kept = true;
      unsigned long long to = 0;
      for (ULONG k = 0; k < n && kept; ++k) {
        kept = tuple[k] < m_pIndex[k];
        // The last index runs fastest: growing 2 x 3 to 2 x 4 takes the mark at (1, 2) from old
        // place 5 to 1 * 4 + 2 = 6.
        to = to * m_pIndex[k] + tuple[k];
      }
      if (kept) PutMark(fresh, static_cast<ULONG>(to), m_bWidth, MarkIn(m_pMarks, old, m_bWidth));
      for (ULONG k = n; k-- > 0;) {
        if (++tuple[k] < m_pSizes[k]) break;
        tuple[k] = 0;
      }
    }
  }
  AdoptRequestedSizes();
  TagRefFree(m_pMarks);
  m_pMarks = fresh;
  return true;
}

bool NMark::NMarkDestructor() {
  if (m_uSubRangeCount) return false;
  TagRefFree(m_pMarks);
  m_pMarks = nullptr;
  return NDimensionDestructor();
}

ULONG NMark::NMarkSizeOfBlock(ULONG block) const {
  // The extra six bytes are the four-byte mark count, the width and the fill, in the order
  // NMarkWriteBlock puts them.
  if (block == 0) return NDimensionSizeOfBlock(0) + 6;
  if (block == NDimensionNumberOfBlocks()) return ByteSize();
  return NDimensionSizeOfBlock(block);
}

bool NMark::NMarkReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block == 0) {
    if (storedSize < 6) return RefuseBlock(kReadSource);
    TagRefFree(m_pMarks);
    m_pMarks = nullptr;
    if (!NDimensionReadBlock(0, storedSize - 6, proxy)) return false;
    BYTE widthAndFill[2];
    if (!ReadWord(proxy, m_uMarkCount) || !ReadItems(proxy, widthAndFill, 1, 2)) return false;
    // A width such as 0 or 3 has to be refused here, because PerByte and MarkIn divide by it and
    // rely on it going evenly into 8.
    if (!validWidth(widthAndFill[0])) return RefuseBlock(kReadSource);
    m_bWidth = widthAndFill[0];
    m_bFill = widthAndFill[1] & Mask();
    return true;
  }
  if (block != NDimensionNumberOfBlocks()) return NDimensionReadBlock(block, storedSize, proxy);
  ImplyScalarSize(storedSize != 0);
  ULONG bytes = ByteSize();
  // The stored length must match the shape and width read earlier exactly; 10 marks of width 4
  // take 5 bytes.
  if (storedSize != bytes) return RefuseBlock(kReadSource);
  TagRefFree(m_pMarks);
  m_pMarks = nullptr;
  if (bytes == 0) return true;
  m_pMarks = static_cast<BYTE*>(TagRefMalloc(bytes));
  return m_pMarks && ReadItems(proxy, m_pMarks, 1, bytes);
}

bool NMark::NMarkWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block == 0) {
    BYTE widthAndFill[2] = {m_bWidth, m_bFill};
    return NDimensionWriteBlock(0, proxy) && WriteWord(proxy, m_uMarkCount) && WriteItems(proxy, widthAndFill, 1, 2);
  }
  if (block != NDimensionNumberOfBlocks()) return NDimensionWriteBlock(block, proxy);
  ULONG bytes = ByteSize();
  return bytes == 0 || (m_pMarks && WriteItems(proxy, m_pMarks, 1, bytes));
}

// Plain functions fit the record's handler pointers; the casts are right only for records built as
// NMark.
bool NMDestructor(TagRef* r) { return static_cast<NMark*>(r)->NMarkDestructor(); }
ULONG NMNumberOfBlocks(TagRef* r) { return static_cast<NMark*>(r)->NMarkNumberOfBlocks(); }
ULONG NMSizeOfBlock(TagRef* r, ULONG b) { return static_cast<NMark*>(r)->NMarkSizeOfBlock(b); }
bool NMReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return static_cast<NMark*>(r)->NMarkReadBlock(b, size, p); }
bool NMWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return static_cast<NMark*>(r)->NMarkWriteBlock(b, p); }
bool NMResize(NDimension* r) { return static_cast<NMark*>(r)->NMarkResize(); }
