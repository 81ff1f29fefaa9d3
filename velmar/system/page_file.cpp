/*
 * Keeps byte streams as linked chains of fixed-size pages and reuses freed pages before the file
 * grows. Writes collect in one page buffer that goes to disk when full, and reads drain another,
 * so only one object can be written and one read at a time. A writer calls PutObject as often as
 * needed and then FlushObject, which ends the chain; a reader calls NextObject before turning to
 * another chain. Page counts and the free list change in memory only, so UpdateHdr must run before
 * Close to keep them.
 */
#include "velmar/system/page_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "velmar/numerics/matrix.h"

namespace {

long long fileLength(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

LONG linkOf(const char* pageBuffer) {
  LONG link;
  std::memcpy(&link, pageBuffer, sizeof link);
  return link;
}

}  // namespace

PageFile::PageFile() { Init(); }

PageFile::~PageFile() { Clear(); }

// Drops the buffer pointers without freeing them, which is why Clear frees first. A read position
// of kDataBytes means the read buffer is used up, so the next GetObjectA fetches a page.
void PageFile::Init() {
  write_ = read_ = nullptr;
  writeFill_ = 0;
  readPos_ = kDataBytes;
  lastWritten_ = lastRead_ = -1;
  at_ = -1;
  readOnly_ = false;
  hdr_ = Header{0, 0, -1};
  chunkSize_ = chunkIndex_ = chunkOffset_ = 0;
}

void PageFile::Clear() {
  i_free(write_);
  i_free(read_);
  Init();
}

bool PageFile::Create(const char* path) {
  at_ = -1;
  file_ = std::fopen(path, "wb+");
  if (!file_) return false;
  hdr_ = Header{0, 0, -1};
  UpdateHdr();
  // Only the write buffer is made here, so GetPage and GetObjectA fail until the file is closed
  // and opened again.
  write_ = static_cast<char*>(i_malloc0(kPageBytes, 0));
  return write_ != nullptr;
}

// The free list must start inside the file and hold no more pages than the file has.
bool PageFile::HeaderIsSound(long long length) const {
  // The length must match exactly: 3 pages need 12 + 3 * 128 = 396 bytes. The 64-bit product
  // cannot wrap on a damaged page count.
  return length == kHeaderBytes + static_cast<long long>(kPageBytes) * hdr_.pages && ValidLink(hdr_.firstFree) &&
         hdr_.freePages <= hdr_.pages;
}

// Writing takes pages off the free list, so a list that loops, leaves the file or disagrees with
// its count would hand out a page twice. Walking at most the counted pages ends on any loop.
bool PageFile::FreeListIsSound() {
  LONG link = hdr_.firstFree;
  for (ULONG count = 0; count < hdr_.freePages; ++count) {
    if (link == -1 || !ValidLink(link)) return false;
    link = GetPgInx(link);
  }
  return link == -1;
}

bool PageFile::Open(const char* path, bool readOnly) {
  long long length = fileLength(path);
  at_ = -1;
  file_ = std::fopen(path, readOnly ? "rb" : "rb+");
  if (!file_) return false;
  // The header is checked first because the walk along the free list relies on its page count. A
  // read-only file takes no pages, so its list is not walked.
  if (std::fread(&hdr_, 1, kHeaderBytes, file_) != kHeaderBytes || !HeaderIsSound(length) ||
      (!readOnly && !FreeListIsSound())) {
    std::fclose(file_);
    file_ = nullptr;
    hdr_ = Header{0, 0, -1};
    return false;
  }
  readOnly_ = readOnly;
  readPos_ = kDataBytes;
  read_ = static_cast<char*>(i_malloc0(kPageBytes, 0));
  if (!readOnly) write_ = static_cast<char*>(i_malloc0(kPageBytes, 0));
  return read_ && (readOnly || write_);
}

void PageFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  Clear();
}

void PageFile::UpdateHdr() {
  at_ = -1;
  if (readOnly_ || !file_ || std::fseek(file_, 0, SEEK_SET) != 0) return;
  std::fwrite(&hdr_, 1, kHeaderBytes, file_);
  std::fflush(file_);
}

void PageFile::CvtHdr() {
  if (hdr_.firstFree == -1) hdr_.firstFree = 0;
}

bool PageFile::PgSeek(LONG page) {
  at_ = -1;
  return file_ && page >= 0 && std::fseek(file_, kHeaderBytes + static_cast<long>(kPageBytes) * page, SEEK_SET) == 0;
}

