/*
 * Tests a holder of transform settings whose record keeps an ordered list of method numbers and
 * the parameters of those methods. Archives of that record are compared word by word, cut back to
 * earlier layouts and damaged, to fix what each form restores and which blocks are refused. The
 * same record also feeds the log and choice texts, the questions about what a selection needs, and
 * a plain settings struct that is filled in both directions.
 */
#include "velmar/data/transform_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/lang.h"
#include "platform/com/com.h"
#include "shared/record_messages.h"
#include "testing/declared_error_test.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

typedef std::vector<unsigned char> Bytes;

class TransformOptionsTest : public testkit::DeclaredErrorTest {};

// Copies the bytes instead of casting the pointer, so any offset works whatever its alignment.
ULONG wordAt(const unsigned char* b, size_t at) {
  ULONG w;
  std::memcpy(&w, b + at, 4);
  return w;
}

void putWord(Bytes& b, size_t at, ULONG w) { std::memcpy(b.data() + at, &w, 4); }

// The float's bit pattern, so that a float field can be compared exactly with a word of the
// archive.
ULONG bits(float f) {
  ULONG w;
  std::memcpy(&w, &f, 4);
  return w;
}

void select(TransformOptions& t, std::vector<ULONG> methods) {
  t.GetTransformOptionsTR()->SetUsedMethods(static_cast<ULONG>(methods.size()), methods.data());
}

// Every field a distinct value, so each offset names one field.
void fillDistinct(TransformOptionsTR& r) {
  const ULONG methods[] = {9, 1, 14};
  r.SetUsedMethods(3, methods);
  // SetUsedMethods fills the list from entry 1, so entry 0 carries no method; zeroing it gives the
  // archive a known word at offset 8.
  r.m_uArray[0] = 0;
  r.SetDerivative(101);
  r.SetSmooth(102);
  r.SetMultiplyVal(1.5f);
  r.SetNormalize(2.5f);
  r.SetSubButton1(false);
  r.SetSubValue(3.5f);
  r.SetSubButton2(true);
  r.SetSubVar(108);
  r.SetDivChoice(4);
  r.SetDivVar(110);
  r.SetDivMaskSmp(111);
  r.SetDivSmpMaskFlag(true);
  r.SetBLChoice(2);
  r.SetBLSmpToSub(114);
  r.SetBLMaskSmp(115);
  r.SetBLSmpMaskFlag(true);
  r.SetMSCMaskSmp(117);
  r.SetMSCSmpMaskFlag(true);
  r.m_uCalTransferWindow = 119;
  r.SetAlignWindowSize(120);
  r.SetAlignSmp(121);
  r.SetDivSmp(122);
  r.SetMultChoice(1);
  r.SetMultSmpIdx(124);
}

Bytes archiveOf(TransformOptions& t) {
  ULONG size = 0;
  unsigned char* block = t.Archive(size);
  Bytes out(block, block + size);
  t.FreeArchive(block);
  return out;
}

