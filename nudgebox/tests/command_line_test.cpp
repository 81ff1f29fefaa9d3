/*
 * Checks splitting, switch reading and joining through tables of command lines and their expected
 * results. Split() and Read() run the real functions on a fresh table, so no case sees what
 * another left behind. Most cases go through the whole path from line to settings, which means
 * that a ReadSwitches test also depends on SplitCommandLine.
 */
#include "nudgebox/command_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using nudgebox::ArgumentTable;
using nudgebox::Settings;

std::vector<std::string> Split(const std::string& line) {
  // On the heap because the table is large: 64 slots of 4096 bytes make 256 KiB.
  auto table = std::make_unique<ArgumentTable>();
  nudgebox::SplitCommandLine(line.c_str(), table.get());
  // Builds one string per used slot, each read up to its terminating zero; slots from count on are
  // never written and must not be read.
  return std::vector<std::string>(table->slot, table->slot + table->count);
}

std::unique_ptr<Settings> Read(const std::string& line) {
  auto table = std::make_unique<ArgumentTable>();
  nudgebox::SplitCommandLine(line.c_str(), table.get());
  // Zeroed before reading, so a switch missing from the line shows up as an empty text or lifetime
  // 0.
  auto settings = std::make_unique<Settings>();
  *settings = Settings{};
  nudgebox::ReadSwitches(*table, settings.get());
  return settings;
}

TEST(SplitCommandLine, BlanksOutsideQuotesSeparateAndQuotesAreDropped) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {""}},
      {"\"C:\\Program Files\\nb.exe\" /w1", {"C:\\Program Files\\nb.exe", "/w1"}},
      {"C:\\Program Files\\nb.exe /w1", {"C:\\Program", "Files\\nb.exe", "/w1"}},
      {"p /m\"two words\"", {"p", "/mtwo words"}},
      {"p a\"b c\"d e", {"p", "ab cd", "e"}},
      {"p  /w1", {"p", "", "/w1"}},
      {"p ", {"p", ""}},
  };
  // The line is printed on failure, since the loop would otherwise not tell which case broke.
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.arguments) << c.line;
}

TEST(ReadSwitches, TitleMessageAndLifetime) {
  // Covers unknown switches, words without a switch sign, repeated switches where the last wins,
  // lifetimes without digits, and values held at the 32-bit limits.
  struct Case {
    const char* line;
    const char* title;
    const char* message;
    int32_t lifetime;
  } cases[] = {
      {"\"C:\\Pro Files\\nb.exe\" /t\"Run finished\" /m\"All models saved\" /w3000", "Run finished",
       "All models saved", 3000},
      {"C:\\Pro Files\\nb.exe /w5", "", "", 5},
      {"nb -W250", "", "", 250},
      {"nb /w250", "", "", 250},
      {"nb /T\"A b\" /M\"c d\"", "A b", "c d", 0},
      {"nb /x5 -q /tT wt /w7 w9", "T", "", 7},
      {"nb /t1 /t2 /w1 /w2", "2", "", 2},
      {"nb /w0", "", "", 0},
      {"nb /wabc", "", "", 0},
      {"nb /m\"no lifetime\"", "", "no lifetime", 0},
      {"nb \"/w  +42ms\"", "", "", 42},
      {"nb /w-1", "", "", -1},
      {"nb /w99999999999", "", "", INT32_MAX},
      {"nb /w-99999999999", "", "", INT32_MIN},
      {"nb / - /", "", "", 0},
  };
  for (const Case& c : cases) {
    auto settings = Read(c.line);
    EXPECT_STREQ(settings->title, c.title) << c.line;
    EXPECT_STREQ(settings->message, c.message) << c.line;
    EXPECT_EQ(settings->lifetime, c.lifetime) << c.line;
    EXPECT_EQ(nudgebox::StartsTimer(*settings), c.lifetime != 0) << c.line;
  }
}

TEST(ReadSwitches, NegativeLifetimeIsAVeryLongWait) {
  // The conversion to unsigned adds 2^32: -1 becomes 4294967295 and -1000 becomes 4294966296, each
  // close to 49.7 days in milliseconds.
  EXPECT_EQ(nudgebox::TimerWait(*Read("nb /w-1")), 0xFFFFFFFFu);
  EXPECT_EQ(nudgebox::TimerWait(*Read("nb /w-1000")), 0xFFFFFC18u);
}

TEST(ReadSwitches, EmptyArgumentsCountTowardsTheExaminedSlots) {
  // Slot 63 is the last one examined; an argument after it has no slot.
  EXPECT_EQ(Read("nb" + std::string(63, ' ') + "/w5")->lifetime, 5);
  // The 64th blank finds no free slot and ends the splitting, so /w5 is never stored and the
  // lifetime stays 0.
  EXPECT_EQ(Read("nb" + std::string(64, ' ') + "/w5")->lifetime, 0);
}

TEST(SplitCommandLine, CutsLongTextsAndExtraArgumentsSafely) {
  // Both texts exceed a slot, and the 100 lifetimes that follow exceed the slots left after
  // arguments 0 to 2.
  std::string line = "nb /m" + std::string(5000, 'x') + " /t" + std::string(9000, 'y');
  for (int i = 1; i <= 100; ++i) line += " /w" + std::to_string(i);
  auto table = std::make_unique<ArgumentTable>();
  nudgebox::SplitCommandLine(line.c_str(), table.get());
  EXPECT_EQ(table->count, nudgebox::kArgumentSlots);
  EXPECT_EQ(std::string(table->slot[1]).size(), 4095u);
  auto settings = Read(line);
  // A slot holds 4095 characters and the switch itself takes two of them, which leaves 4093 for
  // the text.
  EXPECT_EQ(std::string(settings->message), std::string(4093, 'x'));
  EXPECT_EQ(std::string(settings->title), std::string(4093, 'y'));
  EXPECT_EQ(settings->lifetime, 61);  // slots 3 to 63 hold /w1 to /w61
}

TEST(JoinArguments, SplittingGivesTheArgumentsBack) {
  // One argument for each path: a blank without quotes gets wrapped, one with its own quotes is
  // passed on as it is, and the empty last one survives as a trailing blank.
  const char* argv[] = {"/opt/my tools/nudgebox", "/tRun finished", "/m\"All saved\"", "/w3000", ""};
  std::string line = nudgebox::JoinArguments(5, argv);
  EXPECT_EQ(Split(line), (std::vector<std::string>{"/opt/my tools/nudgebox", "/tRun finished",
                                                   "/mAll saved", "/w3000", ""}));
}

}  // namespace
