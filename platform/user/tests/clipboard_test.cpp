/*
 * Exercises the clipboard in the order a client uses it: open, empty, put data, close. Once a put
 * succeeds, the handle belongs to the clipboard, which frees it when it is replaced or emptied, so
 * the tests free only what was refused. Ownership of the clipboard itself passes to the window
 * that empties it. Clipboard state outlives a single test, so the tests close what they open, and
 * the last one also resets the failure switches.
 */
#include "platform/user/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/metafile.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/last_error.h"
#include "platform/user/window.h"

TEST(Clipboard, OwnsWhatIsPutOnItAndFreesItWhenEmptied) {
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(text), "hello", 6);
  GlobalUnlock(text);
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(SetClipboardData(CF_TEXT, text), text);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // The lock taken through the returned handle is undone through text, because both name the same
  // block.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "hello");
  GlobalUnlock(text);

  HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 1);
  // The test never frees next: a successful put hands it over.
  SetClipboardData(CF_TEXT, next);
  // A size of zero is how a freed handle shows, since a live block would report the bytes it was
  // given.
  EXPECT_EQ(GlobalSize(text), 0u) << "replaced data is freed";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(next), 0u) << "emptying frees the text block";
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
}

namespace {

// Window procedures take no test argument, so they report through this shared list, which the test
// clears before use.
std::vector<HWND>* destroyClipboardSeen = new std::vector<HWND>;

LRESULT clipboardWatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROYCLIPBOARD) destroyClipboardSeen->push_back(hwnd);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Makes a movable block with the text and its terminating zero. The caller must free it unless a
// put succeeds.
HGLOBAL block(const char* text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
  std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
  GlobalUnlock(h);
  return h;
}

std::vector<UINT> heldFormats() {
  std::vector<UINT> out;
  // Each format is passed back to get the next one, and zero ends the walk. Zero also means
  // failure, so an empty result alone doesn't tell an empty clipboard from a closed one.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
  return out;
}

TEST(Clipboard, TheWindowThatEmptiesItOwnsItAndTheOwnerBeforeIsTold) {
  WNDCLASS wc{0, clipboardWatcher, 0, 0, 0, "ClipboardWatcher"};
  RegisterClass(&wc);
  HWND a = CreateWindowEx(0, "ClipboardWatcher", "a", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  HWND b = CreateWindowEx(0, "ClipboardWatcher", "b", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  destroyClipboardSeen->clear();

  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_FALSE(OpenClipboard(b)) << "a has it open";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), a);
  SetClipboardData(CF_DSPTEXT, block("Copy 2R x 3C"));
  SetClipboardData(CF_TEXT, block("a\tb\tc"));
  EXPECT_EQ(heldFormats(), (std::vector<UINT>{CF_DSPTEXT, CF_TEXT})) << "in the order they were put";
  // Both the end of the list and a closed clipboard give zero. Only the last error separates them:
  // success here, not open below.
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseClipboard();
  EXPECT_EQ(EnumClipboardFormats(0), 0u) << "closed";
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

  ASSERT_TRUE(OpenClipboard(b));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), b);
  // Only the previous owner hears of the emptying, so b, the window doing it, is not in the list.
  EXPECT_EQ(*destroyClipboardSeen, (std::vector<HWND>{a}));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(heldFormats().empty());
  CloseClipboard();
  DestroyWindow(b);
  EXPECT_EQ(GetClipboardOwner(), 0u) << "the owner is gone";
  DestroyWindow(a);
}

}  // namespace

TEST(Clipboard, HoldsAnEnhancedMetafileAndDeletesItWhenEmptied) {
  HDC mdc = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  Rectangle(mdc, 0, 0, 10, 10);
  HENHMETAFILE emf = CloseEnhMetaFile(mdc);
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(SetClipboardData(CF_ENHMETAFILE, emf), emf);
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), emf);
  // With no buffer the call returns the size needed, which is above zero as long as the handle is
  // live.
  EXPECT_GT(GetEnhMetaFileBits(emf, 0, nullptr), 0u);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), 0u) << "emptying deletes the metafile";
  CloseClipboard();
}

// A picture block whose metafile the clipboard copies: the giver's handle can go at once, and
// emptying deletes the copy with the block. A block that names no plain metafile is refused.
TEST(Clipboard, HoldsAPictureWithItsOwnCopyOfThePlainMetafile) {
  HDC mdc = CreateMetaFileA(nullptr);
  Rectangle(mdc, 0, 0, 10, 10);
  HMETAFILE wmf = CloseMetaFile(mdc);
  // Fills the picture only when it fits. The 8-byte block used below is too short for the
  // structure and stays all zero.
  auto block = [](HMETAFILE named, SIZE_T size) {
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
    auto* p = static_cast<METAFILEPICT*>(GlobalLock(b));
    if (size >= sizeof(METAFILEPICT)) *p = METAFILEPICT{1, 3528, 2643, named};
    GlobalUnlock(b);
    return b;
  };
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL picture = block(wmf, sizeof(METAFILEPICT));
  ASSERT_EQ(SetClipboardData(CF_METAFILEPICT, picture), picture);
  // Deleting the original before looking at the held picture proves that the clipboard doesn't
  // lean on it.
  DeleteMetaFile(wmf);
  auto* held = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
  ASSERT_NE(held, nullptr);
  HMETAFILE copy = held->hMF;
  EXPECT_NE(copy, wmf);
  EXPECT_EQ((std::vector<LONG>{held->mm, held->xExt, held->yExt}), (std::vector<LONG>{1, 3528, 2643}));
  GlobalUnlock(picture);
  EXPECT_GT(GetMetaFileBitsEx(copy, 0, nullptr), 0u) << "the copy outlives the giver's handle";
  HDC enh = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  HENHMETAFILE notPlain = CloseEnhMetaFile(enh);
  // Three refusals: a handle already deleted, an enhanced metafile instead of a plain one, and a
  // block too small. Refused blocks stay with the giver, so the loop frees them.
  for (HGLOBAL bad : {block(wmf, sizeof(METAFILEPICT)), block(notPlain, sizeof(METAFILEPICT)), block(copy, 8)}) {
    EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, bad), 0u);
    GlobalFree(bad);
  }
  DeleteEnhMetaFile(notPlain);
  EXPECT_EQ(GetClipboardData(CF_METAFILEPICT), picture) << "a refusal leaves what is held";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetMetaFileBitsEx(copy, 0, nullptr), 0u) << "emptying deletes the copy";
  CloseClipboard();
}

TEST(Clipboard, TestHooksMakeOpenEmptyAndSetFail) {
  HGLOBAL text = block("x");
  // The switches stand for open, empty and set, in that order. Each call replaces the whole set,
  // so opening works again once the second call is made.
  platform::SetClipboardFailures({true, false, false});
  EXPECT_FALSE(OpenClipboard(0));
  platform::SetClipboardFailures({false, true, false});
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_FALSE(EmptyClipboard());
  platform::SetClipboardFailures({false, false, true});
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), 0u);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  platform::SetClipboardFailures({});
  EXPECT_TRUE(EmptyClipboard());
  CloseClipboard();
  // The put was refused, so the block is still the test's to free.
  GlobalFree(text);
}
