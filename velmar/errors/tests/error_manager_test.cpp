/*
 * Drives the error store through its public calls and the text formatter on its own. The store
 * tests declare errors or post messages, then read them back by record pointer or walk them from
 * the newest to the older ones, so the order of declarations matters in them. They share the
 * fixture's handle_, which a test that restarts the store must replace. The late-free tests add a
 * hand-moved clock, and the formatter tests build parameter chains directly without a store.
 */
#include "velmar/errors/error_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/heap.h"
#include "platform/kernel/local_time.h"
#include "velmar/errors/error_text.h"
#include "testing/error_store_test.h"
#include "velmar/memory/heap_manager.h"

namespace {

using testkit::ErrorStoreTest;

// Drops the result of err_GetError, so the text given for a failed read comes back like any other;
// a pointer left null becomes an empty string.
std::string errorText(void* record) {
  char* text = nullptr;
  err_GetError(record, text);
  return text ? text : "";
}

TEST_F(ErrorStoreTest, DeclarationIsStoredAsGiven) {
  // The null source and the severity 7 are not kept as given: the record reads back a fixed source
  // text and severity 3.
  void* r = err_Declare(nullptr, 7, 20802, 3, ERR_PARAM_UNSIGNED, 11u, ERR_PARAM_UNSIGNED, 10u, ERR_PARAM_UNSIGNED, 1u);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err_IsError(), r);
  char* source = nullptr;
  ULONG severity = 0, code = 0, count = 0, kind = 0;
  ASSERT_TRUE(err_GetSource(r, source));
  EXPECT_STREQ(source, "No source supplied");
  ASSERT_TRUE(err_GetSeverity(r, severity));
  EXPECT_EQ(severity, 3u);
  ASSERT_TRUE(err_GetCode(r, code));
  EXPECT_EQ(code, 20802u);
  ASSERT_TRUE(err_GetNumParams(r, count));
  EXPECT_EQ(count, 3u);
  ASSERT_TRUE(err_GetParamType(r, 2, kind));
  EXPECT_EQ(kind, ERR_PARAM_UNSIGNED);
  // Parameters count from 0, so 3 is one past the last; the failed read also overwrites the kind
  // left by the read before.
  EXPECT_FALSE(err_GetParamType(r, 3, kind));
  EXPECT_EQ(kind, 0u);
  EXPECT_EQ(errorText(r), "Bit 11 lies outside the bit set of 10 bits starting at index 1.");
}

TEST_F(ErrorStoreTest, LongStringParameterIsCutTo1023Characters) {
  std::string text(2000, 'q');
  void* r = err_Declare("Test", 2, 20000, 1, ERR_PARAM_STRING, text.c_str());
  void* value = nullptr;
  ASSERT_TRUE(err_GetParam(r, 0, value));
  EXPECT_EQ(std::strlen(static_cast<char*>(value)), 1023u);
  // Message 20000 shows its parameter alone, so the whole text has the same 1023 characters.
  EXPECT_EQ(errorText(r), text.substr(0, 1023));
}

TEST_F(ErrorStoreTest, UnknownKindEndsTheDeclarationButKeepsTheRecord) {
  // Two parameters are announced, but 9 is not a known kind. The call answers null, yet the record
  // stays in the store with the one parameter read before the bad kind.
  EXPECT_EQ(err_Declare("Bad kind", 2, 10151, 2, ERR_PARAM_INT, 5, 9u, 0), nullptr);
  void* kept = err_IsError();
  ASSERT_NE(kept, nullptr);
  ULONG count = 0;
  err_GetNumParams(kept, count);
  EXPECT_EQ(count, 1u);
}

