/*
 * Covers the preference object as a whole: typed entries, their listing and editing as text, and
 * the set files they are saved to. An entry lives in a tree in memory; CreatePrefs and
 * SaveActivePref write that tree to a .prf file in the preference folder, and LoadPrefs replaces
 * it with the content of a file. The active name ties the two together, and several tests check
 * how it, the tree and the folder differ after a failure. Expected errors are matched by their
 * posted text, so changing a message breaks tests here.
 */
#include "qem/prefs/user_pref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "qem/tests/prefs_fixture.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "testing/whole_file.h"

namespace {

class UserPrefTest : public qemtest::PrefsFixture {
 protected:
  // The newest posted message, taken out of the store.
  static std::vector<std::string> Column(NStringChar* table, ULONG column) {
    // A null table gives an empty list, so a comparison fails cleanly instead of crashing.
    std::vector<std::string> out;
    for (ULONG r = 0; table && r < table->DimensionSize(0); ++r) {
      // Tables with one dimension have no columns, so the column number is ignored for them.
      const char* t = table->NumDimensions() == 1 ? table->Ref(r) : table->Ref(r, column);
      out.push_back(t ? t : "<none>");
    }
    return out;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(prefsFolder())) names.push_back(e.path().filename());
    // The directory iterator gives no fixed order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The face name is the last field and the only part checked after reading back.
constexpr const char* kFont = "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Courier New";

// Each coordinate depends on base, so placements made from different bases differ in all eight.
// With 10 the minimum point is 10, 11, the maximum point 12, 13 and the rectangle 14, 15, 610,
// 410.
WINDOWPLACEMENT Placement(LONG base) {
  WINDOWPLACEMENT p{};
  // Set to the structure's size, the length that reading back gives, so a whole-structure
  // comparison holds.
  p.length = 44;
  p.flags = 2;
  p.showCmd = SW_SHOWMAXIMIZED;
  p.ptMinPosition = {base, base + 1};
  p.ptMaxPosition = {base + 2, base + 3};
  p.rcNormalPosition = {base + 4, base + 5, base + 600, base + 400};
  return p;
}

// Stores eleven entries in section "S", the number the set file test counts. A failing ASSERT
// leaves only this helper and not the calling test, which would go on with fewer entries.
void StoreOneOfEach(UserPref& p) {
  ASSERT_TRUE(p.SetPrefBool("S", "bool", true));
  ASSERT_TRUE(p.SetPrefColRef("S", "colour", 0x00123456));
  auto* seq = new NVectorUInt(1, 3);
  for (ULONG i = 0; i < 3; ++i) seq->Set(100 + i, i);
  ASSERT_TRUE(p.SetPrefColSeq("S", "sequence", seq));
  auto* paths = new NStringChar(1, 2);
  paths->Set("/data/a.slv", 0);
  paths->Set("/data/b.csv", 1);
  auto* types = new NVectorUInt(2, 2, 2);
  // One row for each path: the arguments are value, row and column, so the first path gets 19 and
  // 1, the second 2 and 3.
  types->Set(19, 0, 0), types->Set(1, 0, 1), types->Set(2, 1, 0), types->Set(3, 1, 1);
  ASSERT_TRUE(p.SetPrefFileList("S", "files", paths, types));
  ASSERT_TRUE(p.SetPrefFloat("S", "float", "0.25/-1/1"));
  ASSERT_TRUE(p.SetPrefFont("S", "font", kFont));
  ASSERT_TRUE(p.SetPrefInt("S", "int", "-7/-20/0"));
  ASSERT_TRUE(p.SetPrefStr("S", "string", "hello there"));
  ASSERT_TRUE(p.SetPrefUInt("S", "uint", "7/0/20"));
  WINDOWPLACEMENT place = Placement(10);
  ASSERT_TRUE(p.SetPrefWinPlace("S", "window", &place));
  auto* xforms = new TransformOptionsTR;
  xforms->SetSmooth(9);
  ASSERT_TRUE(xforms->SetArrayIdx(1) && xforms->SetArray(1, XFM_Smooth));
  ASSERT_TRUE(p.SetPrefXForms("S", "xforms", xforms));
}

// Saves one entry of each type, then reads the file through a second preference object. That way
// the values must come from disk and not from the tree they were set in.
TEST_F(UserPrefTest, EveryEntryTypeSurvivesASetFile) {
  UserPref& first = makePrefs();
  StoreOneOfEach(first);
  ASSERT_TRUE(first.CreatePrefs("set1"));
  EXPECT_STREQ(first.ActivePrefName(), "set1");
  // Kept to prove that the second object works on a new tree.
  STOR_VANE_ID oldRoot = first.Root();

  UserPref& p = makePrefs();  // reads the active name "set1" and loads it into a new tree
  ASSERT_NE(p.Root(), oldRoot);
  ASSERT_TRUE(p.LoadPrefs("set1"));
  EXPECT_EQ(p.EntryCount("S"), 11u);
  // Defaults that differ from what is stored show the stored values come back.
  EXPECT_TRUE(p.GetPrefBool("S", "bool", false));
  EXPECT_EQ(p.GetPrefColRef("S", "colour", 0), 0x00123456u);
  // One element long, so getting three elements back rules out the default. The tag keeps it alive
  // across the call.
  auto* def = new NVectorUInt(1, 1);
  ULONG defTag = def->Tag();
  NVectorUInt* seq = p.GenPrefColSeq("S", "sequence", def);
  ASSERT_NE(seq, nullptr);
  ASSERT_EQ(seq->DimensionSize(0), 3u);
  EXPECT_EQ(seq->Get(2), 102u);
  def->UnTag(defTag);
  NStringChar* paths = nullptr;
  NVectorUInt* types = nullptr;
  ASSERT_TRUE(p.GetPrefFileList("S", "files", paths, types));
  ASSERT_NE(paths, nullptr);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(Column(paths, 0), (std::vector<std::string>{"/data/a.slv", "/data/b.csv"}));
  EXPECT_EQ(std::vector<ULONG>({types->Get(0, 0), types->Get(0, 1), types->Get(1, 0), types->Get(1, 1)}),
            std::vector<ULONG>({19, 1, 2, 3}));
  EXPECT_EQ(p.GetPrefFloat("S", "float", "9/0/9"), 0.25f);
  Font font;
  ASSERT_TRUE(p.GetPrefFont("S", "font", "x", font));
  EXPECT_STREQ(font.GetLogFont().lfFaceName, "Courier New");
  EXPECT_EQ(p.GetPrefInt("S", "int", "1/0/1"), -7);
  EXPECT_EQ(Took(p.GenPrefStr("S", "string", "other")), "hello there");
  EXPECT_EQ(p.GetPrefUInt("S", "uint", "1/0/1"), 7u);
  // Filled with other values first, so the comparison fails if the reader leaves any field unset.
  WINDOWPLACEMENT place = Placement(900);
  ASSERT_TRUE(p.GetPrefWinPlace("S", "window", &place));
  WINDOWPLACEMENT want = Placement(10);
  EXPECT_EQ(std::memcmp(&place, &want, sizeof want), 0);
  TransformOptionsTR* xforms = p.GenPrefXForms("S", "xforms");
  ASSERT_NE(xforms, nullptr);
  EXPECT_EQ(xforms->GetSmooth(), 9u);
  EXPECT_EQ(p.EntryCount("S"), 11u) << "nothing was re-created from a default";
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(UserPrefTest, EntriesAreListedLastFirstWithLetterAndValueText) {
  UserPref& p = makePrefs();
  ASSERT_TRUE(p.SetPrefUInt("Sec", "a", "3/0/9"));
  ASSERT_TRUE(p.SetPrefBool("Sec", "b", true));
  ASSERT_TRUE(p.SetPrefStr("Sec", "c", "text c"));
  ASSERT_TRUE(p.SetPrefStr("Other", "z", "z"));
  NStringChar* rows = p.GenEnumEntries("Sec");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->DimensionSize(1), 3u);
  // The entry added last is listed first.
  EXPECT_EQ(Column(rows, 0), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"S", "B", "U"}));
  // A number is listed with its limits, as "3/0/9", and a true boolean as "1"; these are the forms
  // the table setter reads.
  EXPECT_EQ(Column(rows, 2), (std::vector<std::string>{"text c", "1", "3/0/9"}));
  // The listing is a new record, so the test has to drop it.
  rows->ShakeTag();
  NStringChar* sections = p.GenEnumSections();
  EXPECT_EQ(Column(sections, 0), (std::vector<std::string>{"Other", "Sec"}));
  sections->ShakeTag();
  // A null section counts the whole set: three entries in "Sec" and one in "Other".
  EXPECT_EQ(p.EntryCount(nullptr), 4u);
  EXPECT_EQ(p.GenEnumEntries("Empty"), nullptr);
}

