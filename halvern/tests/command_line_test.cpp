/*
 * Runs a table of whole command lines through ReadCommandLine and checks its answer along with the
 * set, silent flag, command and version left in the app. Rows that end in Help or Error expect set
 * 1 and no version, but keep the silent flag if /S came first.
 */
#include "halvern/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace halvern {
namespace {

struct Case {
  const char* line;
  CommandLine result;
  int set;
  bool silent;
  // Null means that no version is expected, and with it a command of 0.
  const char* version;
};

TEST(HalvernCommandLine, ReadsTheSwitchesAsWritten) {
  const Case cases[] = {
      {"C:\\bin\\halvern /I:5.0", CommandLine::Read, 1, false, "5.0"},
      {"C:\\bin\\halvern -i:5.0", CommandLine::Read, 1, false, "5.0"},
      {"halvern /E:4.5", CommandLine::Read, 0, false, "4.5"},
      {"halvern /S /E:5.0", CommandLine::Read, 0, true, "5.0"},
      {"halvern -s -e:5.0", CommandLine::Read, 0, true, "5.0"},
      // After /S no colon is demanded; the version still starts three places on.
      {"halvern /S /I:5.0 extra", CommandLine::Read, 1, true, "5.0 extra"},
      {"halvern /E5.0", CommandLine::Help, 1, false, nullptr},
      {"halvern /h", CommandLine::Help, 1, false, nullptr},
      {"halvern /", CommandLine::Help, 1, false, nullptr},
      {"halvern /S /X:5.0", CommandLine::Help, 1, true, nullptr},
      {"halvern 5.0", CommandLine::Error, 1, false, nullptr},
      {"", CommandLine::Error, 1, false, nullptr},
      {"halvern /S", CommandLine::Error, 1, true, nullptr},
      {"halvern /S 5.0", CommandLine::Error, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh app for each row, so that no switch carries over from the row before.
    CHalvernApp app;
    EXPECT_EQ(ReadCommandLine(c.line, &app), c.result) << c.line;
    EXPECT_EQ(app.set_, c.set) << c.line;
    EXPECT_EQ(app.silent_, c.silent) << c.line;
    EXPECT_EQ(app.command_, c.version ? kCommandRead : 0) << c.line;
    // A null version_ is turned into text first, since a std::string cannot be built from a null
    // pointer.
    EXPECT_EQ(app.version_ ? std::string(app.version_) : "<null>", c.version ? c.version : "<null>") << c.line;
  }
}

}  // namespace
}  // namespace halvern