TEST_F(ErrorStoreTest, ReadersFailOnRecordsOutsideTheStore) {
  int notARecord = 0;
  ULONG code = 0;
  EXPECT_FALSE(err_GetCode(&notARecord, code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  char* text = nullptr;
  EXPECT_FALSE(err_GetError(nullptr, text));
  EXPECT_STREQ(text, "<No error recorded by error manager.>");
  // A message is a real record without an error ID, so its failure text differs from the one for
  // null.
  void* message = err_PostMessage("hello");
  EXPECT_FALSE(err_GetError(message, text));
  EXPECT_STREQ(text, "<No error ID recorded by error manager.>");
}

TEST_F(ErrorStoreTest, ErrorsAreFoundNewestFirstAndSkipMessages) {
  void* older = err_Declare("A", 1, 10151, 0);
  err_PostMessage("between");
  void* newer = err_Declare("B", 2, 10151, 0);
  EXPECT_EQ(err_IsError(), newer);
  EXPECT_EQ(err_NextError(newer), older);
  ASSERT_TRUE(err_Clear(newer));
  EXPECT_EQ(err_NextError(newer), older);  // a cleared record still leads to the older ones
  EXPECT_EQ(err_IsError(), older);
  // A second clear of the same record is refused.
  EXPECT_FALSE(err_Clear(newer));
}

TEST_F(ErrorStoreTest, ClearAllRemovesTheRecordAndEveryOlderError) {
  void* oldest = err_Declare("A", 1, 10151, 0);
  void* message = err_PostMessage("kept");
  void* middle = err_Declare("B", 2, 10151, 0);
  void* newest = err_Declare("C", 2, 10151, 0);
  // Takes B and the older A; C is newer than the starting record and stays.
  ASSERT_TRUE(err_ClearAll(middle));
  EXPECT_EQ(err_IsError(), newest);
  EXPECT_EQ(err_NextError(newest), nullptr);
  char* text = nullptr;
  EXPECT_TRUE(err_GetSource(message, text));  // messages are not errors
  EXPECT_FALSE(err_GetSource(oldest, text));
  EXPECT_TRUE(err_ClearAll(message));  // nothing older is an error
  EXPECT_EQ(err_IsError(), newest);
  EXPECT_TRUE(err_ClearAll(newest));
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(ErrorStoreTest, StoreHaltsWithItsLastHandle) {
  ULONG second = err_StartErrorHandling();
  // Handles are numbered upwards, and the store stays open until none of them is left.
  EXPECT_EQ(second, handle_ + 1);
  err_Declare("A", 2, 10151, 0);
  err_HaltErrorHandling(handle_);
  err_HaltErrorHandling(handle_);  // already closed: nothing happens
  EXPECT_FALSE(err_IsHalted());
  EXPECT_NE(err_IsError(), nullptr);
  err_HaltErrorHandling(second);
  EXPECT_TRUE(err_IsHalted());
  EXPECT_EQ(err_Declare("dropped", 2, 10151, 0), nullptr);
  // A restarted store numbers its handles from 1 again and has none of the earlier errors.
  handle_ = err_StartErrorHandling();
  EXPECT_EQ(handle_, 1u);
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(ErrorStoreTest, BoostOnlyRaises) {
  // The folder has to be named before the declaration, because a boost is reported in the log for
  // a record that is already written there.
  configureLog();
  void* r = err_Declare("Boosted", 2, 10151, 0);
  EXPECT_TRUE(err_BoostSeverity(r, 3));
  ULONG severity = 0;
  err_GetSeverity(r, severity);
  EXPECT_EQ(severity, 3u);
  EXPECT_NE(logText().find(": Previously logged error " + err_PointerText(r) +
                           " boosted from severity 2 to severity 3.\r\n"),
            std::string::npos);
  std::string before = logText();
  // 2 is below the present 3: the call still succeeds, but neither the severity nor the log
  // changes.
  EXPECT_TRUE(err_BoostSeverity(r, 2));
  err_GetSeverity(r, severity);
  EXPECT_EQ(severity, 3u);
  EXPECT_EQ(logText(), before);
  EXPECT_FALSE(err_BoostSeverity(err_PostMessage("plain"), 3));
  EXPECT_FALSE(err_BoostSeverity(nullptr, 3));
}

TEST_F(ErrorStoreTest, BoostOfAnUnloggedRecordPostsNothing) {
  void* r = err_Declare("Quiet", 1, 10151, 0);
  EXPECT_TRUE(err_BoostSeverity(r, 2));
  configureLog();
  // This post also writes the waiting record, so the log has content in which a boost message
  // would show.
  err_PostMessage("flush");
  EXPECT_EQ(logText().find("boosted"), std::string::npos);
}

// The late-free delay runs on the tick clock, which this fixture moves by hand. It starts
// 200 s before the 32-bit tick count wraps, so the ages below are measured across the wrap.
DWORD lateFreeTicks = 0;

class LateFreeTest : public ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    lateFreeTicks = 0xFFFFFFFFu - 200000u;
    platform::SetTickSource([] { return lateFreeTicks; });
  }
  void TearDown() override {
    platform::SetTickSource(nullptr);
    ErrorStoreTest::TearDown();
  }
  // Ticks are milliseconds, and the unsigned sum is meant to wrap; it does so during the 299 s
  // step.
  static void advanceSeconds(DWORD seconds) { lateFreeTicks += seconds * 1000u; }
  void* declareAndClear() {
    void* r = err_Declare("Late", 2, 10151, 0);
    EXPECT_TRUE(err_Clear(r));
    return r;
  }
  static bool live(void* record) {
    // The heap knows the block by its start, which lies kBlockHeaderBytes before the record
    // pointer.
    return HeapValidate(i_block_heap(record), 0, static_cast<char*>(record) - kBlockHeaderBytes) != 0;
  }
};

// The clears fall as 49 at 0 s, 1 at 1 s, 48 at 300 s and 2 at 451 s, so the hundredth comes at
// 451 s. At that moment the groups are 451, 450, 151 and 0 s old, and only the first is past the
// delay. Changing a loop count or a step moves the sweep.
TEST_F(LateFreeTest, HundredthClearFreesRecordsOlderThan450SecondsAndKeepsTheHead) {
  ASSERT_EQ(handle_, 1u) << "a freshly started store counts its clears from zero";
  std::vector<void*> old, recent;
  for (int i = 0; i < 49; ++i) old.push_back(declareAndClear());
  advanceSeconds(1);
  void* exactly450 = declareAndClear();  // 450 s old at the sweep: not yet more than the delay
  advanceSeconds(299);
  for (int i = 0; i < 48; ++i) recent.push_back(declareAndClear());
  advanceSeconds(151);
  void* ninetyNinth = declareAndClear();
  for (void* r : old) ASSERT_TRUE(live(r)) << "no sweep before the 100th clear";
  void* head = declareAndClear();

  for (void* r : old) EXPECT_FALSE(live(r)) << "cleared 451 s before the sweep";
  EXPECT_TRUE(live(exactly450));
  for (void* r : recent) EXPECT_TRUE(live(r)) << "cleared 151 s before the sweep";
  EXPECT_TRUE(live(ninetyNinth));
  EXPECT_TRUE(live(head));
  EXPECT_EQ(err_IsError(), nullptr);
}

// Codes without a text of their own, here 0xC0000091 and 0, share the unknown-type text.
TEST(ExceptionStrings, NameTheirCodes) {
  struct Case {
    ULONG code;
    const char* text;
  } cases[] = {
      {0x80000002u, "Datatype Misalignment Exception"},  {0xC0000005u, "Access Violation Exception"},
      {0xC000008Eu, "Floating Point Divide By Zero Exception"}, {0xC0000094u, "Integer Divide by Zero Exception"},
      {0xC0000096u, "Privileged Instruction Exception"}, {0xC0000091u, "C Exception: Unknown Type"},
      {0u, "C Exception: Unknown Type"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetExceptionString(c.code), c.text) << std::hex << c.code;
}

// Parameters as a declaration stores them, for the formatter alone.
struct Params {
  // Reused by each chain call, so a chain holds until the next call on the same object, and takes
  // three kinds at most.
  errstore::ParamNode nodes[3];
  int i = 42;
  unsigned u = 7;
  float f = 2.5f;
  double d = 0.125;
  // Has no default, so it must be set before a chain with a string parameter is built.
  const char* s;
  errstore::ParamNode* chain(std::initializer_list<ULONG> kinds) {
    int n = 0;
    for (ULONG k : kinds) {
      void* v = k == ERR_PARAM_INT ? static_cast<void*>(&i) : k == ERR_PARAM_UNSIGNED ? static_cast<void*>(&u)
              : k == ERR_PARAM_FLOAT ? static_cast<void*>(&f) : k == ERR_PARAM_DOUBLE ? static_cast<void*>(&d)
              : const_cast<char*>(s);
      nodes[n] = errstore::ParamNode{k, v, nullptr};
      if (n) nodes[n - 1].next = &nodes[n];
      ++n;
    }
    // No kinds give a null chain, which is how a template without parameters is tested.
    return n ? nodes : nullptr;
  }
};

// A conversion that does not fit the next parameter is copied as it stands and does not use that
// parameter up. With a string followed by an int, "%d and %s" keeps its %d, and %s then takes the
// string. "%%" and "%ld" are copied too, so in "100%% %ld %u" the single unsigned 7 reaches %u. An
// int may feed %o and %c: 42 gives 52 in octal and the character *.
TEST(FormatTemplate, FillsConversionsWhoseKindsAgree) {
  struct Case {
    const char* templ;
    std::initializer_list<ULONG> kinds;
    const char* expected;
  } cases[] = {
      {"%d and %s", {ERR_PARAM_INT, ERR_PARAM_STRING}, "42 and text"},
      {"%d and %s", {ERR_PARAM_STRING, ERR_PARAM_INT}, "%d and text"},
      {"%+8.3f|%e", {ERR_PARAM_FLOAT, ERR_PARAM_DOUBLE}, "  +2.500|1.250000e-01"},
      {"%x %X %o", {ERR_PARAM_UNSIGNED, ERR_PARAM_UNSIGNED, ERR_PARAM_INT}, "7 7 52"},
      {"100%% %ld %u", {ERR_PARAM_UNSIGNED}, "100%% %ld 7"},
      {"%s %s", {ERR_PARAM_STRING}, "text %s"},
      {"tail %", {}, "tail %"},
      {"%c", {ERR_PARAM_INT}, "*"},
  };
  Params p;
  p.s = "text";
  for (const Case& c : cases) EXPECT_EQ(err_FormatTemplate(c.templ, p.chain(c.kinds)), c.expected) << c.templ;
}

TEST(FormatTemplate, WideConversionsNeverOverflow) {
  Params p;
  std::string wide = err_FormatTemplate("[%9999d]", p.chain({ERR_PARAM_INT}));
  // Two brackets around a field of 9999 characters: 1 + 9999 + 1 = 10001.
  EXPECT_EQ(wide.size(), 10001u);
  EXPECT_EQ(wide.substr(wide.size() - 4), " 42]");
  // A width past any sensible text is copied as it stands rather than formatted.
  EXPECT_EQ(err_FormatTemplate("%999999999d!", p.chain({ERR_PARAM_INT})), "%999999999d!");
}

TEST(FormatTemplate, PointersTakeOneFixedForm) {
  // Short values are padded to eight digits, longer ones keep all their digits.
  EXPECT_EQ(err_PointerText(reinterpret_cast<void*>(0xABCDu)), "0000ABCD");
  EXPECT_EQ(err_PointerText(reinterpret_cast<void*>(0x12345678ABull)), "12345678AB");
  void* ptr = reinterpret_cast<void*>(0xBEEFu);
  // The node holds the address of the pointer variable, not the pointer itself.
  errstore::ParamNode node{ERR_PARAM_POINTER, &ptr, nullptr};
  EXPECT_EQ(err_FormatTemplate("at %p, %10p", &node), "at 0000BEEF, %10p");
}

}  // namespace