TEST_F(TransformOptionsTest, FlatArchiveFieldOffsets) {
  TransformOptions t;
  fillDistinct(*t.GetTransformOptionsTR());
  ULONG size = 0;
  unsigned char* block = t.Archive(size);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(size, 196u);
  EXPECT_EQ(t.GetArchiveSize(), 196u);
  // The format word comes first, then the count, then 21 list words at offsets 8 to 91, and the
  // settings from 92 on. List entry 0 holds no method, so the three selected ones sit at 12, 16
  // and 20.
  struct Field {
    size_t at;
    ULONG value;
  } fields[] = {
      {0, 32761},       {4, 3},           {8, 0},           {12, 9},          {16, 1},   {20, 14},
      {24, 0},          {88, 0},          {92, 101},        {96, 102},        {100, bits(1.5f)},
      {104, bits(2.5f)}, {108, 0},        {112, bits(3.5f)}, {116, 1},        {120, 108}, {124, 4},
      {128, 110},       {132, 111},       {136, 1},         {140, 2},         {144, 114}, {148, 115},
      {152, 1},         {156, 117},       {160, 1},         {164, 119},       {168, 120}, {172, 121},
      {176, 122},       {180, 1},         {184, 124},       {188, 0},         {192, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(wordAt(block, f.at), f.value) << "offset " << f.at;
  // The packed tree frees archives with i_free: the block must come from i_malloc.
  EXPECT_NE(i_block_heap(block), HANDLE(0));
  EXPECT_TRUE(i_free(block));
}

TEST_F(TransformOptionsTest, FlatArchiveRoundTripsAndValidates) {
  TransformOptions t;
  fillDistinct(*t.GetTransformOptionsTR());
  Bytes bytes = archiveOf(t);
  TransformOptions back;
  EXPECT_FALSE(back.isValid());
  // The DataType:: prefix reaches the overload that takes a pointer and a size and answers the
  // address after the last byte read. That is 188 of 196: the two closing words are written but
  // not read back.
  unsigned char* past = back.DataType::Restore(bytes.data(), static_cast<ULONG>(bytes.size()));
  ASSERT_EQ(past, bytes.data() + 188);
  EXPECT_TRUE(back.isValid());
  EXPECT_TRUE(back.CompareTransforms(t));
  EXPECT_EQ(archiveOf(back), bytes);
}

// An older form: the newest archive cut to the form's length under that format word, or the
// oldest layout (count, 50 method words, format word) in front of the same fields.
Bytes olderForm(const Bytes& newest, ULONG format, ULONG length, bool oldest) {
  Bytes form(newest.begin(), newest.begin() + length);
  putWord(form, 0, format);
  if (!oldest) return form;
  // The oldest head takes 52 words, or 208 bytes, where the newest has 92 bytes in front of the
  // same settings, so the oldest form is 116 bytes longer. Only 21 of its 50 method words are
  // filled; the rest stay 0.
  Bytes head(4 * 52, 0);
  putWord(head, 0, wordAt(newest.data(), 4));
  std::memcpy(head.data() + 4, newest.data() + 8, 21 * 4);
  putWord(head, 4 * 51, format);
  head.insert(head.end(), form.begin() + 92, form.end());
  return head;
}

// The format word decides how far a form reaches. 32765 ends at 168 bytes, 32764 adds the align
// fields up to 176, 32763 the divide sample up to 180, and 32761 the multiply fields up to 188.
// The align, divide and multiply samples come back as 1 where the form lacks them.
TEST_F(TransformOptionsTest, OlderFlatForms) {
  TransformOptions reference;
  TransformOptionsTR& r = *reference.GetTransformOptionsTR();
  fillDistinct(r);
  // A stored 0 shows how the divide choice is treated: forms 32765 to 32763 turn it into 1, while
  // 32762 and 32761 keep it. The 124-byte forms end just before it, at offset 124, so their 3 does
  // not come from the block.
  r.SetDivChoice(0);
  Bytes newest = archiveOf(reference);

  struct Case {
    ULONG format, consumed, divChoice;
    bool alignRead, divSmpRead, multRead;
  } cases[] = {
      {40000, 124, 3, false, false, false}, {32766, 124, 3, false, false, false},
      {32765, 168, 1, false, false, false}, {32764, 176, 1, true, false, false},
      {32763, 180, 1, true, true, false},   {32762, 180, 0, true, true, false},
      {32761, 188, 0, true, true, true},
  };
  for (bool oldest : {false, true}) {
    for (const Case& c : cases) {
      Bytes form = olderForm(newest, c.format, c.consumed, oldest);
      form.resize(form.size() + 8, 0xEE);  // whatever follows is not read
      TransformOptions t;
      const unsigned char* past = t.DataType::Restore(form.data(), static_cast<ULONG>(form.size()));
      ASSERT_NE(past, nullptr) << c.format;
      const TransformOptionsTR& back = *t.GetTransformOptionsTR();
      EXPECT_EQ(ULONG(past - form.data()), c.consumed + (oldest ? 116 : 0)) << c.format;
      // Whatever form was read, the record afterwards carries the newest format word.
      EXPECT_EQ(back.GetFormat(), 32761u);
      EXPECT_EQ(back.GetArrayIdx(), 3u);
      EXPECT_EQ(back.GetArray(3), 14u);
      EXPECT_EQ(back.GetSubVar(), 108u);
      EXPECT_EQ(back.GetDivChoice(), c.divChoice) << c.format;
      EXPECT_EQ(back.GetAlignSmp(), c.alignRead ? 121u : 1u) << c.format;
      EXPECT_EQ(back.GetDivSmp(), c.divSmpRead ? 122u : 1u) << c.format;
      EXPECT_EQ(back.GetMultSmp(), c.multRead ? 124u : 1u) << c.format;
      EXPECT_TRUE(t.isValid());
    }
  }
}

TEST_F(TransformOptionsTest, FlatFormsThatCannotBeReadAreRefused) {
  TransformOptions reference;
  select(reference, {3, 1});
  Bytes newest = archiveOf(reference);
  std::vector<std::pair<const char*, Bytes>> cases;
  Bytes count = newest;
  // The list has 21 entries and entry 0 holds no method, so 20 is the highest count that fits. The
  // oldest layout keeps its count in the first word, which is why the next case writes at offset
  // 0.
  putWord(count, 4, 21);
  cases.push_back({"count past the list", count});
  cases.push_back({"oldest count past the list", olderForm(newest, 32761, 188, true)});
  putWord(cases.back().second, 0, 21);
  Bytes unknown = newest;
  putWord(unknown, 0, 32760);
  cases.push_back({"format word of no form", unknown});
  cases.push_back({"oldest form with an unknown format word", olderForm(newest, 51, 188, true)});
  // One byte less than the 188 that this form needs.
  cases.push_back({"cut short", Bytes(newest.begin(), newest.begin() + 187)});
  for (auto& c : cases) {
    TransformOptions t;
    // One method is set beforehand, so a refused block that had touched the list would show in the
    // total.
    select(t, {4});
    EXPECT_EQ(t.DataType::Restore(c.second.data(), static_cast<ULONG>(c.second.size())), nullptr) << c.first;
    EXPECT_EQ(testkit::NewestError(), kDataTypeErrPacked) << c.first;
    EXPECT_EQ(t.GetUsedTotal(), 1u) << c.first;  // untouched
    EXPECT_FALSE(t.isValid());
  }

  // Method numbers no table knows are dropped from the list.
  Bytes strange = newest;
  // Four methods are claimed: 0, 15, 3 and 0xFFFFFFFF. Methods run from 1 to 14, so just 3
  // survives, and it moves up to entry 1.
  putWord(strange, 4, 4);
  putWord(strange, 12, 0);
  putWord(strange, 16, 15);
  putWord(strange, 20, 3);
  putWord(strange, 24, 0xFFFFFFFF);
  TransformOptions t;
  ASSERT_NE(t.DataType::Restore(strange.data(), static_cast<ULONG>(strange.size())), nullptr);
  EXPECT_EQ(t.GetUsedTotal(), 1u);
  EXPECT_EQ(t.GetTransformOptionsTR()->GetArray(1), 3u);
}

TEST_F(TransformOptionsTest, DroppedMethodNumbersAreDeclaredWithTheirCount) {
  TransformOptions reference;
  select(reference, {3, 1});
  Bytes newest = archiveOf(reference);
  TransformOptions clean;
  ASSERT_NE(clean.DataType::Restore(newest.data(), static_cast<ULONG>(newest.size())), nullptr);
  EXPECT_EQ(err_IsError(), nullptr) << "a sound list reads without a word";

  Bytes strange = newest;
  putWord(strange, 4, 4);
  putWord(strange, 12, 0);
  putWord(strange, 16, 15);
  putWord(strange, 20, 3);
  putWord(strange, 24, 0xFFFFFFFF);
  TransformOptions t;
  ASSERT_NE(t.DataType::Restore(strange.data(), static_cast<ULONG>(strange.size())), nullptr);
  EXPECT_EQ(t.GetUsedTotal(), 1u);
  // The restore still succeeds, so the loss is declared as a warning, and its one parameter points
  // to the number of methods dropped.
  void* warning = err_IsError();
  ULONG severity = 0, count = 0;
  void* dropped = nullptr;
  ASSERT_TRUE(err_GetSeverity(warning, severity));
  EXPECT_EQ(severity, ERR_WARNING);
  EXPECT_EQ(testkit::NewestError(), kMsgMethodsDropped);
  ASSERT_TRUE(err_GetNumParams(warning, count));
  ASSERT_EQ(count, 1u);
  ASSERT_TRUE(err_GetParam(warning, 0, dropped));
  EXPECT_EQ(*static_cast<unsigned*>(dropped), 3u) << "0, 15 and 0xFFFFFFFF";
}

TEST_F(TransformOptionsTest, LogText) {
  auto logOf = [](TransformOptions& t) {
    char* text = t.GetLogText();
    std::string s = text;
    i_free(text);
    return s;
  };
  TransformOptions t;
  EXPECT_EQ(logOf(t), "No transform methods selected");
  select(t, {9, 1});
  TransformOptionsTR& r = *t.GetTransformOptionsTR();
  r.SetDivChoice(4);
  r.SetDivVar(7);
  r.SetDerivative(15);
  // Items follow the order of selection, not the method numbers. Divide By shows the name of its
  // choice and then the variable; the derivative shows its window.
  EXPECT_EQ(logOf(t), "Divide By [Value at variable](7),1st Derivative(15)");

  // 34 + 18 + 18 = 70 characters of texts fit; the next 18 would pass 76.
  select(t, {9, 1, 2, 1, 3});
  EXPECT_EQ(logOf(t), "Divide By [Value at variable](7),1st Derivative(15),2nd Derivative(15),...");
  select(t, {9, 1, 2, 4});  // 70 + 5 = 75: everything fits
  EXPECT_EQ(logOf(t), "Divide By [Value at variable](7),1st Derivative(15),2nd Derivative(15),Log10");
  r.SetNormalize(1e30f);
  select(t, {6, 6, 6});
  // Each item has 23 characters, so three of them with two commas make 71 and no dots are needed.
  EXPECT_EQ(logOf(t), "Normalize(1.000000e+30),Normalize(1.000000e+30),Normalize(1.000000e+30)");
}

TEST_F(TransformOptionsTest, MethodAndChoiceTexts) {
  TransformOptions t;
  select(t, {1, 2});
  EXPECT_EQ(t.GetUsedTotal(), 2u);
  EXPECT_EQ(t.GetUnusedTotal(), 12u);
  EXPECT_EQ(t.GetUnusedTextID(1), 1273u);
  // Fourteen methods less the two selected leave 12, numbered from 1 in method order: the first
  // unused one is method 3 with text id 1273, the twelfth is method 14 with 1284. Past the end the
  // id is 0.
  EXPECT_EQ(t.GetUnusedTextID(12), 1284u);
  EXPECT_EQ(t.GetUnusedTextID(13), 0u);
  EXPECT_EQ(t.GetUsedTextID(2), 1272u);
  struct Case {
    char* text;
    const char* expected;
  } texts[] = {
      {t.GetMethodText(12), "Was Cal Transfer; now reserved"}, {t.GetUnusedText(1), "Smooth"},
      {t.GetUnusedText(13), ""},                                {t.GetUsedText(1), "1st Derivative"},
      {t.GetDivChoiceText(1), "Sample 2-norm"},                 {t.GetDivChoiceText(7), ""},
      {t.GetBLChoiceText(3), "Cubic fit"},                      {t.GetMethodText(0), ""},
  };
  for (const Case& c : texts) {
    ASSERT_NE(c.text, nullptr);
    EXPECT_STREQ(c.text, c.expected);
    i_free(c.text);
  }
  const ULONG methodIds[] = {0, 1271, 1272, 1273, 1274, 1275, 1276, 1277, 1278, 1279, 1280, 1281, 1282, 1283, 1284, 0};
  for (ULONG m = 0; m < 16; ++m) EXPECT_EQ(t.GetMethodTextID(m), methodIds[m]) << m;
  // The ids do not simply rise with the choice: 0 has 1288 and 1 has 1287, so an id cannot be had
  // by adding the choice to a base. The two multiply choices are reversed in the same way.
  const ULONG divIds[] = {1288, 1287, 1289, 1290, 1291, 1292, 1293, 0};
  for (ULONG c = 0; c < 8; ++c) EXPECT_EQ(t.GetDivChoiceTextID(c), divIds[c]);
  EXPECT_EQ(t.GetBLChoiceTextID(0), 1295u);
  EXPECT_EQ(t.GetBLChoiceTextID(3), 1298u);
  EXPECT_EQ(t.GetMultChoiceTextID(0), 1266u);
  EXPECT_EQ(t.GetMultChoiceTextID(1), 1265u);
  EXPECT_EQ(t.GetDivChoiceTotal() + t.GetBLChoiceTotal() + t.GetMultChoiceTotal(), 13u);

  // All 14 methods and six repeats. The unused total has to go by distinct methods, since 14 minus
  // 20 would wrap around in an unsigned number.
  const ULONG many[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1, 2, 3, 4, 5, 6};
  select(t, std::vector<ULONG>(many, many + 20));
  EXPECT_EQ(t.GetUnusedTotal(), 0u);
}

// Whoever shows a method by its text id gets the name the log texts use.
TEST_F(TransformOptionsTest, NamesAgreeWithTheLanguageServer) {
  ILanguageServer* server = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_LanguageServer, nullptr, CLSCTX_INPROC_SERVER, IID_ILanguageServer,
                             reinterpret_cast<void**>(&server)),
            S_OK);
  // A failed ASSERT_NE returns from the lambda alone, so one missing text does not stop the
  // comparison of the other ids.
  auto same = [&](ULONG id, const char* name) {
    const char* text = server->GetStr(id);
    ASSERT_NE(text, nullptr) << id;
    EXPECT_STREQ(text, name) << id;
  };
  for (ULONG m = 1; m <= kXfmMethodCount; ++m)
    same(TransformOptionsTR::MethodTextID(m), TransformOptionsTR::MethodName(m));
  for (ULONG c = 0; c < kDivChoiceCount; ++c)
    same(TransformOptionsTR::DivChoiceTextID(c), TransformOptionsTR::DivChoiceName(c));
  for (ULONG c = 0; c < kBLChoiceCount; ++c)
    same(TransformOptionsTR::BLChoiceTextID(c), TransformOptionsTR::BLChoiceName(c));
  for (ULONG c = 0; c < kMultChoiceCount; ++c)
    same(TransformOptionsTR::MultChoiceTextID(c), TransformOptionsTR::MultChoiceName(c));
  server->Release();
}