TEST_F(UserPrefTest, EntriesSetFromATableReadBack) {
  UserPref& p = makePrefs();
  auto* table = new NStringChar(2, 3, 3);
  // The columns are key, type letter and value text, the same layout GenEnumEntries gives.
  const char* rows[3][3] = {{"k1", "U", "4/1/8"}, {"k2", "C", "255"}, {"k3", "B", "1"}};
  for (ULONG r = 0; r < 3; ++r)
    for (ULONG c = 0; c < 3; ++c) table->Set(rows[r][c], r, c);
  ASSERT_TRUE(p.SetPrefEntries("T", table));
  EXPECT_EQ(p.GetPrefUInt("T", "k1", "0/0/0"), 4u);
  EXPECT_EQ(p.GetPrefColRef("T", "k2", 0), 255u);
  EXPECT_TRUE(p.GetPrefBool("T", "k3", false)) << "the editor's own text of a boolean reads back";
  // Only the value text of the first row changes: 9 lies above its own upper limit of 8. The table
  // can be reused because the setter did not take it over.
  table->Set("9/1/8", 0, 2);
  EXPECT_FALSE(p.SetPrefEntries("T", table));
  // Two messages are expected, the parser's reason and then the table call's own failure.
  EXPECT_TRUE(Posted("UserPref::ParseDefStrUInt value out of specified range."));
  EXPECT_TRUE(Posted("UserPref::SetPrefEntries failed to store data within Sv."));
  table->ShakeTag();
}

