#pragma once
// The workspace's named selections: what the user has selected in plots and tables, kept in
// full-table coordinates under a name ("Sample", "Variable", a result's chosen factor count ...).
// Each selection's handle is its own identity, never reused within a run.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ordered_set.h"

class DataType;
class MvSelection;

constexpr char kSampleSelection[] = "Sample";
constexpr char kVariableSelection[] = "Variable";

class QEM_API SelectionSetManager : public OrderedSet {
 public:
  SelectionSetManager() = default;
  ~SelectionSetManager() override = default;

  // Null when the selection cannot be made or the name is taken.
  MvSelection* CreateSelection(const char* name, DataType* data);
  // Replaces the data of the selection of that name, or creates it.
  MvSelection* SetSelection(const char* name, DataType* data);
  DataType* GetSelection(const char* name) const;
  // A count of 0 stores nothing.
  void SetBestI(const char* name, ULONG n);
  // The stored count, 0 when the name holds anything but a count.
  ULONG GetBestI(const char* name) const;

  MvSelection* Get(INT handle) const;
  MvSelection* Get(MvSelection* selection) const;
  // The selection when it is still alive after leaving the set, else null.
  MvSelection* RemoveSelection(INT handle) { return RemoveSelection(Get(handle)); }
  MvSelection* RemoveSelection(MvSelection* selection);
  MvSelection* Begin(bool push = false);
  MvSelection* Next();
  MvSelection* Current() const;
  MvSelection* SetCurrent(INT handle) { return SetCurrent(Get(handle)); }
  MvSelection* SetCurrent(MvSelection* selection);
  MvSelection* Find(const char* name) const;
  // The current selection's handle, -1 for none.
  INT GetHandle() const;
};
