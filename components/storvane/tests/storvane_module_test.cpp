// The component as callers reach it: created by class id from the build's registry file.
#include "interfaces/storvane.h"
#include "velmar/com/com_access.h"

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/com/error_info.h"
#include "velmar/errors/error_manager.h"

namespace {

// Both interface ids must lead to the same object, which is shown by a node made through one
// pointer and found through the other, and by one shared reference count.
TEST(StorvaneModule, GetSvInterfaceCreatesOneStoreFromTheRegistry) {
  ULONG errors = err_StartErrorHandling();
  auto* main = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  ASSERT_NE(main, nullptr);
  auto* views = static_cast<IShareData*>(GetSvInterface(IID_IShareDataViews));
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(err_IsError(), nullptr);

  STOR_VANE_ID root = 0, found = 0;
  ASSERT_EQ(main->CreateNode(0, 3, &root), S_OK);
  ASSERT_EQ(main->SetNodeType(root, 25), S_OK);
  EXPECT_EQ(views->FindChildByType(25, 0, &found), S_OK);  // one object behind both
  EXPECT_EQ(found, root);
  void* none = nullptr;
  EXPECT_EQ(main->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);

  // Three references exist at this point: main's, views' and the one the process keeps. The
  // releases therefore answer 2, 1 and 0, and only the last one ends the store.
  EXPECT_EQ(views->Release(), 2u);  // main's and the process's
  EXPECT_EQ(ReleaseSvInterface(), 1u);
  EXPECT_EQ(main->Release(), 0u);
  err_HaltErrorHandling(errors);
}

TEST(StorvaneModule, TheClassObjectMakesSeparateStores) {
  IShareData* a = nullptr;
  IShareData* b = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_Storvane, nullptr, CLSCTX_INPROC_SERVER, IID_IShareData,
                             reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_Storvane, nullptr, CLSCTX_INPROC_SERVER, IID_IShareData,
                             reinterpret_cast<void**>(&b)), S_OK);
  STOR_VANE_ID root = 0, first = 0;
  ASSERT_EQ(a->CreateNode(0, 0, &root), S_OK);
  // Parent 0 stands for the top level; an empty store answers S_OK with id 0, not an error.
  EXPECT_EQ(b->FirstChild(0, &first), S_OK);
  EXPECT_EQ(first, 0u);
  // An id handed out by one store means nothing in another.
  EXPECT_EQ(b->DeleteNode(root), SV_E_NO_NODE);
  a->Release();
  b->Release();
}

}  // namespace
