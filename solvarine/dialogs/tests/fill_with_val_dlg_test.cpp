/*
 * Runs FillWithValDlg through queued dialog scripts and checks what reaches the caller's float.
 * Each test queues its steps before Execute(), which plays them, and then looks at the returned
 * id, the value and, in the first test, the recorded run.
 */
#include "solvarine/dialogs/fill_with_val_dlg.h"

#include <gtest/gtest.h>

#include "platform/user/dialog.h"
#include "platform/user/edit_control.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"

namespace {

using platform::DialogStep;

class FillWithValDlgTest : public slvtest::TableDialogFixture {};

TEST_F(FillWithValDlgTest, TheEditOpensWithTheValueAsAWholeNumberAllSelected) {
  float value = 0;
  LRESULT selection = -1;
  platform::QueueDialogScript(kFillValueDlgTemplate, {DialogStep::Inspect([&](HWND hwnd) {
                                                        selection = SendDlgItemMessage(hwnd, 201, EM_GETSEL, 0, 0);
                                                      }),
                                                      DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(FillWithValDlg(&value, nullptr, nullptr).Execute(), IDCANCEL);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(text(r, 201), "0");
  // EM_GETSEL packs the start of the selection into the low word and the end into the high word.
  // The text "0" has one character, so 0 and 1 mean that the whole text is selected.
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(selection)), 0);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(selection)), 1);
  EXPECT_EQ(r.caption, lang(15158));
  EXPECT_EQ(text(r, 202), lang(15159));
}

TEST_F(FillWithValDlgTest, OkReadsTheTextAsADecimalNumberAndNoNumberAsZero) {
  const struct {
    const char* text;
    float expected;
  } cases[] = {{"2.5", 2.5f},   {" -1.5e2", -150.0f}, {"+.25", 0.25f}, {"3x", 3.0f}, {"abc", 0.0f},
               {"nan", 0.0f},   {"inf", 0.0f},        {"-INF", 0.0f},  {"0x10", 0.0f}, {"1e39", 0.0f},
               {"", 7.0f},      {".", 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The start value tells an untouched value from one set to zero: the empty text expects 7,
    // while "." and "abc" expect 0.
    float value = 7.0f;
    std::string typed = c.text;
    platform::QueueDialogScript(
        kFillValueDlgTemplate,
        {DialogStep::Inspect([typed](HWND hwnd) { SetDlgItemText(hwnd, 201, typed.c_str()); }), DialogStep::Click(IDOK)});
    EXPECT_EQ(FillWithValDlg(&value, nullptr, nullptr).Execute(), IDOK);
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(FillWithValDlgTest, CancelKeepsTheValue) {
  float value = 4.0f;
  platform::QueueDialogScript(kFillValueDlgTemplate, {DialogStep::Type(201, "9"), DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(FillWithValDlg(&value, nullptr, nullptr).Execute(), IDCANCEL);
  EXPECT_EQ(value, 4.0f);
}

}  // namespace
