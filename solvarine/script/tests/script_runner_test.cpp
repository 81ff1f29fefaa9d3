// The start-up script over the main frame: the object tree is rebuilt once at the script's end
// (kind 1) and not after a stop; without a script nothing runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "solvarine/frame/startup.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/script/script_messages.h"
#include "solvarine/script/script_run.h"
#include "testing/scratch_folder.h"

namespace {

class ScriptRunnerTest : public slvtest::AppFixture {
 protected:
  void TearDown() override {
    StartupArgs() = StartupRequest();
    AppFixture::TearDown();
  }
  void runScript(const std::string& text) {
    const std::string path = files_.File("start.sscript");
    std::ofstream(path, std::ios::binary) << text;
    StartupArgs().scriptPath = path;
    frame().RunScript();
  }
  testkit::ScratchFolder files_{"script-runner"};
};

TEST_F(ScriptRunnerTest, TheTreeIsRebuiltOnceAtTheEnd) {
  slvtest::RecordingObjectManager& manager = objectManager();
  runScript("! A\n# 3\n");
  ASSERT_EQ(manager.actions.size(), 1u);
  EXPECT_EQ(manager.actions[0].verb, "COMMAND");
  EXPECT_EQ(manager.actions[0].kind, 1u);
  EXPECT_TRUE(ScriptMessages().empty());
}

TEST_F(ScriptRunnerTest, AStoppedScriptLeavesTheTree) {
  slvtest::RecordingObjectManager& manager = objectManager();
  runScript("# 3\nZ x\n");
  EXPECT_TRUE(manager.actions.empty());
  ASSERT_EQ(ScriptMessages().size(), 1u);
  EXPECT_EQ(ScriptMessages()[0].line, 2u);
  EXPECT_EQ(ScriptMessages()[0].text, "Unrecognized script command.");
}

TEST_F(ScriptRunnerTest, NoScriptRunsNothing) {
  slvtest::RecordingObjectManager& manager = objectManager();
  StartupArgs().scriptPath.clear();
  frame().RunScript();
  EXPECT_TRUE(manager.actions.empty());
  EXPECT_EQ(testkit::NewestError(), 0u);
}

// The frame's load of an absent file loads nothing, and 'L' stops.
TEST_F(ScriptRunnerTest, ALoadGoesThroughTheFrame) {
  runScript("L " + files_.File("absent.csv") + "\n# 3\n");
  ASSERT_EQ(ScriptMessages().size(), 1u);
  EXPECT_EQ(ScriptMessages()[0].text, "Failed to load '" + files_.File("absent.csv") + "'.");
}

}  // namespace
