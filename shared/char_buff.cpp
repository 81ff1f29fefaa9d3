/*
 * Keeps appended text in one heap buffer and stores it in an archive as the base record's blocks
 * plus one last block for the text. The constructor puts the CB functions into the record's
 * function pointers, and these cast back to the class. On a restore block 0 must come first,
 * because it supplies the capacity and length that the text block is read by.
 */
#include "shared/char_buff.h"

#include <cstring>

#include "shared/block_io.h"
#include "shared/type_id_registry.h"

namespace {
const char kReadSource[] = "CharBuff::CharBuffReadBlock";
}

CharBuff::CharBuff() {
  m_uType = kTypeCharBuff;
  Destructor = CBDestructor;
  NumberOfBlocks = CBNumberOfBlocks;
  SizeOfBlock = CBSizeOfBlock;
  ReadBlock = CBReadBlock;
  WriteBlock = CBWriteBlock;
  Init();
}

void CharBuff::Init() {
  m_pData = nullptr;
  m_uCapacity = m_uLength = m_uAppendCount = 0;
}

bool CharBuff::Append(const char* bytes, ULONG count) {
  if (!bytes) return false;
  if (count == 0) return true;
  ULONG appends = m_uAppendCount + 1;
  ULONG space = m_uCapacity - m_uLength;
  // Growth is the average append times the number of appends. With 10-byte appends the first
  // allocates 10 bytes, the second grows that to 30, the third fits and the fourth grows it to 70.
  if (space < count) {
    unsigned long long average = (static_cast<unsigned long long>(m_uLength) + count) / appends;
    unsigned long long growth = average * (appends < 256 ? appends : 256);
    // Past 256 appends one large piece can outrun the average: a full buffer of 1000 one-byte
    // appends given 100000 bytes gets an average of 100 and a growth of only 25600, so the growth
    // is raised to what is missing.
    if (space + growth < count) growth = count - space;
    unsigned long long capacity = m_uCapacity + growth;
    if (capacity > 0xFFFFFFFFull) return false;
    BYTE* grown = static_cast<BYTE*>(TagRefMalloc(static_cast<ULONG>(capacity)));
    // Nothing has been changed yet, so a failed append leaves the text and the counts as they
    // were.
    if (!grown) return false;
    if (m_pData) std::memcpy(grown, m_pData, m_uLength);
    TagRefFree(m_pData);
    m_pData = grown;
    m_uCapacity = static_cast<ULONG>(capacity);
  }
  std::memcpy(m_pData + m_uLength, bytes, count);
  m_uLength += count;
  m_uAppendCount = appends;
  return true;
}

const char* CharBuff::Ref(ULONG offset, ULONG& left) const {
  if (offset >= m_uLength) {
    left = 0;
    return nullptr;
  }
  left = m_uLength - offset;
  return reinterpret_cast<const char*>(m_pData) + offset;
}

bool CharBuff::CharBuffDestructor() {
  TagRefFree(m_pData);
  Init();
  return TagRefDestructor();
}

ULONG CharBuff::CharBuffSizeOfBlock(ULONG block) const {
  // The 12 bytes are the capacity, length and append count that follow the base's part of block 0.
  if (block == 0) return TagRefSizeOfBlock(0) + 12;
  return block == TagRefNumBlocks() ? m_uLength : TagRefSizeOfBlock(block);
}

bool CharBuff::CharBuffReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block == 0) {
    if (storedSize < 16) return RefuseBlock(kReadSource);
    TagRefFree(m_pData);
    Init();
    if (!TagRefReadBlock(0, storedSize, proxy) || !ReadWord(proxy, m_uCapacity) || !ReadWord(proxy, m_uLength) ||
        !ReadWord(proxy, m_uAppendCount))
      return false;
    // Text longer than its buffer would be written past the buffer's end.
    // Nor is a reserve past its limit taken from a file before its text has arrived.
    if (m_uCapacity < m_uLength || m_uCapacity - m_uLength > kCharBuffMaxRestoredReserve) {
      Init();
      return RefuseBlock(kReadSource);
    }
    return true;
  }
  if (block != TagRefNumBlocks()) return TagRefReadBlock(block, storedSize, proxy);
  if (storedSize < m_uLength) return RefuseBlock(kReadSource);
  std::vector<BYTE> text;
  // The text is read in full before the buffer is allocated, so a block that ends early leaves the
  // old buffer pointer alone.
  if (!ReadBlockBytes(proxy, m_uLength, text)) return false;
  TagRefFree(m_pData);
  m_pData = nullptr;
  // A buffer that never grew has no memory to restore; the first append will allocate it.
  if (m_uCapacity == 0) return true;
  m_pData = static_cast<BYTE*>(TagRefMalloc(m_uCapacity));
  if (!m_pData) return false;
  if (m_uLength) std::memcpy(m_pData, text.data(), m_uLength);
  return true;
}

bool CharBuff::CharBuffWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block == 0)
    return TagRefWriteBlock(0, proxy) && WriteWord(proxy, m_uCapacity) && WriteWord(proxy, m_uLength) &&
           WriteWord(proxy, m_uAppendCount);
  if (block != TagRefNumBlocks()) return TagRefWriteBlock(block, proxy);
  return m_uLength == 0 || WriteItems(proxy, m_pData, 1, m_uLength);
}

bool CBDestructor(TagRef* r) { return static_cast<CharBuff*>(r)->CharBuffDestructor(); }
ULONG CBNumberOfBlocks(TagRef* r) { return static_cast<CharBuff*>(r)->CharBuffNumberOfBlocks(); }
ULONG CBSizeOfBlock(TagRef* r, ULONG b) { return static_cast<CharBuff*>(r)->CharBuffSizeOfBlock(b); }
bool CBReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) {
  return static_cast<CharBuff*>(r)->CharBuffReadBlock(b, size, p);
}
bool CBWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return static_cast<CharBuff*>(r)->CharBuffWriteBlock(b, p); }
