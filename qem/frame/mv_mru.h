#pragma once
// The recently opened files of the host's file menu, oldest first, each with the file type and
// format index it was opened with. The list lives in the active preference set ("MRU List") and
// is written back after every change.
#include "qem/qem_api.h"
#include "velmar/containers/list.h"

class TextString;

class QEM_API MRU_Item : public ListNode {
 public:
  // Holds a reference on name, released with the node.
  MRU_Item(TextString* name, ULONG type, ULONG format, List* owner);

  TextString* GetName() const { return static_cast<TextString*>(Content()); }
  ULONG GetType() const { return type_; }
  ULONG GetFormat() const { return format_; }

 private:
  ULONG type_;
  ULONG format_;
};

class QEM_API MvMRU : public List {
 public:
  // Reads the maximum and the stored list; with none stored, stores the empty list.
  MvMRU();
  ~MvMRU() override;

  // A listed file with the same name (byte for byte), type and format becomes the newest;
  // otherwise the oldest goes once the list is full, and the file is added as the newest.
  bool AddFileSelection(const char* name, ULONG type, ULONG format);
  // n counts from 1 at the oldest; name is a new copy with one reference for the caller.
  bool GetNthFile(ULONG n, TextString*& name, ULONG& type, ULONG& format);
  ULONG GetTotalEntries() const { return GetNodeCount(); }
  ULONG GetMaxEntries() const { return m_uMaxEntries; }
  // Neither trims the list nor writes the preference.
  void SetMaxEntries(ULONG max) { m_uMaxEntries = max; }

 private:
  MRU_Item* item(ListNode* node) const { return static_cast<MRU_Item*>(node); }
  void destroy(ListNode* node);
  void save();

  ULONG m_uMaxEntries = 0;
};
