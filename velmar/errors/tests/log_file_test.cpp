/*
 * Checks what the error store leaves on disk: the exact bytes of entries, rotation by size, the
 * backlog kept while no folder is named, and the final write at halt. Tests name the folder with
 * configureLog and set the size limit and the number of old logs with logSettings. Whether records
 * come before or after configureLog decides if they are written at once or wait, so that order is
 * part of each case.
 */
#include "velmar/errors/log_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/kernel/process.h"
#include "platform/registry/registry.h"
#include "testing/error_store_test.h"
#include "testing/scratch_registry.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/error_text.h"

namespace {

using testkit::ErrorStoreTest;
using testkit::ReadWhole;

std::string heading() {
  // The time is a constant, so entries match only while the clock is held at it; the process ID is
  // read at run time.
  return "\r\n03/07/2024  09:05:04.321 \r\n  PROCESS ID: " + std::to_string(GetCurrentProcessId()) + "\r\n";
}

// Five padded digits keep the texts equally long, and the rotation test cuts exactly five
// characters out again.
std::string numbered(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "message %05d", i);
  return text;
}

TEST_F(ErrorStoreTest, LogEntriesHaveTheirExactBytes) {
  std::string terse = (logs() / "terse.txt").string();
  configureLog(terse.c_str());
  void* message = err_PostMessage("Hello log");
  void* error = err_Declare("DataBitmap::TestBit", 2, 20802, 3, ERR_PARAM_UNSIGNED, 11u, ERR_PARAM_UNSIGNED, 10u,
                            ERR_PARAM_UNSIGNED, 1u);
  void* pointer = reinterpret_cast<void*>(0xBEEFu);
  // Text 29999 does not exist, so its parameters are listed by kind below the entry; 20802 has
  // them inside its sentence instead.
  void* unknown = err_Declare("Probe", 1, 29999, 6, ERR_PARAM_STRING, "abc", ERR_PARAM_INT, -5, ERR_PARAM_UNSIGNED,
                              7u, ERR_PARAM_FLOAT, 1.5, ERR_PARAM_DOUBLE, 2.25, ERR_PARAM_POINTER, pointer);
  std::string expected =
      heading() + "  MESSAGE " + err_PointerText(message) + ": Hello log\r\n" +
      heading() + "  ERROR " + err_PointerText(error) +
      " [Resource ID = 20802, Source = \"DataBitmap::TestBit\"]:\r\n"
      "Bit 11 lies outside the bit set of 10 bits starting at index 1.\r\n" +
      heading() + "  WARNING " + err_PointerText(unknown) + " [Resource ID = 29999, Source = \"Probe\"]:\r\n"
      "<String ID 29999 not found in language server.>\r\n"
      "  STRING PARAMETER: abc\r\n"
      "  INTEGER PARAMETER: -5\r\n"
      "  UNSIGNED INTEGER PARAMETER: 7\r\n"
      "  FLOAT PARAMETER: 1.500000\r\n"
      "  DOUBLE PARAMETER: 2.250000\r\n"
      "  POINTER PARAMETER: 0000BEEF\r\n";
  EXPECT_EQ(logText(), expected);
  // The terse log gets the bare message: no heading, and neither of the two errors.
  EXPECT_EQ(ReadWhole(terse), "Hello log\r\n");
  EXPECT_EQ(std::string(log_GetFolder()), logs().string() + "/");
}

