/*
 * Checks how templates, documents and views are linked, and what the application object hands out.
 * The lists are walked with a POSITION that each GetNext call moves on and that becomes null after
 * the last element. The links must also be undone when a view or a document is deleted, whichever
 * side goes first.
 */
#include "platform/mfc/document.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/printer.h"
#include "platform/kernel/global_memory.h"
#include "platform/mfc/ole_init.h"
#include "platform/mfc/win_app.h"

namespace {

std::vector<CView*> viewsOf(const CDocument& d) {
  std::vector<CView*> all;
  // GetNextView takes the position by reference and advances it, so the loop needs no step of its
  // own.
  for (POSITION at = d.GetFirstViewPosition(); at;) all.push_back(d.GetNextView(at));
  return all;
}

TEST(Document, ViewsAndDocumentsBelongToOneHolderAndLeaveItWhenTheyGo) {
  CDocTemplate docs;
  // On the heap so that the test can delete it while its template and a view are still alive.
  auto* first = new CDocument;
  CDocument second;
  docs.AddDocument(first);
  docs.AddDocument(&second);
  POSITION at = docs.GetFirstDocPosition();
  EXPECT_EQ(docs.GetNextDoc(at), first);
  EXPECT_EQ(docs.GetNextDoc(at), &second);
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(docs.GetNextDoc(at), nullptr) << "past the end";

  CView a;
  auto* b = new CView;
  first->AddView(&a);
  first->AddView(b);
  EXPECT_EQ(viewsOf(*first), (std::vector<CView*>{&a, b}));
  // Adding the view to the second document also takes it out of the first one's list.
  second.AddView(b);
  EXPECT_EQ(viewsOf(*first), (std::vector<CView*>{&a})) << "a view moves, it is not shared";
  EXPECT_EQ(b->GetDocument(), &second);
  delete b;
  EXPECT_TRUE(viewsOf(second).empty());
  // Deleting the document both clears the view's link to it and takes it out of the template's
  // list.
  delete first;
  EXPECT_EQ(a.GetDocument(), nullptr);
  at = docs.GetFirstDocPosition();
  EXPECT_EQ(docs.GetNextDoc(at), &second);
  EXPECT_EQ(at, nullptr);
}

TEST(WinApp, KeepsItsTemplatesAndThePrinterDefaults) {
  CWinApp app;
  EXPECT_EQ(app.GetFirstDocTemplatePosition(), nullptr);
  auto* t1 = new CDocTemplate;
  auto* t2 = new CDocTemplate;
  app.AddDocTemplate(t1);
  app.AddDocTemplate(t2);
  POSITION at = app.GetFirstDocTemplatePosition();
  EXPECT_EQ(app.GetNextDocTemplate(at), t1);
  EXPECT_EQ(app.GetNextDocTemplate(at), t2);
  EXPECT_EQ(at, nullptr);

  PRINTDLG dialog{};
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&dialog));
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog.hDevNames));
  ASSERT_NE(names, nullptr);
  // The offsets in DEVNAMES count from the start of the block, so the pointer is viewed as
  // characters before adding them.
  EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wDeviceOffset, kPagePrinterName);
  EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wOutputOffset, "");
  EXPECT_EQ(names->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(dialog.hDevNames);
  const auto* mode = static_cast<const DEVMODE*>(GlobalLock(dialog.hDevMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->dmDeviceName, kPagePrinterName);
  GlobalUnlock(dialog.hDevMode);
  PRINTDLG again{};
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&again));
  EXPECT_EQ(again.hDevMode, dialog.hDevMode) << "made once and kept";
}

// A second call must succeed as well, so callers need not know whether another one came first.
TEST(OleInit, PreparesTheRuntimeOnEveryCall) {
  EXPECT_TRUE(AfxOleInit());
  EXPECT_TRUE(AfxOleInit());
}

}  // namespace
