// The topics qem sends to the program through the callback object.
#include "solvarine/frame/qem_callback.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/owl/text_gadget.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "velmar/data/mv_name.h"

namespace {

// Drives the callback object with named topics and reads the outcome from two status gadgets or a
// recording object manager. SetUp hands the callback the addresses of the fixture's own gadgets;
// send() wraps a kind and an optional name in an AppUpdateInfo and passes it to Update, so a test
// can check the gadget texts as soon as send() returns. The last test needs no callback and calls
// ClassVariableText directly.
class CallbackTopicTest : public slvtest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    callback().SetStatusGadgets(&message_, &classVariable_);
  }
  void TearDown() override {
    // The callback was given the addresses of members that die with the fixture, so they are
    // withdrawn while both still exist.
    callback().SetStatusGadgets(nullptr, nullptr);
    AppFixture::TearDown();
  }
  void send(const char* topic, const char* name, ULONG kind = 0) {
    // A null name sends no object at all, while "" sends an object with an empty name.
    MvName* object = name ? new MvName(name, 0) : nullptr;
    if (object) object->AddRef();
    AppUpdateInfo info{kind, object};
    std::string text = topic;
    callback().Update(text.data(), &info);
    if (object) object->Release();
  }
  TTextGadget message_{2, TTextGadget::Recessed, TTextGadget::Left, 20};
  TTextGadget classVariable_{1, TTextGadget::Recessed, TTextGadget::Left, 60};
};

TEST_F(CallbackTopicTest, SelChangeShowsTheClassVariableCutTo39Bytes) {
  const std::string label = SlvGetStr(1013) ? SlvGetStr(1013) : "";
  const std::string none = SlvGetStr(1014) ? SlvGetStr(1014) : "";
  ASSERT_FALSE(label.empty());
  send("SelChange", "");
  EXPECT_EQ(classVariable_.GetText(), (label + none).substr(0, 39));
  const std::string longName(60, 'v');
  send("SelChange", longName.c_str());
  std::string shown = classVariable_.GetText();
  EXPECT_EQ(shown.size(), 39u);
  EXPECT_EQ(shown, label + longName.substr(0, 39 - label.size()));
  send("selchange", "other");  // topics compare with case
  EXPECT_EQ(classVariable_.GetText(), shown);
}

TEST_F(CallbackTopicTest, StatusMessageShowsTheName) {
  send("StatusMessage", "Reading iris.csv");
  EXPECT_STREQ(message_.GetText(), "Reading iris.csv");
}

TEST_F(CallbackTopicTest, OtherTopicsReachTheObjectManagerAndNothingWithoutOne) {
  send("DataChange", nullptr, 9);  // no object manager: nothing to refresh
  slvtest::RecordingObjectManager& manager = objectManager();
  send("DataChange", nullptr, 9);
  send("ActivateObjMan", nullptr, 5);
  send("CheckForAccelerator", nullptr, 1);
  // Three topics went out with a manager present, but CheckForAccelerator left no action.
  // DataChange arrives as COMMAND with kind 2, not the 9 it was sent with.
  ASSERT_EQ(manager.actions.size(), 2u);
  EXPECT_EQ(manager.actions[0].verb, "COMMAND");
  EXPECT_EQ(manager.actions[0].kind, 2u);
  EXPECT_EQ(manager.actions[1].verb, "ActivateObjMan");
  EXPECT_EQ(manager.actions[1].kind, 5u);
}

TEST(ClassVariableTextTest, TheNameIsCutAtACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xC3\xA9";
  // The whole text may hold 39 bytes, so 33 remain after the label; a plain byte cut would keep
  // half of a two-byte character.
  std::string text = ClassVariableText("Class:", "none", name.c_str());
  EXPECT_EQ(text.size(), 38u);  // 6 bytes and 16 two-byte characters; the 17th would be split
  EXPECT_EQ(text.substr(6), name.substr(0, 32));
  EXPECT_EQ(ClassVariableText("Class: ", "none", nullptr), "Class: none");
  EXPECT_EQ(ClassVariableText("Class: ", "none", ""), "Class: none");
}

}  // namespace
