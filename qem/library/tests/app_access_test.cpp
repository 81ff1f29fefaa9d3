/*
 * Checks that the library hands out one app-access object and that calls on it reach the host's
 * own. Both tests register a recording host before the first fetch; the second also hides the
 * registration behind an empty registry and counts the log lines that failed fetches leave.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/tolvex.h"
#include "testing/scratch_registry.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"

namespace {

struct Host : AppAccess {
  void SetApplication(TApplication*) override {}
  void ShowStatusText(const char* text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

class AppAccessTest : public qemtest::QemFixture {
 protected:
  size_t failures() {
    const std::string log = logText(), text = "GetCOMInterface failed to get IMvAppAccess interface";
    size_t n = 0;
    // Searching on from one past the last hit keeps the loop moving; with no hit the count stays
    // 0.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  Host host_;
};

TEST_F(AppAccessTest, OneAccessObjectHandedTheHostsObject) {
  EXPECT_EQ(qemSetAppAccess(&host_), &host_);
  IMvAppAccess* access = qemAppAccessInterface();
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(qemAppAccessInterface(), access);
  access->ShowStatusText("through the host");
  EXPECT_EQ(host_.shown, std::vector<std::string>{"through the host"});
  EXPECT_EQ(failures(), 0u);
}

TEST_F(AppAccessTest, UnregisteredItFailsEachTimeUntilItCanBeMade) {
  qemSetAppAccess(&host_);
  {
    // The empty registry lasts for this block alone. The count going from 1 to 2 shows that a
    // failure is not remembered.
    testkit::ScratchRegistry empty;
    EXPECT_EQ(qemAppAccessInterface(), nullptr);
    EXPECT_EQ(failures(), 1u);
    EXPECT_EQ(qemAppAccessInterface(), nullptr);
    EXPECT_EQ(failures(), 2u);
  }
  IMvAppAccess* access = qemAppAccessInterface();
  ASSERT_NE(access, nullptr);
  access->ShowStatusText("made at last");
  EXPECT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(boxesShown(), 0u);
}

}  // namespace