// A setting is needed when its method is selected and its choice or flag calls for it. Method 9
// needs a sample under choice 5; with its flag on it needs a mask, but not under choice 4, which
// takes a variable. Method 10 needs a sample to subtract under choice 0 and then ignores its mask
// flag. Method 5 counts as new under choice 1, while 11 and 14 do so by themselves.
TEST_F(TransformOptionsTest, WhatEachSelectionNeeds) {
  struct Case {
    std::vector<ULONG> methods;
    std::function<void(TransformOptionsTR&)> set;
    std::function<bool(const TransformOptions&)> need;
    bool expected;
  };
  auto none = [](TransformOptionsTR&) {};
  std::vector<Case> cases = {
      {{9}, [](TransformOptionsTR& r) { r.SetDivChoice(5); }, &TransformOptions::IsDivBySmpNeeded, true},
      {{1}, [](TransformOptionsTR& r) { r.SetDivChoice(5); }, &TransformOptions::IsDivBySmpNeeded, false},
      {{9}, [](TransformOptionsTR& r) { r.SetDivSmpMaskFlag(true); }, &TransformOptions::IsDivSmpMaskNeeded, true},
      {{9}, [](TransformOptionsTR& r) { r.SetDivSmpMaskFlag(true), r.SetDivChoice(4); },
       &TransformOptions::IsDivSmpMaskNeeded, false},
      {{10}, [](TransformOptionsTR& r) { r.SetBLChoice(0); }, &TransformOptions::IsBLSmpToSubNeeded, true},
      {{10}, none, &TransformOptions::IsBLSmpToSubNeeded, false},
      {{10}, [](TransformOptionsTR& r) { r.SetBLSmpMaskFlag(true); }, &TransformOptions::IsBLSmpMaskNeeded, true},
      {{10}, [](TransformOptionsTR& r) { r.SetBLSmpMaskFlag(true), r.SetBLChoice(0); },
       &TransformOptions::IsBLSmpMaskNeeded, false},
      {{8}, [](TransformOptionsTR& r) { r.SetMSCSmpMaskFlag(true); }, &TransformOptions::IsMSCSmpMaskNeeded, true},
      {{8}, none, &TransformOptions::IsMSCSmpMaskNeeded, false},
      {{5}, [](TransformOptionsTR& r) { r.SetMultChoice(1); }, &TransformOptions::IsMultBySmpNeeded, true},
      {{5}, [](TransformOptionsTR& r) { r.SetMultChoice(1); }, &TransformOptions::IsNewMethodUsed, true},
      {{5, 1, 2, 3, 4, 6, 7, 12}, none, &TransformOptions::IsNewMethodUsed, false},
      {{11}, none, &TransformOptions::IsNewMethodUsed, true},
      {{14}, none, &TransformOptions::IsNewMethodUsed, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    TransformOptions t;
    select(t, cases[i].methods);
    cases[i].set(*t.GetTransformOptionsTR());
    EXPECT_EQ(cases[i].need(t), cases[i].expected) << "case " << i;
  }
}

TEST_F(TransformOptionsTest, SettingsStructBothWays) {
  TransformOptions t;
  fillDistinct(*t.GetTransformOptionsTR());
  t.GetTransformOptionsTR()->SetWhittakerLam(5.0f);
  TransformOpts s;
  // Junk goes in first, so a field that the call fails to write cannot pass as 0. Settings of
  // methods that are not selected, here Smooth and the subtraction, come out as 0 although the
  // record holds values for them.
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_EQ(t.InitTransformOptionsStruct(&s), 3u);  // Divide By, 1st Derivative, Whittaker
  EXPECT_EQ(s.DerivativeWindow, 101u);
  EXPECT_EQ(s.DivideChoice, 4u);
  EXPECT_EQ(s.DivideVariable, 110u);
  EXPECT_EQ(s.DivideMaskFlag, -1);
  EXPECT_EQ(s.WhittakerLambda, 5.0f);
  EXPECT_EQ(s.SmoothWindow, 0u);  // Smooth is not selected
  EXPECT_EQ(s.SubtractVariable, 0u);
  EXPECT_EQ(s.Unused, 0u);

  TransformOptions u;
  select(u, {7, 10, 8, 2});
  // Reading the struct goes by the selected methods too: Smooth is not among them, so its window
  // of 44 is ignored. SubtractByVariable of 0xFFFFFFFF turns the second button on and the first
  // off, and baseline choice 3 is also answered as the polynomial order.
  TransformOpts in = {};
  in.SubtractByVariable = 0xFFFFFFFF;
  in.SubtractVariable = 6;
  in.BaselineChoice = 3;
  in.BaselineMaskFlag = -1;
  in.MSCMaskFlag = 1;  // only -1 counts as set
  in.DerivativeWindow = 9;
  in.SmoothWindow = 44;
  TransformOptionsTR& r = *u.GetTransformOptionsTR();
  EXPECT_EQ(r.SetFromTransformOptionsStruct(&in), 4u);
  EXPECT_TRUE(r.GetSubButton2());
  EXPECT_TRUE(r.IsSubButton1Off());
  EXPECT_EQ(r.GetSubVar(), 6u);
  EXPECT_EQ(r.GetBLChoice(), 3u);
  EXPECT_EQ(r.GetBLPolyOrder(), 3u);
  EXPECT_TRUE(r.GetBLSmpMaskFlag());
  EXPECT_FALSE(r.GetMSCSmpMaskFlag());
  EXPECT_EQ(r.GetDerivative(), 9u);
  EXPECT_EQ(r.GetSmooth(), 0u);
  TransformOpts out;
  u.InitTransformOptionsStruct(&out);
  EXPECT_EQ(out.SubtractByVariable, 0xFFFFFFFFu);
  EXPECT_EQ(out.BaselineMaskFlag, -1);
}

TEST_F(TransformOptionsTest, HoldingSharingAndCopying) {
  TransformOptionsTR* record = new TransformOptionsTR;
  record->SetSmooth(11);
  // The holder takes a reference on the record and is valid at once, while a default-built one is
  // not until something is restored or copied into it.
  TransformOptions holder(record);
  EXPECT_TRUE(holder.isValid());
  EXPECT_EQ(holder.GetTransformOptionsTR(), record);
  {
    TransformOptions second(record);  // shares: the record outlives this holder
  }
  EXPECT_TRUE(record->IsReferenced());

  TransformOptions copy;
  EXPECT_FALSE(copy.isValid());
  // Copies the values into a record of the copy's own, so a method selected in holder afterwards
  // changes holder alone; clearing that list makes the two equal again.
  copy.CopyTrnOpts(holder);
  EXPECT_TRUE(copy.isValid());
  EXPECT_NE(copy.GetTransformOptionsTR(), record);
  EXPECT_EQ(copy.GetTransformOptionsTR()->GetSmooth(), 11u);
  select(holder, {3});
  EXPECT_FALSE(copy.CompareTransforms(holder));
  holder.ClearArray();
  EXPECT_TRUE(copy.CompareTransforms(holder));
  EXPECT_EQ(holder.GetType(), DT_XFormOpts);
}

// The packed tree archives a node through Archive and frees the block with FreeArchive.
TEST_F(TransformOptionsTest, TravelsInThePackedTree) {
  DataType* root = new DataType(DT_DataSet, "root");
  root->AddRef();
  TransformOptions* t = new TransformOptions;
  // The test's own reference beside the tree's, so t stays alive when root is released first.
  t->AddRef();
  select(*t, {13, 3});
  t->SetName("xform");
  root->AddDataType(t);
  unsigned char* packed = root->Zip();
  ASSERT_NE(packed, nullptr);
  DataType back(DT_DataSet);
  // Builds a node from its type word and data block. Null means that the type is not handled here
  // or the block was refused; the half-made node has no references yet, so Shake destroys it.
  auto make = [](const unsigned char* typeField, BoundedReader& block) -> DataType* {
    if (wordAt(typeField, 0) != DT_XFormOpts) return nullptr;
    TransformOptions* node = new TransformOptions;
    if (!node->Restore(block)) {
      node->Shake();
      return nullptr;
    }
    return node;
  };
  // Zip hands back no length, so the size is added up from the table of contents and the data of
  // the tree's nodes before Unzip is given it.
  ULONG counter = 0;
  List* nodes = root->EnumerateDataTypes(nullptr, DT_Any, 0, counter, 0xFFFFFFFF);
  ULONG bytes = DataType::GetTOCSize(nodes) + DataType::GetDataSize(nodes);
  DataType::FreeEnumerateDataTypes(nodes);
  ASSERT_TRUE(back.Unzip(packed, bytes, make));
  DataType::FreeZip(packed);
  TransformOptions* restored = static_cast<TransformOptions*>(back.FindDataType("xform"));
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->CompareTransforms(*t));
  root->Release();
  t->Release();
}

}  // namespace

