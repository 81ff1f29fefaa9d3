/*
 * Checks that error details belong to the thread that set them and can be fetched once. The counts
 * returned by AddRef and Release show who still holds an object: setting adds a reference for the
 * thread, fetching hands that reference to the caller, and replacing drops it.
 */
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The text comes back as a BSTR owned by the caller, so it is freed once converted.
std::string description(IErrorInfo* info) {
  BSTR text = nullptr;
  EXPECT_EQ(info->GetDescription(&text), S_OK);
  std::string out = platform::BstrToUtf8(text);
  SysFreeString(text);
  return out;
}

TEST(ErrorInfo, IsTakenOnceFromTheThreadThatLeftIt) {
  constexpr IID kIid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  ASSERT_EQ(platform::SetErrorDescription(kIid, "Zu wenig Spalten \xE2\x80\x93 3 < 4"), S_OK);
  // Joined before this thread fetches, so the details are still set while the other one looks.
  std::thread([] {
    IErrorInfo* other = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);  // another thread sees none
    EXPECT_EQ(other, nullptr);
  }).join();
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(description(info), "Zu wenig Spalten \xE2\x80\x93 3 < 4");
  GUID iid{};
  EXPECT_EQ(info->GetGUID(&iid), S_OK);
  EXPECT_EQ(iid, kIid);
  EXPECT_EQ(info->Release(), 0u);  // the thread gave up its reference with the object
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
}

TEST(ErrorInfo, SettingAnotherOrNoneReleasesTheOld) {
  ICreateErrorInfo* made = nullptr;
  ASSERT_EQ(CreateErrorInfo(&made), S_OK);
  made->SetDescription(u"first");
  IErrorInfo* first = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&first)), S_OK);
  // Leaves first with the only reference: created 1, queried 2, released 1.
  made->Release();
  SetErrorInfo(0, first);
  EXPECT_EQ(first->AddRef(), 3u);  // caller, thread and this probe
  first->Release();
  platform::SetErrorDescription(IID_IUnknown, "second");
  EXPECT_EQ(first->Release(), 0u);  // the thread let go of it
  IErrorInfo* second = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &second), S_OK);
  EXPECT_EQ(description(second), "second");
  SetErrorInfo(0, second);
  SetErrorInfo(0, nullptr);
  // Fetched 1, set again 2, cleared 1, so this Release ends at 0.
  EXPECT_EQ(second->Release(), 0u);
  BSTR none = reinterpret_cast<BSTR>(1);
  ASSERT_EQ(CreateErrorInfo(&made), S_OK);
  IErrorInfo* empty = nullptr;
  made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&empty));
  EXPECT_EQ(empty->GetSource(&none), S_OK);
  EXPECT_EQ(none, nullptr);
  empty->Release();
  // Both interfaces share one count, so made still holds the object after empty is released.
  EXPECT_EQ(made->Release(), 0u);
}

}  // namespace
