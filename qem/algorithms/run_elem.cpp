/*
 * Implements the reference-counted run elements and the list that queues them. Held and Drop carry
 * the ownership: Held takes a reference on what is stored, Drop gives it back and nulls the field,
 * and both accept null. The list keeps bare pointers in its Buffer slots, so its own methods take
 * one reference for each filled slot and return it on removal, clearing or destruction.
 */
#include "qem/algorithms/run_elem.h"

#include "qem/models/mv_model.h"
#include "velmar/containers/string_utils.h"

namespace {

template <class T>
T* Held(T* object) {
  if (object) object->AddRef();
  return object;
}

template <class T>
void Drop(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

RunElem::RunElem(const char* algorithm, ULONG xclHandle, Options* options, Options* xfmOptions)
    : m_pAlg(DupString(algorithm ? algorithm : "")),
      m_uXcl(xclHandle),
      m_pOpts(Held(options)),
      m_pXfmOpts(Held(xfmOptions)),
      m_pModel(nullptr) {}

RunElem::RunElem(MvModel* model, ULONG xclHandle, Options* options)
    : m_pAlg(nullptr), m_uXcl(xclHandle), m_pOpts(Held(options)), m_pXfmOpts(nullptr), m_pModel(Held(model)) {}

RunElem::~RunElem() {
  delete[] m_pAlg;
  Drop(m_pOpts);
  Drop(m_pXfmOpts);
  Drop(m_pModel);
}

// References on the other's objects are taken before the own ones go, so assigning an element
// to itself, or one sharing its objects, never destroys them.
RunElem& RunElem::operator=(const RunElem& other) {
  if (this == &other) return *this;
  delete[] m_pAlg;
  m_pAlg = other.m_pAlg ? DupString(other.m_pAlg) : nullptr;
  Options* opts = Held(other.m_pOpts);
  Options* xfm = Held(other.m_pXfmOpts);
  MvModel* model = Held(other.m_pModel);
  Drop(m_pOpts);
  Drop(m_pXfmOpts);
  Drop(m_pModel);
  m_uXcl = other.m_uXcl;
  m_pOpts = opts;
  m_pXfmOpts = xfm;
  m_pModel = model;
  return *this;
}

RunElemBuffer::RunElemBuffer(INT base, UINT step) : Buffer<RunElem*>() {
  baseIndex_ = base;
  growthStep_ = step;
}

RunElemBuffer::RunElemBuffer(const RunElemBuffer& other) : Buffer<RunElem*>() {
  // Assignment does not copy the base index or growth step, so they are set here first.
  baseIndex_ = other.baseIndex_;
  growthStep_ = other.growthStep_;
  *this = other;
}

RunElemBuffer::~RunElemBuffer() { Clear(); }

void RunElemBuffer::Clear() {
  if (!items_) return;
  for (ULONG k = 0; k < count_; ++k) Drop(items_[k]);
}

bool RunElemBuffer::Add(RunElem* element) {
  if (!Resize(count_ + 1)) return false;
  items_[count_ - 1] = Held(element);
  return true;
}

bool RunElemBuffer::Remove(INT index) {
  // With base 1, index 3 is slot 2. The 64-bit subtraction cannot wrap, so an index below the base
  // stays negative and is refused.
  int64_t slot = int64_t(index) - baseIndex_;
  if (slot < 0 || slot >= count_ || !items_) return false;
  Drop(items_[slot]);
  for (ULONG k = static_cast<ULONG>(slot); k + 1 < count_; ++k) items_[k] = items_[k + 1];
  // After the shift the last pointer also sits one slot lower, so this copy is nulled without a
  // release.
  items_[count_ - 1] = nullptr;
  return Resize(count_ - 1);
}

RunElemBuffer& RunElemBuffer::operator=(const RunElemBuffer& other) {
  if (this == &other) return *this;
  // References are taken before Clear so that elements held by both lists survive. If Resize fails
  // they are given back, but this list's slots are already emptied.
  for (ULONG k = 0; other.items_ && k < other.count_; ++k) Held(other.items_[k]);
  Clear();
  if (!Resize(other.count_)) {
    for (ULONG k = 0; other.items_ && k < other.count_; ++k)
      if (other.items_[k]) other.items_[k]->Release();
    return *this;
  }
  for (ULONG k = 0; k < count_; ++k) items_[k] = other.items_ ? other.items_[k] : nullptr;
  return *this;
}
