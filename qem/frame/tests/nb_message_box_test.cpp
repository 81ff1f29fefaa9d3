/*
 * Checks the command line with which a new NBMessageBox starts the nudgebox program. The recorder
 * keeps each start's mode, program and arguments, which the tests read back.
 */
#include "qem/frame/nb_message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "qem/tests/qem_fixture.h"
#include "qem/tests/spawn_recorder.h"

namespace {

// Only new can make it: it deletes itself when its constructor ends.
static_assert(!std::is_destructible_v<NBMessageBox>);

class NBMessageBoxTest : public qemtest::QemFixture {
 protected:
  qemtest::SpawnRecorder recorder;
  std::vector<qemtest::SpawnRecord>& started() { return qemtest::SpawnRecorder::started(); }
};

TEST_F(NBMessageBoxTest, StartsNudgeboxWithTheTitleMessageAndLifetimeAsSeparateArguments) {
  qemSlvHomeDirPathSet("/opt/solv");
  // The result is dropped because the object has already deleted itself. The lifetime is given in
  // seconds and passed on in milliseconds, so 3 becomes /w3000.
  new NBMessageBox("Done", "Run", 3);
  ASSERT_EQ(started().size(), 1u);
  EXPECT_EQ(started()[0].mode, _P_NOWAIT);
  EXPECT_EQ(started()[0].program, "/opt/solv/nudgebox");
  EXPECT_EQ(started()[0].argv,
            (std::vector<std::string>{"/opt/solv\\Nudgebox.exe", "/t\"Run\"", "/m\"Done\"", "/w3000"}));
}

TEST_F(NBMessageBoxTest, QuotesInTheTextsBecomeSingleQuotesAndLongTextsAreCut) {
  qemSlvHomeDirPathSet("/opt/solv");
  const std::string longTitle(300, 't');
  // Once the inner quotes are single, the "/w1" in the message cannot end the quoted argument and
  // pass for a lifetime option.
  new NBMessageBox("say \"hi\" /w1", "a \"b\"", 0);
  // 4294968 seconds is 4294968000 ms, above the 32-bit limit of 4294967295; wrapped, it would come
  // out as 704.
  new NBMessageBox("m", longTitle.c_str(), 4294968);
  ASSERT_EQ(started().size(), 2u);
  EXPECT_EQ(started()[0].argv[1], "/t\"a 'b'\"");
  EXPECT_EQ(started()[0].argv[2], "/m\"say 'hi' /w1\"");
  EXPECT_EQ(started()[0].argv[3], "/w0");
  EXPECT_EQ(started()[1].argv[1], "/t\"" + std::string(255, 't') + "\"");
  EXPECT_EQ(started()[1].argv[3], "/w4294967295");  // the longest lifetime, not a wrapped one
}

}  // namespace