TEST_F(UserPrefTest, SetNamesAreCertified) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"my set!", "my_set_"},
      {"Plain_09", "Plain_09"},
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string(256, 'b'), std::string(255, 'b')},  // the active-name setter refuses 256
      {std::string(255, 'c'), std::string(255, 'c')},
      {"\xC3\xA9t\xC3\xA9", "__t__"},
  };
  for (const Case& c : cases) {
    // The name is rewritten in place, so it needs a writable buffer, and the terminator is added
    // by hand because the string's range leaves it out. The last case shows that the work is done
    // byte by byte: each accented letter is two bytes and becomes two underscores.
    std::vector<char> buffer(c.in.begin(), c.in.end());
    buffer.push_back('\0');
    UserPref::CertifyPrefName(buffer.data());
    EXPECT_EQ(std::string(buffer.data()), c.out) << c.in;
  }
  UserPref& p = makePrefs();
  // LoadPrefs shortens the name to 255 characters before making it active; passed directly to
  // SetActivePrefName, 256 characters would be refused. The name is set even though the load
  // fails.
  EXPECT_FALSE(p.LoadPrefs(std::string(256, 'd').c_str())) << "no such set file";
  EXPECT_EQ(std::string(p.ActivePrefName()), std::string(255, 'd')) << "a long name still becomes active";
}

TEST_F(UserPrefTest, DeletingTheActiveSetKeepsTheTreeAndEmptiesTheName) {
  UserPref& p = makePrefs();
  ASSERT_TRUE(p.SetPrefStr("S", "k", "v"));
  ASSERT_TRUE(p.CreatePrefs("gone"));
  ASSERT_TRUE(std::filesystem::exists(setFile("gone")));
  // Deletion removes the file and empties the active name but leaves the entries in memory, so a
  // save afterwards has no name to write to and must fail.
  ASSERT_TRUE(p.DeletePrefs("gone"));
  EXPECT_FALSE(std::filesystem::exists(setFile("gone")));
  EXPECT_STREQ(p.ActivePrefName(), "");
  // The generated name is an empty text, not null, when no set is active.
  EXPECT_EQ(Took(p.GenActivePrefName()), "");
  EXPECT_EQ(p.EntryCount("S"), 1u);
  EXPECT_FALSE(p.SaveActivePref());
  EXPECT_TRUE(Posted("UserPref::SaveActivePref failed because there is no Active Preference Set."));
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(UserPrefTest, AMissingSetLeavesAnEmptySetActive) {
  UserPref& p = makePrefs();
  ASSERT_TRUE(p.SetPrefStr("S", "k", "v"));
  // The failed load has already dropped the old entries and switched the name, so "k" is gone and
  // the next save creates absent.prf.
  EXPECT_FALSE(p.LoadPrefs("absent"));
  EXPECT_TRUE(Posted("UserPref::LoadPrefs Sv faied to load new Prefences (file missing or wrong type)."));
  EXPECT_STREQ(p.ActivePrefName(), "absent");
  EXPECT_EQ(p.EntryCount(nullptr), 0u);
  EXPECT_TRUE(p.SaveActivePref()) << "the set is written anew";
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"absent.prf"});
}

