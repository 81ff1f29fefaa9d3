/*
 * Checks reading and writing of INI files through the Win32 profile calls. Most tests write exact
 * bytes, call the API and compare either the value read back or the whole file, since line ends
 * and untouched lines matter as much as values. A file given by full path is used as it is, while
 * a bare name is resolved in the configuration folder, here a scratch one. Lists of keys or
 * sections come back as strings that each end in NUL, so they are compared with explicit lengths.
 */
#include "platform/kernel/ini_file.h"
#include "platform/kernel/last_error.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "testing/scratch_config.h"
#include "testing/whole_file.h"

namespace {

using namespace std::string_literals;

class IniFileTest : public ::testing::Test {
 protected:
  std::string write(const char* name, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any profile call opens the file.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  // Answers "dflt" when the key is not found, which tells a missing key from an empty value. The
  // size may be lowered to test cutting but must not exceed the 2048 bytes of the local buffer.
  std::string get(const char* section, const char* key, const std::string& file, DWORD size = 2048) {
    char buffer[2048];
    DWORD n = GetPrivateProfileString(section, key, "dflt", buffer, size, file.c_str());
    return std::string(buffer, n);
  }
  testkit::ScratchConfig config_;
  const std::filesystem::path dir_ = config_.Path();
};

TEST_F(IniFileTest, ReadsBothLineEndsAndIgnoresCase) {
  for (const char* eol : {"\r\n", "\n"}) {
    std::string e = eol;
    std::string file = write("a.ini", "; comment" + e + "[Parameters]" + e + " Kilobytes = 12 " + e +
                                          "Path=\"C:\\logs\\\"" + e + "[Other]" + e + "Kilobytes=99" + e);
    EXPECT_EQ(get("parameters", "KILOBYTES", file), "12");
    EXPECT_EQ(get("Parameters", "Path", file), "C:\\logs\\");
    EXPECT_EQ(get("Parameters", "Missing", file), "dflt");
    // Two bytes leave room for one character and the closing NUL, so "12" becomes "1".
    EXPECT_EQ(get("Parameters", "Kilobytes", file, 2), "1");
    EXPECT_EQ(GetPrivateProfileInt("Parameters", "Kilobytes", 5, file.c_str()), 12u);
    EXPECT_EQ(GetPrivateProfileInt("Parameters", "Missing", 5, file.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileInt("Other", "Kilobytes", 5, file.c_str()), 99u);
  }
}

TEST_F(IniFileTest, LongValuesAreCutToTheBuffer) {
  std::string file = write("long.ini", "[S]\nK=" + std::string(3000, 'x') + "\n");
  // Of 3000 characters 2047 fit, since the last of the 2048 bytes holds the NUL.
  EXPECT_EQ(get("S", "K", file).size(), 2047u);
}

TEST_F(IniFileTest, WritesKeepOtherLinesAndUseCrLf) {
  std::string file = write("w.ini", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  // The four writes build the text compared below. Section "a" matches [A], and z goes after its
  // last entry but before the blank line; Y replaces y=2 in place, with the caller's spelling; [C]
  // is added at the end; the null value removes x.
  ASSERT_TRUE(WritePrivateProfileString("a", "z", "3", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("B", "Y", "4", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("C", "w", "5", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("A", "x", nullptr, file.c_str()));
  EXPECT_EQ(testkit::ReadWhole(file), "[A]\r\nz=3\r\n\r\n[B]\r\nY=4\r\n[C]\r\nw=5\r\n");
  // A null key drops the section with all its entries.
  ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(get("B", "y", file), "dflt");
}

TEST_F(IniFileTest, BareNamesLiveInTheConfigurationFolder) {
  ASSERT_TRUE(WritePrivateProfileString("Morvenhale Locations", "LogFile", "/var/log/x", "Morvenhale.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Morvenhale.ini"));
  EXPECT_EQ(get("Morvenhale Locations", "LogFile", "Morvenhale.ini"), "/var/log/x");
  char list[64];
  // A null key lists the section's keys: seven letters and a NUL make the 8 bytes expected.
  DWORD n = GetPrivateProfileString("Morvenhale Locations", nullptr, "", list, sizeof list, "Morvenhale.ini");
  EXPECT_EQ(std::string(list, n), std::string("LogFile\0", 8));
}

// A line's text ends at its first NUL, so a section name never holds one: such a name would be
// listed cut short and written back as another section.
TEST_F(IniFileTest, ALineEndsAtItsFirstNul) {
  std::string file = write("nul.ini", "[Morvenhale Lo \0\0cations]\r\nLogFile=a\r\n[Ok]\r\nk=v\0w\r\n"s);
  char list[64];
  // A null section lists the section names. The first header is cut before its closing bracket, so
  // it is no header, and the entry below it belongs to no section.
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, file.c_str());
  EXPECT_EQ(std::string(list, n), "Ok\0"s);
  EXPECT_EQ(get("Ok", "k", file), "v");
  EXPECT_EQ(get("Morvenhale Lo ", "LogFile", file), "dflt");
}

// What is written reads back as given: values the reader would trim or unquote go in quotes, a
// section name may hold "[", and names that cannot read back are refused with the file untouched.
TEST_F(IniFileTest, WhatIsWrittenReadsBackAsGiven) {
  std::string file = write("round.ini", "[Keep]\r\nx=1\r\n");
  // The empty string must come back empty and not as the default, and "x\r" must keep a character
  // that otherwise belongs to the line end.
  for (const char* value : {" padded ", "\"quoted\"", "'single'", "\"", "a[b", "x\r", ""}) {
    ASSERT_TRUE(WritePrivateProfileString("Loca[M[Locations", "[key", value, file.c_str())) << value;
    EXPECT_EQ(get("Loca[M[Locations", "[key", file), value);
  }
  char list[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, file.c_str());
  EXPECT_EQ(std::string(list, n), "Keep\0Loca[M[Locations\0"s);
  const std::string before = testkit::ReadWhole(file);
  struct Refused {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each row would read back as something else: "a]b" closes the header early, " a" and "k " lose
  // their blanks, "k=1" splits at the first equals sign, ";k" turns into a comment. "[k" is
  // refused only because of its value, as "[k=x]" would look like a header, while "[key" was
  // accepted above. The last row shows that removing a section checks the name too.
  const Refused refused[] = {{"a]b", "k", "v"}, {" a", "k", "v"}, {"a\nb", "k", "v"}, {"", "k", "v"},
                             {"a", "k=1", "v"}, {"a", ";k", "v"}, {"a", "[k]x", "v"}, {"a", "[k", "x]"}, {"a", "k ", "v"},
                             {"a", "k", "v\r\n[b]"}, {"a]", nullptr, nullptr}};
  for (const Refused& r : refused) {
    // Clears the code left by the previous row, so each refusal has to set its own.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, r.value, file.c_str())) << r.section << " " << r.key;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(testkit::ReadWhole(file), before);
}

}  // namespace
