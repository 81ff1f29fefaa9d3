#pragma once
// Documents, their views and the templates that hold them: what an application walks to find its
// current document and view. A view belongs to one document and a document to one template; each
// leaves its holder when it goes.
#include <vector>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/mfc_api.h"
#include "platform/mfc/wnd.h"

// A place in a list; null after the last.
typedef void* POSITION;

class CDocTemplate;
class CDocument;

class MFC_API CView : public CWnd {
 public:
  CView() = default;
  ~CView() override;
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;
  CDocument* GetDocument() const { return m_pDocument; }

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};

class MFC_API CDocument : public CCmdTarget {
 public:
  CDocument() = default;
  ~CDocument() override;
  // The view joins this document (leaving any other).
  void AddView(CView* view);
  void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& position) const;
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

 private:
  friend class CDocTemplate;
  std::vector<CView*> m_views;
  CDocTemplate* m_pDocTemplate = nullptr;
};

class MFC_API CDocTemplate : public CCmdTarget {
 public:
  CDocTemplate() = default;
  // Its documents stay, without a template.
  ~CDocTemplate() override;
  void AddDocument(CDocument* document);
  void RemoveDocument(CDocument* document);
  POSITION GetFirstDocPosition() const;
  CDocument* GetNextDoc(POSITION& position) const;

 private:
  std::vector<CDocument*> m_documents;
};

namespace afx {
// The position of list index i (null past the end), and the element there, stepping on.
template <typename T>
POSITION FirstPosition(const std::vector<T*>& list) {
  return list.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}
template <typename T>
T* NextAt(const std::vector<T*>& list, POSITION& position) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(position);
  if (at == 0 || at > list.size()) {
    position = nullptr;
    return nullptr;
  }
  position = at < list.size() ? reinterpret_cast<POSITION>(at + 1) : nullptr;
  return list[at - 1];
}
}  // namespace afx
