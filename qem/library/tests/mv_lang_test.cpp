/*
 * Checks how MvLang finds the language server, keeps it and gives texts by number, and what
 * happens when there is none. A fresh MvLang is compared with the library's own binding, then
 * tried under an empty registry.
 */
#include "qem/library/mv_lang.h"

#include <gtest/gtest.h>

#include "interfaces/lang.h"
#include "testing/scratch_registry.h"
#include "qem/tests/qem_fixture.h"

namespace {

class MvLangTest : public qemtest::QemFixture {};

TEST_F(MvLangTest, BindsOnceAndGivesTextsByNumber) {
  MvLang lang;
  ILanguageServer* server = lang.GetLangInterface();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(lang.GetLangInterface(), server);
  EXPECT_STREQ(lang.GetStr(10009), server->GetStr(10009));
  EXPECT_NE(lang.GetStr(10009), nullptr);
  // A number without a text gives null, not an empty string.
  EXPECT_EQ(lang.GetStr(1), nullptr);

  EXPECT_STREQ(qemLangStr(10008), server->GetStr(10008)) << "the library's own binding";
  EXPECT_NE(qemLangInterface(), nullptr);
  EXPECT_EQ(boxesShown(), 0u);
}

// No language text can be had, so the fatal box uses none of its own.
TEST_F(MvLangTest, NoLanguageServerIsFatal) {
  testkit::ScratchRegistry empty;
  MvLang lang;
  EXPECT_EQ(lang.GetStr(10009), nullptr);
  EXPECT_EQ(boxesShown(), 1u);
  auto box = lastBox();
  EXPECT_EQ(box.text, "No Language Server.\nSolvarine cannot continue!");
  EXPECT_EQ(box.caption, "Fatal Error");
  EXPECT_EQ(styleOf(box), 48u);
  EXPECT_EQ(exits(), std::vector<UINT>{static_cast<UINT>(-1)});
}

// Does without the fixture, as the library must have no binding here; fixtures run earlier have to
// take theirs down.
TEST(QemLangStr, WithoutABindingThereIsNoText) {
  ASSERT_EQ(qemLibraryState().lang, nullptr);
  EXPECT_EQ(qemLangStr(10009), nullptr);
  EXPECT_EQ(qemLangInterface(), nullptr);
}

}  // namespace
