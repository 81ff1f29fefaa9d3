#include "platform/user/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/global_memory.h"

TEST(Clipboard, OwnsWhatIsPutOnItAndFreesItWhenEmptied) {
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(text), "hello", 6);
  GlobalUnlock(text);
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(SetClipboardData(CF_TEXT, text), text);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "hello");
  GlobalUnlock(text);

  HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 1);
  SetClipboardData(CF_TEXT, next);
  EXPECT_EQ(GlobalSize(text), 0u) << "replaced data is freed";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(next), 0u) << "emptying frees the text block";
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
}
