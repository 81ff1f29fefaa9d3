#pragma once
// The container under the project file: one file of 128-byte pages after a 12-byte header. Each
// stored object is a chain of pages linked by their first word; freed pages are chained for reuse.
#include <cstdio>

#include "platform/kernel/types.h"
#include "velmar/memory/mv_object.h"

class Matrix;

class VELMAR_API PageFile : public virtual MvObject {
 public:
  static constexpr ULONG kPageBytes = 128;
  static constexpr ULONG kDataBytes = 124;
  static constexpr ULONG kHeaderBytes = 12;

  PageFile();
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  void Init();
  void Clear();
  bool Create(const char* path);
  bool Open(const char* path, bool readOnly);
  void Close();
  void UpdateHdr();
  void CvtHdr();

  bool PgSeek(LONG page);
  bool GetPage(LONG page);
  bool PutPage(LONG page);
  LONG GetPgInx(LONG page);
  bool PutPgInx(LONG page, LONG value);
  LONG NewPgInx();
  LONG NextPgInx() const;
  void FreePage(LONG page);
  // Frees the chain from first; a chain that loops or leaves the file is refused whole.
  bool FreeObject(LONG first);

  bool PutObject(LONG& page, const char* bytes, ULONG n);
  bool FlushObject(LONG page);
  void NextObject();
  bool GetObjectA(LONG& page, char* buffer, ULONG n);

  void InitTableTransfer(ULONG chunkSize);
  void XfrToTable(char** chunks, const char* bytes, ULONG n);
  void XfrFromTable(char** chunks, char* bytes, ULONG n);
  bool GetBigObject(LONG& page, char** chunks, ULONG n, ULONG chunkSize);
  bool PutBigObject(LONG& page, char** chunks, ULONG n, ULONG chunkSize);
  // Reads the matrix's columns in use, one after another, each as its rows of 4-byte floats.
  bool LoadMatrix(Matrix* m, LONG& page);

  ULONG PageCount() const { return hdr_.pages; }
  ULONG FreeCount() const { return hdr_.freePages; }
  LONG FirstFree() const { return hdr_.firstFree; }

 private:
  struct Header {
    ULONG pages;
    ULONG freePages;
    LONG firstFree;
  };
  bool ValidLink(LONG link) const { return link == -1 || (link >= 0 && static_cast<ULONG>(link) < hdr_.pages); }
  bool HeaderIsSound(long long fileLength) const;
  bool FreeListIsSound();
  void WriteFullPage(LONG& page, bool& ok);
  // Positions the stream at the page for a read or a write; a stream already there for the same
  // direction is left alone, so sequential pages go through the stream's buffer.
  bool seekFor(LONG page, bool writing);
  bool moved(bool done, ULONG n);
  void SetLink(char* pageBuffer, LONG link);
  template <typename Copy>
  void Transfer(ULONG n, Copy copy);

  std::FILE* file_ = nullptr;
  char* write_ = nullptr;
  char* read_ = nullptr;
  ULONG writeFill_ = 0;
  ULONG readPos_ = kDataBytes;
  LONG lastWritten_ = -1;
  LONG lastRead_ = -1;
  long at_ = -1;  // the stream's position when known, else -1
  bool writing_ = false;
  bool readOnly_ = false;
  Header hdr_{0, 0, -1};
  ULONG chunkSize_ = 0;
  ULONG chunkIndex_ = 0;
  ULONG chunkOffset_ = 0;
};