bool PageFile::seekFor(LONG page, bool writing) {
  if (!file_ || page < 0) return false;
  long offset = kHeaderBytes + static_cast<long>(kPageBytes) * page;
  // After PutPage(2) the stream stands at 12 + 3 * 128 = 396, where page 3 begins, so PutPage(3)
  // needs no seek. GetPage(3) does, because the C library demands a seek between writing and
  // reading.
  if (offset == at_ && writing == writing_) return true;
  at_ = -1;
  if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
  at_ = offset;
  writing_ = writing;
  return true;
}

// After a failed transfer the stream's place is unknown, so at_ becomes -1 and the next access
// seeks again.
bool PageFile::moved(bool done, ULONG n) {
  if (done) at_ += static_cast<long>(n);
  else at_ = -1;
  return done;
}

bool PageFile::GetPage(LONG page) {
  if (!read_ || !seekFor(page, false) || !moved(std::fread(read_, 1, kPageBytes, file_) == kPageBytes, kPageBytes))
    return false;
  lastRead_ = page;
  return true;
}

bool PageFile::PutPage(LONG page) {
  if (!write_ || !seekFor(page, true) || !moved(std::fwrite(write_, 1, kPageBytes, file_) == kPageBytes, kPageBytes))
    return false;
  lastWritten_ = page;
  return true;
}

// Returns -1 for the end of a chain and for a failed read alike, so a walk stops on either.
LONG PageFile::GetPgInx(LONG page) {
  char word[4];
  if (!seekFor(page, false) || !moved(std::fread(word, 1, sizeof word, file_) == sizeof word, sizeof word)) return -1;
  return linkOf(word);
}

bool PageFile::PutPgInx(LONG page, LONG value) {
  return seekFor(page, true) && moved(std::fwrite(&value, 1, sizeof value, file_) == sizeof value, sizeof value);
}

// With firstFree 5 and page 5 linking to 3, this returns 5 and leaves 3 in front. With no free
// page only the count grows; the file itself grows when the page is written.
LONG PageFile::NewPgInx() {
  if (hdr_.firstFree == -1) return static_cast<LONG>(hdr_.pages++);
  LONG page = hdr_.firstFree;
  LONG next = GetPgInx(page);
  hdr_.firstFree = ValidLink(next) ? next : -1;
  hdr_.freePages = hdr_.firstFree == -1 ? 0 : hdr_.freePages - 1;
  return page;
}

// Tells which page NewPgInx would return, without taking it. The page number of a new chain must
// be asked for here before its first PutObject, which does not report it.
LONG PageFile::NextPgInx() const { return hdr_.firstFree != -1 ? hdr_.firstFree : static_cast<LONG>(hdr_.pages); }

void PageFile::FreePage(LONG page) {
  if (readOnly_ || !ValidLink(page) || page == -1 || !PutPgInx(page, hdr_.firstFree)) return;
  hdr_.firstFree = page;
  ++hdr_.freePages;
}

bool PageFile::FreeObject(LONG first) {
  if (readOnly_) return false;
  // Walk first: a chain longer than the file loops, and freeing part of it would corrupt the free list.
  ULONG length = 0;
  for (LONG p = first; p != -1; p = GetPgInx(p))
    if (!ValidLink(p) || ++length > hdr_.pages) return false;
  for (LONG p = first; p != -1;) {
    LONG next = GetPgInx(p);
    FreePage(p);
    p = next;
  }
  return true;
}

void PageFile::SetLink(char* pageBuffer, LONG link) { std::memcpy(pageBuffer, &link, sizeof link); }

// Rewriting an existing chain follows its old links; past its end, or in a new chain, page is -1
// and the link names the page NewPgInx will give next. No page may be taken or freed elsewhere
// until the chain is flushed, or that link would point to the wrong page.
void PageFile::WriteFullPage(LONG& page, bool& ok) {
  LONG next = -1;
  if (page == -1) {
    page = NewPgInx();
    SetLink(write_, NextPgInx());
  } else {
    next = GetPgInx(page);
    if (!ValidLink(next)) {
      ok = false;
      next = -1;
    }
    SetLink(write_, next != -1 ? next : NextPgInx());
  }
  if (!PutPage(page)) ok = false;
  page = next;
  writeFill_ = 0;
}

bool PageFile::PutObject(LONG& page, const char* bytes, ULONG n) {
  if (readOnly_ || !write_) return false;
  bool ok = true;
  while (n) {
    // Offset 4 leaves room for the link. Of 200 bytes put into an empty buffer, 124 go out as a
    // full page and 76 wait for the next call or the flush.
    ULONG take = std::min(kDataBytes - writeFill_, n);
    std::memcpy(write_ + 4 + writeFill_, bytes, take);
    writeFill_ += take;
    bytes += take;
    n -= take;
    if (writeFill_ == kDataBytes) WriteFullPage(page, ok);
  }
  return ok;
}

