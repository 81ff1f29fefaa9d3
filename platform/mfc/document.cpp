/*
 * Keeps both directions of two links in step: a view and its document, a document and its
 * template. Add and Remove change the holder's list and the member's back pointer together, and
 * destructors clear whichever side survives. Neither list owns what it holds.
 */
#include "platform/mfc/document.h"

#include <algorithm>

namespace {

template <typename T>
void erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CDocument::~CDocument() {
  // Back pointers are cleared directly because RemoveView would erase from m_views while this loop
  // walks it.
  for (CView* view : m_views) view->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::AddView(CView* view) {
  if (!view || view->m_pDocument == this) return;
  // The old document must let go first: its RemoveView does nothing once m_pDocument names another
  // document.
  if (view->m_pDocument) view->m_pDocument->RemoveView(view);
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  if (!view || view->m_pDocument != this) return;
  erase(m_views, view);
  view->m_pDocument = nullptr;
}

POSITION CDocument::GetFirstViewPosition() const { return afx::FirstPosition(m_views); }

// Positions are one-based indexes, so removing an earlier view during a walk makes it skip one.
CView* CDocument::GetNextView(POSITION& position) const { return afx::NextAt(m_views, position); }

CDocTemplate::~CDocTemplate() {
  for (CDocument* document : m_documents) document->m_pDocTemplate = nullptr;
}

void CDocTemplate::AddDocument(CDocument* document) {
  if (!document || document->m_pDocTemplate == this) return;
  if (document->m_pDocTemplate) document->m_pDocTemplate->RemoveDocument(document);
  m_documents.push_back(document);
  document->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* document) {
  if (!document || document->m_pDocTemplate != this) return;
  erase(m_documents, document);
  document->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const { return afx::FirstPosition(m_documents); }

CDocument* CDocTemplate::GetNextDoc(POSITION& position) const { return afx::NextAt(m_documents, position); }
