/*
 * Checks a registry node that stores numbers and flags as text and reads them back typed. Writes
 * are verified with a direct SysRegistry read, so an error that cancels out between the node's
 * writer and reader would still show. The other cases are a missing value, which is answered with
 * the default and then stored, and a node that never opened.
 */
#include "ondrel/app/reg_node.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "testing/scratch_registry.h"
#include "velmar/data/mv_name.h"

namespace ondrel {
namespace {

// The answer of GetValue is not needed: the pointer stays null when the value is missing, and
// delete[] accepts null.
std::string stored(const char* path, const char* name) {
  char* text = nullptr;
  SysRegistry().GetValue(HKEY_CURRENT_USER, path, name, &text);
  std::string t = text ? text : "<none>";
  delete[] text;
  return t;
}

TEST(RegNode, KeepsEveryValueAsTextInTheCLocale) {
  testkit::ScratchRegistry scratch;
  // A decimal comma locale, where one is installed, must not change the stored texts.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  RegNode node(HKEY_CURRENT_USER, "App\\Values");
  ASSERT_TRUE(node.IsOpen());
  EXPECT_TRUE(node.SetValue("f", 0.5f));
  EXPECT_TRUE(node.SetValue("d", 0.1));
  EXPECT_TRUE(node.SetValue("i", -3));
  // Above 2147483647, so it would not survive a detour through a signed 32-bit int.
  EXPECT_TRUE(node.SetValue("u", 4000000000u));
  EXPECT_TRUE(node.SetValue("b", true));
  // A float keeps four decimals and a double eight. A decimal comma would show here as 0,5000.
  EXPECT_EQ(stored("App\\Values", "f"), "0.5000");
  EXPECT_EQ(stored("App\\Values", "d"), "0.10000000");
  EXPECT_EQ(stored("App\\Values", "i"), "-3");
  EXPECT_EQ(stored("App\\Values", "u"), "4000000000");
  EXPECT_EQ(stored("App\\Values", "b"), "1");
  float f = 0;
  double d = 0;
  int i = 0;
  unsigned u = 0;
  bool b = false;
  EXPECT_TRUE(node.GetValue("f", &f, 9.0f));
  EXPECT_TRUE(node.GetValue("d", &d, 9.0));
  EXPECT_TRUE(node.GetValue("i", &i, 9));
  EXPECT_TRUE(node.GetValue("u", &u, 9u));
  EXPECT_TRUE(node.GetValue("b", &b, false));
  EXPECT_EQ(f, 0.5f);
  // Exact comparison holds because 0.10000000 parses to the same double as the literal 0.1.
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(i, -3);
  EXPECT_EQ(u, 4000000000u);
  EXPECT_TRUE(b);
  std::setlocale(LC_NUMERIC, previous ? previous : "C");
}

TEST(RegNode, AMissingValueAnswersTheDefaultAndKeepsIt) {
  testkit::ScratchRegistry scratch;
  RegNode node(HKEY_CURRENT_USER, "App");
  double d = 0;
  EXPECT_TRUE(node.GetValue("d", &d, 2.25));
  EXPECT_EQ(d, 2.25);
  // The default was written in the same format as a value set explicitly.
  EXPECT_EQ(stored("App", "d"), "2.25000000");
  char* text = nullptr;
  EXPECT_TRUE(node.GetValue("t", &text, "fallback"));
  EXPECT_STREQ(text, "fallback");
  delete[] text;
  EXPECT_EQ(stored("App", "t"), "fallback");
  MvName name;
  EXPECT_TRUE(node.GetValue("t", &name, "other"));
  EXPECT_STREQ(name.Text(), "fallback") << "the stored text wins over the default";

  unsigned char bytes[2] = {7, 8};
  EXPECT_TRUE(node.SetBuffer("bin", bytes, 2));
  unsigned char* back = nullptr;
  unsigned long size = 0;
  EXPECT_TRUE(node.GetBuffer("bin", &back, &size));
  EXPECT_EQ(size, 2ul);
  delete[] back;
}

TEST(RegNode, ANodeThatCannotOpenAnswersFalseAndTouchesNothing) {
  testkit::ScratchRegistry scratch;
  RegNode node(0, "Nowhere");
  EXPECT_FALSE(node.IsOpen());
  // 42 differs from the default 7, so the check below shows that a closed node does not even hand
  // out the default.
  int i = 42;
  EXPECT_FALSE(node.GetValue("i", &i, 7));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(node.SetValue("i", 1));
  unsigned char* data = nullptr;
  unsigned long size = 0;
  EXPECT_FALSE(node.GetBuffer("b", &data, &size));
}

}  // namespace
}  // namespace ondrel
