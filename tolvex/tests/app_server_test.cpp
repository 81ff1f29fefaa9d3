/*
 * Checks the access object as a client gets it, through CoCreateInstance and its interface alone.
 * Recording hosts on the test's stack note what is forwarded to them, and a later SetAppAccess
 * moves the traffic from one to the other. The counts returned by Release show when the object
 * goes.
 */
#include "interfaces/tolvex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"

namespace {

struct RecordingHost : AppAccess {
  void SetApplication(TApplication*) override {}
  void ShowStatusText(const char* text) override { shown.push_back(text); }
  void Broadcast(void*) override { ++broadcasts; }
  std::vector<std::string> shown;
  int broadcasts = 0;
};

// Answers CreateView with 7, which the default of 0 cannot be mistaken for, and keeps the
// arguments to show they arrive in order.
struct ViewHost : RecordingHost {
  INT CreateView(void* first, void* second) override {
    seen = {first, second};
    return 7;
  }
  std::vector<void*> seen;
};

IMvAppAccess* create() {
  IMvAppAccess* access = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_AppAccess, nullptr, CLSCTX_INPROC_SERVER, IID_IMvAppAccess,
                             reinterpret_cast<void**>(&access)),
            S_OK);
  return access;
}

TEST(AppAccessServer, ForwardsToTheHostItWasGiven) {
  IMvAppAccess* access = create();
  ASSERT_NE(access, nullptr);
  RecordingHost plain;
  EXPECT_EQ(access->SetAppAccess(&plain), S_OK);
  EXPECT_EQ(access->ShowStatusText("x=1.5"), S_OK);
  EXPECT_EQ(plain.shown, std::vector<std::string>{"x=1.5"});
  EXPECT_EQ(access->CreateView(&plain, nullptr), 0) << "the host's default";
  int block = 0;
  EXPECT_EQ(access->Broadcast(&block), S_OK);
  // The call succeeds, but the access object answers it alone and the host hears nothing.
  EXPECT_EQ(plain.broadcasts, 0);

  ViewHost views;
  EXPECT_EQ(access->SetAppAccess(&views), S_OK);  // replaces the first host
  int a = 0, b = 0;
  EXPECT_EQ(access->CreateView(&a, &b), 7);
  EXPECT_EQ(views.seen, (std::vector<void*>{&a, &b}));
  access->ShowStatusText("second");
  // Still one entry: after the change of host the text went to the second one only.
  EXPECT_EQ(plain.shown.size(), 1u);
  EXPECT_EQ(views.shown, std::vector<std::string>{"second"});
  EXPECT_EQ(access->Release(), 0u);
}

TEST(AppAccessServer, OffersOnlyItsOwnInterface) {
  IMvAppAccess* access = create();
  ASSERT_NE(access, nullptr);
  // Starts non-null, so the refusal can be seen to clear it.
  void* other = &other;
  EXPECT_EQ(access->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(access->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(access));
  // The query made a second reference; this leaves the one from creation.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(access->ShowStatusText("no host yet"), S_OK);
  EXPECT_EQ(access->Release(), 0u);
}

}  // namespace
