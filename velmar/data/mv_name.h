#pragma once
// One name: an entry of a names list, either of a private one-entry list the name owns or of a
// list held elsewhere. Archived as u32 text size (with its terminator), u32 base index of the
// list, u32 reserved 0, then the text.
#include "platform/kernel/types.h"
#include "shared/n_string.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

class MvNames;

constexpr ULONG kNameArchiveHeaderBytes = 12;
// An archive block whose text does not fit or is not terminated: text size, bytes left.
constexpr ULONG kNameErrBlock = 20805;

class VELMAR_API MvName : public DataType {
 public:
  MvName();
  MvName(const char* text, unsigned unused);
  explicit MvName(MvName* other);
  MvName(NStringChar* store, ULONG position, ULONG base);
  // shared: the name takes no reference on the list, which must outlive it.
  MvName(MvNames* list, ULONG position, bool shared);
  // The packed-tree form: an empty name restored from its block.
  MvName(const unsigned char* typeField, BoundedReader& block);
  ~MvName() override;
  MvName(const MvName&) = delete;
  MvName& operator=(const MvName&) = delete;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  ULONG GetArchiveSize() override;
  // Refuses (declared error, false, name and reader unchanged) a text that does not fit the block.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

  void Init(MvNames* list, ULONG position);
  const char* Text() const;
  bool Set(const char* text);
  bool Set(const char* text, ULONG length);
  ULONG Length() const;
  ULONG SizeOf() const;
  bool Append(char c);
  bool Append(const char* text);
  bool Append(int number);
  bool isEqual(MvName* other) const;
  bool isEqual(MvName& other) const { return isEqual(&other); }
  NStringChar* SharedData(ULONG& position) const;
  void MakeSerialName(ULONG n);

  MvNames* List() const { return list_; }
  ULONG Position() const { return position_; }
  bool Owned() const { return owned_ != 0; }

 private:
  void release();
  void bindPrivate(ULONG base);

  BYTE owned_;
  MvNames* list_;
  ULONG position_;
};
