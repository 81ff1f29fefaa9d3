/*
 * Checks the language component from two sides. Through COM, it creates the server by class id,
 * follows its reference counts and compares the conversions in each listed template with the
 * parameters expected for that message. Directly, it feeds the table parser small texts with good
 * and bad lines, then the real text file.
 */
#include "interfaces/lang.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "components/lang/text_table.h"
#include "platform/com/com.h"

namespace {

// The kinds of the conversions a template holds, one letter each (s string, i int, u unsigned,
// f floating, p pointer), by the grammar the error manager formats with.
std::string conversionKinds(const char* t) {
  std::string kinds;
  for (size_t i = 0; t[i]; ++i) {
    if (t[i] != '%') continue;
    size_t j = i + 1;
    // The test for the end of the text is needed because strchr also finds the terminating NUL. At
    // most one flag is skipped, then width and precision: "%5.2f of %s" gives "fs".
    if (t[j] && std::strchr(" #+-0", t[j])) ++j;
    while (t[j] >= '0' && t[j] <= '9') ++j;
    if (t[j] == '.') ++j;
    while (t[j] >= '0' && t[j] <= '9') ++j;
    char c = t[j];
    if (std::strchr("cCdio", c)) kinds += 'i';
    else if (std::strchr("eEfgG", c)) kinds += 'f';
    else if (std::strchr("uxX", c)) kinds += 'u';
    else if (c == 'p') kinds += 'p';
    else if (c == 's') kinds += 's';
    else kinds += '?';
    if (!c) break;
    // Continues after the conversion letter, so the letter is not read again. A doubled percent
    // sign counts as '?', which no expected list contains.
    i = j;
  }
  return kinds;
}

ILanguageServer* createServer() {
  ILanguageServer* server = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_LanguageServer, nullptr, CLSCTX_INPROC_SERVER, IID_ILanguageServer,
                                reinterpret_cast<void**>(&server));
  // A failed expectation does not stop the test, so callers check the pointer for null themselves.
  EXPECT_EQ(hr, S_OK);
  return server;
}

TEST(LanguageServer, IsCreatedFromTheBuildsRegistry) {
  ILanguageServer* server = createServer();
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(server->GetStr(10009), "Error");
  // A number without a text gives null rather than an empty string.
  EXPECT_EQ(server->GetStr(1), nullptr);
  EXPECT_EQ(server->GetStr(0), nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  void* other = nullptr;
  EXPECT_EQ(server->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  // Creation gave one reference and the successful query a second, while the refused query added
  // none; the releases therefore return 1 and then 0.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(server->Release(), 0u);
}

// Every message the base and numeric libraries declare has a template whose conversions take
// exactly the parameters the declaration passes, in order.
TEST(LanguageServer, TemplatesMatchTheirDeclarations) {
  // The letters in kinds are those of conversionKinds, in parameter order: "uu" is two unsigned
  // values, and an empty string means that the template takes none.
  struct Case {
    ULONG number;
    const char* kinds;
  } cases[] = {
      // One message a line, in number order.
      {1265, ""},
      {1266, ""},
      {1271, ""},
      {1272, ""},
      {1273, ""},
      {1274, ""},
      {1275, ""},
      {1276, ""},
      {1277, ""},
      {1278, ""},
      {1279, ""},
      {1280, ""},
      {1281, ""},
      {1282, ""},
      {1283, ""},
      {1284, ""},
      {1287, ""},
      {1288, ""},
      {1289, ""},
      {1290, ""},
      {1291, ""},
      {1292, ""},
      {1293, ""},
      {1295, ""},
      {1296, ""},
      {1297, ""},
      {1298, ""},
      {10140, ""},
      {10141, ""},
      {10151, ""},
      {10156, ""},
      {10157, ""},
      {10158, ""},
      {10159, ""},
      {10175, ""},
      {10176, "uu"},
      {10177, ""},
      {10178, ""},
      {10179, ""},
      {10180, ""},
      {10181, ""},
      {10182, ""},
      {10183, ""},
      {10186, ""},
      {10191, ""},
      {10192, ""},
      {10193, ""},
      {10194, ""},
      {10195, "s"},
      {10196, "sss"},
      {10197, "ss"},
      {10198, "u"},
      {10802, ""},
      {10810, "s"},
      {20000, "s"},
      {20802, "uuu"},
      {20803, "uu"},
      {20804, "uu"},
      {20805, "uu"},
      {20806, "uu"},
      {20870, ""},
      {20871, "uu"},
      {20901, "f"},
  };
  ILanguageServer* server = createServer();
  ASSERT_NE(server, nullptr);
  for (const Case& c : cases) {
    const char* text = server->GetStr(c.number);
    // Stops the test here, since conversionKinds reads through the pointer.
    ASSERT_NE(text, nullptr) << c.number;
    EXPECT_EQ(conversionKinds(text), c.kinds) << c.number << ": " << text;
  }
  server->Release();
}

TEST(TextTable, ReadsNumberedLinesOnly) {
  // Two entries remain. The later line for 12 replaces the earlier one, and 15 counts although its
  // text is empty. The note, the blank line and the lines without a number or a tab are passed
  // over.
  TextTable table("# note\n\n12\tone\\ttwo\\nthree \\\\ \\q\r\nx\tbad\n13 missing tab\n\t14\n12\tlater\n15\t\n");
  EXPECT_STREQ(table.Find(12), "later");
  EXPECT_STREQ(table.Find(15), "");
  EXPECT_EQ(table.Find(13), nullptr);
  EXPECT_EQ(table.Size(), 2u);
  // Needs a table of its own because the escaped text of 12 was replaced above. An unknown escape
  // such as \q keeps its backslash.
  TextTable escapes("1\tone\\ttwo\\nthree \\\\ \\q\n");
  EXPECT_STREQ(escapes.Find(1), "one\ttwo\nthree \\ \\q");
}

TEST(TextTable, BuiltInFileHasNoBrokenLines) {
  std::ifstream in(LANG_TEXTS_FILE, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(all.empty());
  size_t entries = 0;
  for (size_t start = 0, end; start < all.size(); start = end + 1) {
    end = all.find('\n', start);
    std::string line = all.substr(start, end - start);
    if (line.empty() || line[0] == '#') continue;
    ++entries;
    EXPECT_NE(line.find('\t'), std::string::npos) << line;
  }
  // A line the parser rejects, or a number used twice, would make the table smaller than the count
  // of lines.
  EXPECT_EQ(TextTable(all.c_str()).Size(), entries);
}

}  // namespace
