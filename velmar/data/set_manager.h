#pragma once
// The table under every manager of the workspace (data sets, exclusion subsets, selections,
// charts, models, views): counted, optionally named elements addressed by small handles, which are
// table positions handed out from the top, with a current position and a stack of saved positions
// for nested walks. A free slot holds the handle of the next free slot (-1 ends the chain).
#include "platform/kernel/types.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/ref_class.h"
#include "velmar/velmar_api.h"

class DataBitmap;
class MvNames;

class VELMAR_API Element : public RefClass {
 public:
  Element() : name_(nullptr), handle_(-1) {}
  Element(const char* name, UINT handle);
  ~Element() override;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  virtual const char* GetName() { return name_; }
  // Null clears the name; an equal text leaves it as it is.
  virtual void SetName(const char* name);

  // Null and empty names match each other.
  bool AreYou(const char* name) const;
  INT GetHandle() const { return handle_; }
  void SetHandle(INT handle) { handle_ = handle; }

 private:
  char* name_;
  INT handle_;
};

class VELMAR_API SetManager : public Buffer<Element*> {
 public:
  SetManager(UINT size, UINT growth);
  ~SetManager() override;
  SetManager(const SetManager&) = delete;
  SetManager& operator=(const SetManager&) = delete;

  // The handle given to element, which this table holds a reference on; -1 when the table cannot
  // grow.
  INT Add(Element* element, const char* name = nullptr);
  INT Create(const char* name = nullptr);

  Element* Get(INT h) const { return IsValid(h) ? items_[h] : nullptr; }
  Element*& operator[](INT h) { return items_[h]; }
  bool IsValid(INT h) const;

  // Each answers the element when it is still alive after the release, else null (also for a
  // handle that is not in use).
  Element* Remove(INT h);
  Element* Remove() { return Remove(current_); }
  Element* RemoveElem(INT h);
  bool RemoveHandle(INT h);
  bool InvalidateElem(INT h) { return RemoveHandle(h); }
  // Slots emptied here are not handed out again: the next Add grows the table.
  void Reset();

  // Begin(true) saves the current handle; each such Begin is matched by one End.
  Element* Begin(bool push = false);
  Element* Next();
  Element* Skip(UINT n);
  void End();
  Element* Current() const { return Get(current_); }
  void Push(INT h);
  INT Pop();
  Element* SetCurrent(INT h);
  INT GetHandle() const { return current_; }

  Element* Find(const char* name);
  ULONG GetCount() const { return numElements_; }
  // A new list (base 0) of the elements' names in walk order, with one reference for the caller.
  virtual MvNames* EnumElements();
  // The reference-count report, handed line by line to the probe; answers the table size.
  UINT ReportRefCounts(const char* title);

  // Slots hold pointers, which never come from outside: refused with a declared error.
  bool Restore(BoundedReader& in) override;
  using Buffer<Element*>::Restore;

 private:
  INT NextValid(INT from) const;
  void Unlink(INT h);
  void Free(INT h);
  // Appends slots from .. to - 1 to the free list, the highest first.
  void FreeSlots(UINT from, UINT to);
  void NewStack();
  void ReleaseAll();

  ULONG numElements_;
  INT current_;
  Buffer<ULONG>* stack_;
  UINT stackDepth_;
  INT freeHead_;
  DataBitmap* valid_;
};
