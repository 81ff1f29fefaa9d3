/*
 * Exercises CCmdTarget through probe objects whose interfaces live in nested parts. The interface
 * maps lead a query from an identifier to a part, and the part reaches its outer object through
 * METHOD_PROLOGUE. All parts share the outer object's single reference count, and the probes only
 * count their final release, so they can live on the stack and be inspected after it.
 */
#include "platform/mfc/cmd_target.h"

#include <gtest/gtest.h>

namespace {

// {6D1F0A01-0000-4000-8000-000000000001}, {...02}: two interfaces of the probes below.
constexpr IID IID_IFirst = {0x6D1F0A01, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr IID IID_ISecond = {0x6D1F0A01, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

struct IProbe : IUnknown {
  virtual CCmdTarget* Outer() = 0;
  virtual AFX_MODULE_STATE* StateInside() = 0;

 protected:
  // Protected and not virtual, so nobody can delete an object through the interface; its life ends
  // through Release.
  ~IProbe() = default;
};

class Probe : public CCmdTarget {
 public:
  explicit Probe(int* finalReleases) : finalReleases_(finalReleases) {}

 protected:
  // Counts instead of deleting, so a test can see a release past the last.
  void OnFinalRelease() override { ++*finalReleases_; }

  BEGIN_INTERFACE_PART(First, IProbe)
  CCmdTarget* Outer() override {
    METHOD_PROLOGUE(Probe, First);
    return pThis;
  }
  AFX_MODULE_STATE* StateInside() override {
    // The prologue also makes the object's module state current until the method returns, which is
    // what the call below reads.
    METHOD_PROLOGUE(Probe, First);
    return AfxGetModuleState();
  }
  END_INTERFACE_PART(First)

  DECLARE_INTERFACE_MAP()

 private:
  int* finalReleases_;
};

BEGIN_INTERFACE_MAP(Probe, CCmdTarget)
INTERFACE_PART(Probe, IID_IFirst, First)
END_INTERFACE_MAP()

// A derived class adds a part; the base's part is still found.
class WiderProbe : public Probe {
 public:
  using Probe::Probe;

 protected:
  BEGIN_INTERFACE_PART(Second, IProbe)
  CCmdTarget* Outer() override {
    METHOD_PROLOGUE(WiderProbe, Second);
    return pThis;
  }
  AFX_MODULE_STATE* StateInside() override { return AfxGetModuleState(); }
  END_INTERFACE_PART(Second)

  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(WiderProbe, Probe)
INTERFACE_PART(WiderProbe, IID_ISecond, Second)
END_INTERFACE_MAP()

TEST(CCmdTarget, CountsFromOneAndFinishesOnceAtTheLastRelease) {
  int finals = 0;
  // A new object already holds one reference, so the first AddRef answers 2.
  Probe probe(&finals);
  EXPECT_EQ(probe.ExternalAddRef(), 2u);
  EXPECT_EQ(probe.ExternalRelease(), 1u);
  EXPECT_EQ(finals, 0);
  EXPECT_EQ(probe.InternalRelease(), 0u);
  EXPECT_EQ(finals, 1);
  EXPECT_EQ(probe.ExternalRelease(), 0u) << "a release past the last changes nothing";
  EXPECT_EQ(finals, 1);
}

TEST(CCmdTarget, AnswersItsPartsWhichReachTheOuterObject) {
  int finals = 0;
  WiderProbe probe(&finals);
  void* first = nullptr;
  void* second = nullptr;
  void* unknown = nullptr;
  ASSERT_EQ(probe.ExternalQueryInterface(&IID_IFirst, &first), S_OK);
  ASSERT_EQ(probe.ExternalQueryInterface(&IID_ISecond, &second), S_OK);
  ASSERT_EQ(probe.ExternalQueryInterface(&IID_IUnknown, &unknown), S_OK);
  EXPECT_NE(first, second);
  EXPECT_EQ(unknown, second) << "IUnknown is the most derived class's first part";
  for (void* part : {first, second}) EXPECT_EQ(static_cast<IProbe*>(part)->Outer(), &probe);

  auto* p = static_cast<IProbe*>(first);
  void* again = nullptr;
  ASSERT_EQ(p->QueryInterface(IID_ISecond, &again), S_OK) << "a part queries through the outer object";
  EXPECT_EQ(again, second);
  // Starts non-null so that the check below proves a failed query clears it.
  void* none = &none;
  EXPECT_EQ(p->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // The object starts at 1, the three queries above make 4, the query through the part makes 5 and
  // this call 6. The refused query added nothing.
  EXPECT_EQ(p->AddRef(), 6u) << "one count for the object and all its parts";
  for (int i = 0; i < 5; ++i) p->Release();
  EXPECT_EQ(finals, 0);
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(finals, 1);
}

TEST(CCmdTarget, APartRunsInItsObjectsModuleState) {
  AFX_MODULE_STATE library;
  int finals = 0;
  IProbe* part = nullptr;
  Probe* probe = nullptr;
  {
    AFX_MANAGE_STATE(&library);
    probe = new Probe(&finals);  // made in the library's state
  }
  // The object remembers the state that was current when it was made, although the guard has ended
  // by now.
  ASSERT_EQ(probe->GetModuleState(), &library);
  ASSERT_EQ(probe->ExternalQueryInterface(&IID_IFirst, reinterpret_cast<void**>(&part)), S_OK);
  AFX_MODULE_STATE* outside = AfxGetModuleState();
  EXPECT_EQ(part->StateInside(), &library);
  EXPECT_EQ(AfxGetModuleState(), outside);
  // The query raised the count to 2, so this release leaves 1 and the InternalRelease after it is
  // the final one.
  part->Release();
  probe->InternalRelease();
  EXPECT_EQ(finals, 1);
  // OnFinalRelease only counts here, so the heap object is deleted by hand.
  delete probe;
}

}  // namespace