TEST_F(ErrorStoreTest, LogRotatesIntoTwoOldLogs) {
  configureLog();
  logSettings("1", "2");
  // An entry takes over 80 bytes, so 60 of them pass the 1024-byte limit several times and the
  // oldest files have to be dropped.
  for (int i = 0; i < 60; ++i) err_PostMessage(numbered(i).c_str());
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::exists(logs() / "OldLog1.txt"));
  ASSERT_TRUE(fs::exists(logs() / "OldLog2.txt"));
  EXPECT_FALSE(fs::exists(logs() / "OldLog3.txt"));
  EXPECT_GE(fs::file_size(logs() / "OldLog1.txt"), 1024u);
  EXPECT_LT(fs::file_size(logs() / "Log.txt"), 1024u + 100u);  // the limit plus at most one entry
  // Each file carries on where the older one stopped; the last message is in Log.txt.
  std::string log = logText(), old1 = ReadWhole(logs() / "OldLog1.txt"), old2 = ReadWhole(logs() / "OldLog2.txt");
  // The search is case-sensitive and so passes over the entry's own "MESSAGE "; 8 is the length of
  // "message ".
  auto first = [](const std::string& t) { return std::stoi(t.substr(t.find("message ") + 8, 5)); };
  auto last = [](const std::string& t) { return std::stoi(t.substr(t.rfind("message ") + 8, 5)); };
  EXPECT_EQ(last(log), 59);
  EXPECT_EQ(first(log), last(old1) + 1);
  EXPECT_EQ(first(old1), last(old2) + 1);
}

TEST_F(ErrorStoreTest, WithoutOldLogsTheLogStopsAtItsLimit) {
  configureLog();
  logSettings("1", "0");
  for (int i = 0; i < 40; ++i) err_PostMessage(numbered(i).c_str());
  std::string log = logText();
  EXPECT_GE(log.size(), 1024u);
  EXPECT_LT(log.size(), 1024u + 100u);
  EXPECT_FALSE(std::filesystem::exists(logs() / "OldLog1.txt"));
  // With no old log to rotate into, messages past the limit are not written, so the last of the 40
  // is missing.
  EXPECT_EQ(log.find(numbered(39)), std::string::npos);
}

TEST_F(ErrorStoreTest, BacklogIsWrittenOldestFirstOnceTheFolderIsNamed) {
  // The limit must be large enough for all 20001 entries to stay in one Log.txt, because the check
  // below reads no old log.
  logSettings("100000", "1");
  constexpr int kBacklog = 20000;  // deeper than a call chain per record could go
  for (int i = 0; i < kBacklog; ++i) err_PostMessage(numbered(i).c_str());
  EXPECT_FALSE(std::filesystem::exists(logs() / "Log.txt"));
  configureLog();
  err_PostMessage(numbered(kBacklog).c_str());
  std::string log = logText();
  size_t at = 0;
  for (int i = 0; i <= kBacklog; ++i) {
    // Searching on from the previous hit proves the order as well as the presence of each message.
    size_t next = log.find(numbered(i) + "\r\n", at);
    ASSERT_NE(next, std::string::npos) << i;
    at = next;
  }
}

TEST_F(ErrorStoreTest, UnregisteredLanguageServerGivesTheCreationFailureText) {
  // While this empty registry is in place, the language server's class cannot be found.
  auto empty = std::make_unique<testkit::ScratchRegistry>();
  configureLog();
  void* r = err_Declare("Lost", 2, 20802, 1, ERR_PARAM_UNSIGNED, 4u);
  char* text = nullptr;
  EXPECT_FALSE(err_GetError(r, text));
  empty.reset();
  EXPECT_STREQ(text, "Language Server CoCreateInstance failed: The class is not registered.");
  // Without the message text the parameter would be lost, so it is listed on a line of its own.
  EXPECT_NE(logText().find("Source = \"Lost\"]:\r\nLanguage Server CoCreateInstance failed: "
                           "The class is not registered.\r\n  UNSIGNED INTEGER PARAMETER: 4\r\n"),
            std::string::npos);
}

TEST_F(ErrorStoreTest, HaltWritesWhatIsStillUnwritten) {
  err_PostMessage("early");
  configureLog();
  // No record follows the early one, so the halt itself has to write it.
  err_HaltErrorHandling(handle_);
  handle_ = err_StartErrorHandling();
  EXPECT_NE(logText().find(": early\r\n"), std::string::npos);
}

}  // namespace