TEST_F(UserPrefTest, SetNamesAreListedSortedByName) {
  UserPref& p = makePrefs();
  EXPECT_EQ(p.GenAllPrefNames(), nullptr);
  // Written out of order, with one file of another kind that must not be listed. The content "x"
  // is no valid set, which shows that listing goes by file name alone.
  for (const char* name : {"delta.prf", "Alpha.prf", "charlie.prf", "bravo.prf", "notes.txt"})
    testkit::WriteWhole(prefsFolder() / name, "x");
  NStringChar* names = p.GenAllPrefNames();
  // The extension is removed from the listed names.
  EXPECT_EQ(Column(names, 0), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  names->ShakeTag();
}

TEST_F(UserPrefTest, AFailedSaveLeavesThePreviousSetFile) {
  UserPref& p = makePrefs();
  ASSERT_TRUE(p.SetPrefStr("S", "k", "first"));
  ASSERT_TRUE(p.CreatePrefs("kept"));
  // The file's bytes are kept to compare with after the failed save.
  std::string before = testkit::ReadWhole(setFile("kept"));
  ASSERT_FALSE(before.empty());
  // The tree now differs from the file, so a save that got through would change the bytes.
  ASSERT_TRUE(p.SetPrefStr("S", "k", "second"));
  store()->failWrites = true;
  EXPECT_FALSE(p.SaveActivePref());
  EXPECT_TRUE(Posted("UserPref::CreatePrefs Sv faied to Save prefences file."));
  EXPECT_EQ(testkit::ReadWhole(setFile("kept")), before);
  // The folder holds just the old file, so a failed save must not leave a partial or temporary one
  // behind.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.prf"});
}

// The folder's path names a file for the save: no user, root included, can create a file there.
TEST_F(UserPrefTest, ASaveIntoAFolderThatCannotBeWrittenLeavesThePreviousSetFile) {
  UserPref& p = makePrefs();
  ASSERT_TRUE(p.SetPrefStr("S", "k", "first"));
  ASSERT_TRUE(p.CreatePrefs("kept"));
  std::string before = testkit::ReadWhole(setFile("kept"));
  ASSERT_TRUE(p.SetPrefStr("S", "k", "second"));
  namespace fs = std::filesystem;
  // The real folder is moved aside with its set file, and a plain file takes its path.
  const fs::path moved = prefsFolder().string() + ".moved";
  fs::rename(prefsFolder(), moved);
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(prefsFolder()) << "a file";
  EXPECT_FALSE(p.SaveActivePref());
  EXPECT_EQ(testkit::ReadWhole(prefsFolder().string()), "a file");
  // The folder goes back before the remaining checks, because they read the set file through its
  // usual path.
  fs::remove(prefsFolder());
  fs::rename(moved, prefsFolder());
  // Only the opening words are matched, so the test does not depend on which step of the save
  // reports the failure.
  EXPECT_TRUE(Posted("UserPref::CreatePrefs Sv faied to"));
  EXPECT_EQ(testkit::ReadWhole(setFile("kept")), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.prf"});
}

TEST_F(UserPrefTest, ActiveNamesOfTooManyCharactersAreRefused) {
  UserPref& p = makePrefs();
  EXPECT_FALSE(p.SetActivePrefName(nullptr));
  EXPECT_TRUE(Posted("UserPref::SetActivePrefName missing input parameter."));
  // One character over the limit: 255 is the longest name that can be active.
  EXPECT_FALSE(p.SetActivePrefName(std::string(256, 'n').c_str()));
  EXPECT_TRUE(Posted("UserPref::SetActivePrefName input parameter too large."));
  // A valid name is still accepted after the refusals.
  EXPECT_TRUE(p.SetActivePrefName("fine"));
  EXPECT_EQ(Took(p.GenActivePrefName()), "fine");
}

}  // namespace
