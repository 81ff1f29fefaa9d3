#pragma once
// Every list of labels of the workspace (sample, variable and class names): texts in one tagged
// NStringChar store that other lists may share, addressed by index from a base index (entry i is
// position i - base of the store). Entries may be unset. Archived as u32 count and the texts
// NUL-terminated back to back (an unset entry as an empty text).
#include "platform/kernel/types.h"
#include "shared/n_string.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/data_type.h"
#include "velmar/containers/sort_order.h"
#include "velmar/velmar_api.h"

class DataBitmap;
class MvName;

constexpr ULONG kNamesArchiveHeaderBytes = 4;
// An archive block that ends before its count of texts does: count, bytes left.
constexpr ULONG kNamesErrBlock = 20804;
constexpr ULONG kNamesErrNoMemory = 10151;
// Longest text taken over from a wide store by the store constructor, and by the others.
constexpr ULONG kNamesWideStoreLimit = 4095;
constexpr ULONG kNamesWideListLimit = 1023;
// Each message Report posts is cut to this many characters.
constexpr ULONG kNamesReportLimit = 127;

class VELMAR_API MvNames : public DataType {
 public:
  MvNames();
  MvNames(ULONG n, ULONG base);
  // share: this list holds the store itself; otherwise a copy. A wide store is always converted.
  MvNames(NStringChar* store, ULONG base, bool share);
  MvNames(MvNames& other);
  // Base 1: the texts of count one-dimensional stores (char or wide) one after the other.
  MvNames(ULONG count, NStringChar* first, ...);
  ~MvNames() override;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  ULONG GetArchiveSize() override;
  // Refuses (declared error, false, list and reader unchanged) a block that ends before its texts.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

  ULONG Size() const;
  ULONG GetBaseIndex() const { return base_; }
  // The entries stay where they are; only the index that addresses the first one changes.
  void SetBaseIndex(ULONG base) { base_ = base; }
  bool Resize(ULONG n);
  bool Set(ULONG i, const char* text);
  char* Ref(ULONG i);
  char* CharAt(UINT i, UINT j);
  ULONG NameLength(ULONG i) const;
  bool NameTruncate(ULONG i, ULONG n);
  bool Add(const char* text);
  bool Add(MvName* name);
  bool Append(MvNames& other, UINT n);
  bool Copy(MvNames& other, UINT n);
  MvNames& operator=(MvNames& other);
  // Packed texts: records of stride bytes, or NUL-terminated texts one after another (stride 0).
  bool Copy(const unsigned char* texts, UINT n, UINT stride);
  // Each text cut to width - 1 characters, a cut one ending in mark; refused for width < 2.
  bool CopyCharTruncated(MvNames& other, ULONG n, ULONG width, char mark);
  bool CopyRange(MvNames* src, ULONG from, ULONG to, ULONG n);
  bool Transfer(NStringChar* store, ULONG from, ULONG to, ULONG n);
  bool Find(const char* text, UINT& i, int exact);
  bool FindNext(const char* text, UINT& i, int exact);
  MvName* GenCopy(ULONG i);
  MvName* GenLinked(ULONG i, bool shared);
  bool Insert(MvName& name, UINT i);
  bool Insert(MvNames& other, UINT i);
  bool InsertAfter(MvNames& other, UINT i);
  bool InsertWithin(const char* text, ULONG i, ULONG at);
  void Delete(UINT i, UINT n);
  bool Slide(ULONG first, ULONG last, int shift);
  MvNames* Split(UINT i);
  bool Swap(ULONG i, ULONG j);
  void SortNames(SortType type);
  char* NextLowest(UINT* numbers);
  char* RefUnmaskedName(ULONG i, DataBitmap* mask);
  void SetSerialNames(const char* prefix, ULONG width, ULONG first);
  bool SetNumberRange(ULONG from, ULONG to, const char* prefix, const char* suffix);
  void AddTabTags();
  void RemoveTabTags();
  void TrimTrailingZeros();
  bool ContentsShared(MvNames* other) const { return other && store_ && store_ == other->store_; }
  NStringChar* SharedData() const { return store_; }
  // A text file of the original's CR LF lines; false when it cannot be written.
  bool WriteNamesToFile(const char* path, UINT max);
  void Report(const char* title, UINT max);

 private:
  friend class MvName;
  // Entries by store position; none of these grows the store except setAt.
  const char* textAt(ULONG position) const;
  bool setAt(ULONG position, const char* text);
  bool hasEntry(ULONG i) const { return i >= base_ && i - base_ < Size(); }
  void** slots() const;
  bool ensureStore();
  void adopt(NStringChar* store);
  bool insertTexts(const char* const* texts, ULONG count, ULONG position);
  bool appendStore(NString* store, ULONG limit);

  NStringChar* store_;
  ULONG tag_;
  ULONG base_;
};