namespace {

// The script's flag setters: only 1 turns a flag on, so a stray 2 read from a script line leaves
// the option off instead of turning it on.
TEST_F(TransformOptionsTest, FlagSettersTakeOnlyOneAsOn) {
  struct Flag {
    const char* name;
    void (TransformOptions::*set)(ULONG);
    bool (TransformOptionsTR::*get)() const;
  };
  const Flag flags[] = {
      {"SubButton1", &TransformOptions::SetSubButton1, &TransformOptionsTR::GetSubButton1},
      {"SubButton2", &TransformOptions::SetSubButton2, &TransformOptionsTR::GetSubButton2},
      {"MSCSmpMaskFlag", &TransformOptions::SetMSCSmpMaskFlag, &TransformOptionsTR::GetMSCSmpMaskFlag},
      {"DivSmpMaskFlag", &TransformOptions::SetDivSmpMaskFlag, &TransformOptionsTR::GetDivSmpMaskFlag},
      {"BLSmpMaskFlag", &TransformOptions::SetBLSmpMaskFlag, &TransformOptionsTR::GetBLSmpMaskFlag},
  };
  for (const Flag& f : flags) {
    TransformOptions t;
    // Both 2 and 0xFFFFFFFF follow a 1, so they have to turn the flag off and not just leave it
    // alone. The settings struct has another rule: there -1 is the value that counts as set.
    for (ULONG given : {1u, 2u, 0u, 1u, 0xFFFFFFFFu}) {
      (t.*f.set)(given);
      EXPECT_EQ((t.GetTransformOptionsTR()->*f.get)(), given == 1) << f.name << " given " << given;
    }
  }
}

TEST_F(TransformOptionsTest, ListSettersKeepToTheList) {
  TransformOptions t;
  EXPECT_TRUE(t.SetArrayIdx(kXfmMaxSelected));
  EXPECT_FALSE(t.SetArrayIdx(kXfmMaxSelected + 1));
  EXPECT_EQ(t.GetUsedTotal(), kXfmMaxSelected);
  // Methods go into entries 1 to kXfmListEntries - 1; entry 0 and the first index past the array
  // are refused.
  EXPECT_FALSE(t.SetArray(0, XFM_SNV));
  EXPECT_FALSE(t.SetArray(kXfmListEntries, XFM_SNV));
  EXPECT_TRUE(t.SetArray(1, XFM_SNV));
  EXPECT_EQ(t.GetTransformOptionsTR()->GetArray(1), ULONG(XFM_SNV));
  t.SetMultChoice(MULT_BySample);
  EXPECT_EQ(t.GetTransformOptionsTR()->GetMultChoice(), ULONG(MULT_BySample));
}

}  // namespace
