#pragma once
// The queue of the run and prediction commands: each element is one run (an algorithm by name,
// an exclusion subset, its options and transform options) or one prediction (a model, an
// exclusion subset and prediction options). Elements hold a reference on every object given.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/options.h"
#include "velmar/data/ref_class.h"

class MvModel;

class QEM_API RunElem : public RefClass {
 public:
  // A run; a null name becomes an empty one.
  RunElem(const char* algorithm, ULONG xclHandle, Options* options, Options* xfmOptions);
  // A prediction: no name and no transform options.
  RunElem(MvModel* model, ULONG xclHandle, Options* options);
  ~RunElem() override;
  RunElem(const RunElem&) = delete;
  RunElem& operator=(const RunElem& other);

  const char* GetAlg() const { return m_pAlg; }
  ULONG GetXcl() const { return m_uXcl; }
  Options* GetOpts() const { return m_pOpts; }
  Options* GetXfmOpts() const { return m_pXfmOpts; }
  MvModel* GetModel() const { return m_pModel; }

 private:
  char* m_pAlg;
  ULONG m_uXcl;
  Options* m_pOpts;
  Options* m_pXfmOpts;
  MvModel* m_pModel;
};

class QEM_API RunElemBuffer : public Buffer<RunElem*> {
 public:
  RunElemBuffer() = default;
  // An empty list numbered from base that grows in steps of step.
  RunElemBuffer(INT base, UINT step);
  RunElemBuffer(const RunElemBuffer& other);
  ~RunElemBuffer() override;
  RunElemBuffer& operator=(const RunElemBuffer& other);

  // Releases every element and empties its slot; the count stays.
  void Clear();
  // False when the list cannot grow; the element is then not held.
  bool Add(RunElem* element);
  // index counts from the base index.
  bool Remove(INT index);
};
