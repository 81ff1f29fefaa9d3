/*
 * Pins down how "@n" tags in a list of axis names are replaced, either in the one entry that a
 * selection's number picks or in every tagged entry at once. Each test builds a Names list, hands
 * its raw list to ViewServer and compares the texts afterwards, so an entry touched by mistake
 * shows as clearly as the one that was meant. Overlong texts mark where reading and writing are
 * cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/views/view_server.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

// A base-1 (or base-0) list of the texts, held by the holder.
struct Names {
  MvNames* list;
  // Text k lands at index base + k. The reference taken here is the one the destructor gives back.
  Names(std::vector<std::string> texts, ULONG base = 1) : list(new MvNames(static_cast<ULONG>(texts.size()), base)) {
    list->AddRef();
    for (ULONG k = 0; k < texts.size(); ++k) list->Set(base + k, texts[k].c_str());
  }
  ~Names() { list->Release(); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (ULONG k = 0; k < list->Size(); ++k) out.push_back(list->Ref(list->GetBaseIndex() + k));
    return out;
  }
};

// The name is held across the call, so a reference taken and dropped inside cannot destroy it
// early.
void tag(Names& names, const std::string& selection, ULONG n) {
  MvName* name = new MvName(selection.c_str(), 0);
  name->AddRef();
  ViewServer::TagAxisName(names.list, name, n);
  name->Release();
}

using Texts = std::vector<std::string>;

TEST(TagAxisName, TheEntryTheSelectionNumbersTakesTheNewTag) {
  // Each case passes 4 as the new number. With "Scores:3" the third entry goes from X@2 to X@4,
  // while the second, with the same text, must stay.
  struct Case {
    std::string selection;
    Texts after;
  } cases[] = {
      {"Scores:3", {"A", "X@2", "X@4", "B"}},
      {"Scores:", {"A", "X@2", "X@2", "B"}},              // no number: entry 0, not in the list
      {"Scores", {"A", "X@2", "X@2", "B"}},               // no colon
      {"Scores:4", {"A", "X@2", "X@2", "B"}},             // entry 4 is not tagged
      {"Scores:9", {"A", "X@2", "X@2", "B"}},             // beyond the list
      {"Scores:00000000003", {"A", "X@2", "X@4", "B"}},   // 11 characters after the colon
      {"Scores:000000000003", {"A", "X@2", "X@2", "B"}},  // 12: cut to 11, which read 0
      {std::string(280, 'S') + ":3", {"A", "X@2", "X@2", "B"}},  // the colon lies past 271
  };
  for (const Case& c : cases) {
    Names names({"A", "X@2", "X@2", "B"});
    tag(names, c.selection, 4);
    EXPECT_EQ(names.texts(), c.after) << c.selection.substr(0, 20);
  }
}

TEST(TagAxisName, ALongEntryIsReadAndWrittenCutAt255) {
  Names far({std::string(300, 'x') + "@2"});
  tag(far, "s:1", 4);
  EXPECT_EQ(far.texts()[0], std::string(300, 'x') + "@2") << "the tag lies past 255";
  // 254 characters and "@2" make 256. The @ is the 255th, so it is still found, but no digit of
  // "@45" fits after it.
  Names near({std::string(254, 'x') + "@2"});
  tag(near, "s:1", 45);
  EXPECT_EQ(near.texts()[0], std::string(254, 'x') + "@") << "the new tag is cut at the field";
  Names twice({"a@1@2"});
  tag(twice, "s:1", 9);
  EXPECT_EQ(twice.texts()[0], "a@9") << "from the first @ on";
}

TEST(RetagAxisNames, EveryTaggedEntryOfABaseOneListTakesTheNumber) {
  Names names({"a@1", "b", "c@2@3", "@"});
  EXPECT_TRUE(ViewServer::RetagAxisNames(names.list, 7));
  EXPECT_EQ(names.texts(), (Texts{"a@7", "b", "c@7", "@7"}));
  // A base-0 list is refused as a null one is: the answer is false and "a@1" keeps its tag.
  Names zero({"a@1", "b"}, 0);
  EXPECT_FALSE(ViewServer::RetagAxisNames(zero.list, 7));
  EXPECT_EQ(zero.texts(), (Texts{"a@1", "b"}));
  EXPECT_FALSE(ViewServer::RetagAxisNames(nullptr, 7));
  // The first @ sits beyond the cut and is not seen. The second is character 1023, the last that
  // fits, so "@35" shrinks to "@".
  Names longOne({std::string(1100, 'y') + "@1", std::string(1022, 'z') + "@1"});
  EXPECT_TRUE(ViewServer::RetagAxisNames(longOne.list, 35));
  EXPECT_EQ(longOne.texts()[0], std::string(1100, 'y') + "@1") << "the tag lies past 1023";
  EXPECT_EQ(longOne.texts()[1], std::string(1022, 'z') + "@") << "cut at 1023";
}

}  // namespace
