#pragma once
// A named node of the workspace's object tree wrapping one data object, or an expression whose
// data the algorithm that made the result computes on request. A node knows its parent and its
// children; the data-set manager holds the nodes.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/data_type.h"
#include "velmar/data/set_manager.h"

class Expression;

class QEM_API Datum : public Element {
 public:
  Datum(DataType* data, const char* name, bool savable = true);
  ~Datum() override;
  Datum(const Datum&) = delete;
  Datum& operator=(const Datum&) = delete;
  // The node of a live handle, null for any other.
  static Datum* FromHandle(ULONG handle);

  void Init(const char* name);
  // A new child wrapping the data, registered with the data-set manager; an unsavable one is left
  // out of the project file.
  Datum* Add(DataType* data, const char* name, bool savable = true);
  // The registered node of the handle as the last child, renamed when a name is given.
  Datum* Add(ULONG handle, const char* name);
  bool Remove(Datum* child);
  void FreeChildren();
  // No name: the data (evaluated when it is not kept). A name: the data of the first node of that
  // name depth-first from this one.
  DataType* Get(const char* name = nullptr);
  Datum* GetDatum(const char* name);
  void SetExpression(Expression* expression);
  Expression* GetExpression() const { return expression_; }
  DataType* Evaluate();
  void Invalidate();
  bool CanValidate();

  ULONG GetHandle() const { return handle_; }
  Datum* GetParent() const { return parent_; }
  void SetParent(Datum* parent) { parent_ = parent; }
  bool IsTerminal() const { return children_.empty(); }
  bool GetOpenMark() const { return openMark_ != 0; }
  void SetOpenMark(bool open) { openMark_ = open ? 1 : 0; }
  bool IsSavable() const { return savable_ != 0; }
  bool KeepsData() const { return keepData_ != 0; }
  void SetKeepData(bool keep) { keepData_ = keep ? 1 : 0; }
  VarType GetDataType() const { return dataType_; }
  DataType* GetData() const { return data_; }
  ULONG NumChildren() const { return static_cast<ULONG>(children_.size()); }
  Datum* Child(ULONG i) const { return i < children_.size() ? children_[i] : nullptr; }

  // Buffers of nodes (base 0) the caller destroys; a given buffer is appended to.
  Buffer<Datum*>* EnumType(VarType type, Buffer<Datum*>* into = nullptr);
  Buffer<Datum*>* EnumSubType(VarType type, Buffer<Datum*>* into = nullptr);
  Buffer<Datum*>* EnumSubAll();
  void ReleaseEnum(Buffer<Datum*>*) {}

 private:
  void setData(DataType* data);
  void appendChild(Datum* child);
  static void append(Buffer<Datum*>& buffer, Datum* node);

  Datum* parent_;
  Expression* expression_;
  DataType* data_;
  std::vector<Datum*> children_;
  BYTE savable_;
  BYTE openMark_;
  BYTE keepData_;
  VarType dataType_;
  ULONG handle_;
  // An evaluated result that is not kept stays alive here until the next evaluation, so what a
  // caller was handed does not depend on how many other objects pass the garbage bin.
  DataType* lastResult_;
};