bool PageFile::FlushObject(LONG page) {
  if (readOnly_ || !write_) return false;
  // The data ended exactly at a page border, as with 248 bytes, so the last page written links to
  // one that was never filled. Its link is cut to -1.
  if (writeFill_ == 0) return lastWritten_ < 0 || PutPgInx(lastWritten_, -1);
  if (page == -1) page = NewPgInx();
  SetLink(write_, -1);
  std::memset(write_ + 4 + writeFill_, 0, kDataBytes - writeFill_);
  writeFill_ = 0;
  return PutPage(page);
}

void PageFile::NextObject() { readPos_ = kDataBytes; }

// Once a page is loaded, page already holds the number of the following one, while the rest of the
// current page stays buffered for later calls. Asking for more than the chain holds returns false,
// with buffer partly filled. Counting pages stops a chain that loops.
bool PageFile::GetObjectA(LONG& page, char* buffer, ULONG n) {
  ULONG pagesRead = 0;
  while (n) {
    if (readPos_ == kDataBytes) {
      if (page == -1 || !ValidLink(page) || !GetPage(page) || ++pagesRead > hdr_.pages) return false;
      page = linkOf(read_);
      readPos_ = 0;
    }
    ULONG take = std::min(kDataBytes - readPos_, n);
    std::memcpy(buffer, read_ + 4 + readPos_, take);
    readPos_ += take;
    buffer += take;
    n -= take;
  }
  return true;
}

void PageFile::InitTableTransfer(ULONG chunkSize) {
  chunkSize_ = chunkSize;
  chunkIndex_ = chunkOffset_ = 0;
}

// A move that runs past the end of a chunk continues at the start of the next one.
template <typename Copy>
void PageFile::Transfer(ULONG n, Copy copy) {
  // The place is kept between calls: with chunks of 100, a first move of 124 bytes fills chunk 0
  // and puts 24 in chunk 1, where the next move goes on. The table must hold enough chunks for the
  // whole transfer.
  ULONG done = 0;
  while (n && chunkSize_) {
    ULONG take = std::min(chunkSize_ - chunkOffset_, n);
    copy(chunkIndex_, chunkOffset_, done, take);
    chunkOffset_ += take;
    done += take;
    n -= take;
    if (chunkOffset_ == chunkSize_) {
      chunkOffset_ = 0;
      ++chunkIndex_;
    }
  }
}

void PageFile::XfrToTable(char** chunks, const char* bytes, ULONG n) {
  Transfer(n, [&](ULONG c, ULONG o, ULONG done, ULONG len) { std::memcpy(chunks[c] + o, bytes + done, len); });
}

void PageFile::XfrFromTable(char** chunks, char* bytes, ULONG n) {
  Transfer(n, [&](ULONG c, ULONG o, ULONG done, ULONG len) { std::memcpy(bytes + done, chunks[c] + o, len); });
}

bool PageFile::GetBigObject(LONG& page, char** chunks, ULONG n, ULONG chunkSize) {
  InitTableTransfer(chunkSize);
  char piece[kDataBytes];
  while (n) {
    ULONG take = std::min(kDataBytes, n);
    if (!GetObjectA(page, piece, take)) return false;
    XfrToTable(chunks, piece, take);
    n -= take;
  }
  return true;
}

bool PageFile::PutBigObject(LONG& page, char** chunks, ULONG n, ULONG chunkSize) {
  if (readOnly_) return false;
  InitTableTransfer(chunkSize);
  char piece[kDataBytes];
  bool ok = true;
  while (n) {
    ULONG take = std::min(kDataBytes, n);
    XfrFromTable(chunks, piece, take);
    // PutObject stands before ok so that it runs even after an earlier failure. The last partial
    // page still needs FlushObject.
    ok = PutObject(page, piece, take) && ok;
    n -= take;
  }
  return ok;
}

bool PageFile::LoadMatrix(Matrix* m, LONG& page) {
  // The row limit keeps rows * 4 within 32 bits. The matrix must already have its size, since none
  // is stored with the columns.
  if (!m || m->GetRows() > 0x3FFFFFFFu) return false;
  ULONG rows = m->GetRows();
  std::vector<float> column;
  try {
    column.resize(rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (ULONG c = 0; c < m->GetCols(); ++c) {
    if (!GetObjectA(page, reinterpret_cast<char*>(column.data()), rows * 4)) return false;
    MatrixColumn cells = m->Column(c);
    for (ULONG r = 0; r < rows; ++r) cells[r] = column[r];
  }
  return true;
}
