/*
 * Checks the texts in which preferences are stored: numbers written as value/minimum/maximum,
 * fonts as a comma-separated line, and colour sequences as numbers joined by slashes. Some cases
 * call the static parsers of UserPref directly, while others go through a preference object made
 * by the fixture and read back what was set. Refusals are checked by their return value and, for
 * the numeric parsers and getters, by the exact message posted. Several tests end by requiring
 * that no error is pending, so an unexpected message fails them too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/prefs_fixture.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "testing/declared_errors.h"

namespace {

class UserPrefTextTest : public qemtest::PrefsFixture {
 protected:
};

// Three colour numbers come first, then the thirteen numeric LOGFONTA fields in declaration order,
// from height -11 to pitch and family 49, and last the face name.
constexpr const char* kFont = "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Courier New";

TEST_F(UserPrefTextTest, DefaultTextsAreParsedOrRefusedWithTheirReason) {
  struct Case {
    const char* text;
    bool ok;
    const char* suffix;  // of the posted message, when refused
  } cases[] = {
      {"5/1", false, " missing second '/' character."},
      {"5", false, " missing first '/' character."},
      {"30/0/20", false, " value out of specified range."},
      {"0/1/20", false, " value out of specified range."},
      {"", false, " missing pDefaultStr value."},
      {nullptr, false, " missing pDefaultStr value."},
      {"7/0/20", true, ""},
  };
  // The middle number is the minimum and the last the maximum: 30/0/20 fails because 30 exceeds
  // 20, and 0/1/20 because 0 lies below 1.
  for (const Case& c : cases) {
    ULONG v = 0, lo = 0, hi = 0;
    EXPECT_EQ(UserPref::ParseDefStrUInt(c.text, v, lo, hi), c.ok) << (c.text ? c.text : "null");
    if (!c.ok) {
      EXPECT_TRUE(Posted(std::string("UserPref::ParseDefStrUInt") + c.suffix));
    }
  }
  EXPECT_EQ(err_IsError(), nullptr);

  int i = 0, ilo = 0, ihi = 0;
  // Compared as unsigned 32-bit numbers, -5 would become 4294967291 and -1 would no longer lie
  // below the maximum 5, so this text would be refused.
  EXPECT_TRUE(UserPref::ParseDefStrInt("-1/-5/5", i, ilo, ihi)) << "signed, not unsigned, comparison";
  EXPECT_EQ(std::vector<int>({i, ilo, ihi}), std::vector<int>({-1, -5, 5}));
  EXPECT_FALSE(UserPref::ParseDefStrInt("-6/-5/5", i, ilo, ihi));
  EXPECT_TRUE(Posted("UserPref::ParseDefStrInt value out of specified range."));
  EXPECT_FALSE(UserPref::ParseDefStrInt("1/2", i, ilo, ihi));
  EXPECT_TRUE(Posted("UserPref::ParseDefStrInt missing second '/' character."));
  float f = 0, flo = 0, fhi = 0;
  EXPECT_TRUE(UserPref::ParseDefStrFlt("0.500000/-1.000000/1.000000", f, flo, fhi));
  EXPECT_EQ(std::vector<float>({f, flo, fhi}), std::vector<float>({0.5f, -1.0f, 1.0f}));
  EXPECT_FALSE(UserPref::ParseDefStrFlt("1.5/0/1", f, flo, fhi));
  EXPECT_TRUE(Posted("UserPref::ParseDefStrFlt value out of specified range."));
}

TEST_F(UserPrefTextTest, NumericEntriesKeepValueMinimumAndMaximum) {
  UserPref& p = makePrefs();
  // When the entry does not exist and its default cannot be parsed either, the getter answers with
  // the largest 32-bit value, which callers have to tell apart from a real setting.
  EXPECT_EQ(p.GetPrefUInt("S", "bad", "5/1"), 4294967295u);
  EXPECT_TRUE(Posted("UserPref::ParseDefStrUInt missing second '/' character."));

  ASSERT_TRUE(p.SetPrefUInt("S", "u", "7/0/20"));
  ULONG u[3] = {};
  ASSERT_TRUE(p.GetPrefUIntParams("S", "u", u[0], u[1], u[2]));
  EXPECT_EQ(std::vector<ULONG>(u, u + 3), std::vector<ULONG>({7, 0, 20}));
  ASSERT_TRUE(p.SetPrefInt("S", "i", "-7/-20/0"));
  int i[3] = {};
  ASSERT_TRUE(p.GetPrefIntParams("S", "i", i[0], i[1], i[2]));
  EXPECT_EQ(std::vector<int>(i, i + 3), std::vector<int>({-7, -20, 0}));
  ASSERT_TRUE(p.SetPrefFloat("S", "f", "0.25/-1/1"));
  float f[3] = {};
  ASSERT_TRUE(p.GetPrefFloatParams("S", "f", f[0], f[1], f[2]));
  EXPECT_EQ(std::vector<float>(f, f + 3), std::vector<float>({0.25f, -1.0f, 1.0f}));

  // An entry that was not stored and a null argument are different failures, each with its own
  // message.
  EXPECT_FALSE(p.GetPrefUIntParams("S", "never", u[0], u[1], u[2]));
  EXPECT_TRUE(Posted("UserPref::GetPrefUIntParams preference data not found."));
  EXPECT_FALSE(p.GetPrefIntParams(nullptr, "i", i[0], i[1], i[2]));
  EXPECT_TRUE(Posted("UserPref::GetPrefIntParams missing one or more input parameters."));
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(UserPrefTextTest, AValueOutOfRangeBringsTheDefaultBack) {
  UserPref& p = makePrefs();
  ASSERT_TRUE(p.SetPrefUInt("S", "u", "7/0/20"));
  EXPECT_FALSE(p.SetPrefUInt("S", "u", "30/0/20"));
  EXPECT_TRUE(Posted("UserPref::ParseDefStrUInt value out of specified range."));
  // The earlier 7 does not survive the refused write: the getter now falls back to the default it
  // is given and returns 3.
  EXPECT_EQ(p.GetPrefUInt("S", "u", "3/0/20"), 3u);
}

TEST_F(UserPrefTextTest, TheStoredFontStringReadsAndWritesBackIdentically) {
  COLORREF colour = 0;
  LOGFONTA lf{};
  ASSERT_TRUE(UserPref::TranslateStrToColLFont(kFont, colour, lf));
  // COLORREF keeps red in the lowest byte, so the colour 0, 0, 255 becomes 255 << 16, which is
  // 0x00FF0000.
  EXPECT_EQ(colour, 0x00FF0000u);
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfOutPrecision, 3);
  EXPECT_EQ(lf.lfClipPrecision, 2);
  EXPECT_EQ(lf.lfQuality, 1);
  EXPECT_EQ(lf.lfPitchAndFamily, 49);
  EXPECT_STREQ(lf.lfFaceName, "Courier New");

  Font font;
  ASSERT_TRUE(UserPref::PopulateFont(font, kFont));
  EXPECT_EQ(font.GetFace(), kFontFaceCustom);
  char* text = nullptr;
  ASSERT_TRUE(UserPref::TranslateFontToStr(font, text));
  // The text must match character for character, including the blank after each comma, so reading
  // and saving a font leaves its stored form unchanged.
  EXPECT_EQ(Took(text), kFont);
  // Sixteen bytes hold at most fifteen characters and the terminator, far fewer than this font
  // needs.
  char small[16];
  EXPECT_FALSE(UserPref::PopulateString(small, sizeof small, font)) << "a cut string is no font string";
}

TEST_F(UserPrefTextTest, FontStringsWithMissingOrBadFieldsAreRefused) {
  const char* refused[] = {
      "0, 0, 255, -11, 0, 0, 0, 400",                                   // fewer fields
      "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49",           // no comma before the face
      "256, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Arial",  // red beyond a byte
      "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 256, Arial",   // pitch beyond a byte
      "0, x, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Arial",    // not a number
      "0, , 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Arial",     // an empty field
      "",
  };
  for (const char* text : refused) {
    // The 7 here and the height 5 below are marker values: if a parser wrote fields as it went, a
    // text that fails late would leave them changed.
    COLORREF colour = 7;
    LOGFONTA lf{};
    lf.lfHeight = 5;
    EXPECT_FALSE(UserPref::TranslateStrToColLFont(text, colour, lf)) << text;
    EXPECT_EQ(colour, 7u) << "outputs untouched";
    EXPECT_EQ(lf.lfHeight, 5);
  }
  std::string longFace = std::string("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, ") + std::string(40, 'F');
  COLORREF colour = 0;
  LOGFONTA lf{};
  ASSERT_TRUE(UserPref::TranslateStrToColLFont(longFace.c_str(), colour, lf));
  // lfFaceName has room for 32 characters with its terminator, so a face of 40 letters is cut to
  // 31 and still accepted, unlike a number out of range.
  EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'F'));
  EXPECT_EQ(colour, 1u | 2u << 8 | 3u << 16);
}

TEST_F(UserPrefTextTest, AColourSequenceHasAValueTextThatReadsBack) {
  UserPref& p = makePrefs();
  auto* seq = new NVectorUInt(1, 3);
  const ULONG colours[] = {16512, 255, 65280};
  for (ULONG i = 0; i < 3; ++i) seq->Set(colours[i], i);
  ASSERT_TRUE(p.SetPrefColSeq("Colors", "Color Sequence", seq));
  NStringChar* rows = p.GenEnumEntries("Colors");
  ASSERT_NE(rows, nullptr);
  EXPECT_STREQ(rows->Ref(0, 1), "H");
  ASSERT_STREQ(rows->Ref(0, 2), "16512/255/65280");
  // The text belongs to rows, so it has to be parsed before rows is released on the next line.
  TagRef* back = UserPref::GenPrefTR(kPrefColSeq, rows->Ref(0, 2));
  rows->ShakeTag();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetType(), static_cast<ULONG>(kTypeNVectorUInt));
  // The cast relies on the type check just above; ASSERT stops the test before a record of another
  // type could be read as a vector.
  auto* v = static_cast<NVectorUInt*>(back);
  ASSERT_EQ(v->DimensionSize(0), 3u);
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(v->Get(i), colours[i]);
  back->ShakeTag();
}

TEST_F(UserPrefTextTest, ValueTextsBecomeRecordsOfTheirType) {
  struct Case {
    ULONG type;
    const char* text;
    ULONG recordType;  // 0: no record
  } cases[] = {
      {kPrefBool, "\x01", kTypeNVectorUChar}, {kPrefBool, "0", kTypeNVectorUChar}, {kPrefBool, "7", 0},
      {kPrefColRef, "255", kTypeNVectorUInt}, {kPrefFloat, "1/0/2", kTypeNVectorFloat},
      {kPrefInt, "-1/-2/0", kTypeNVectorInt}, {kPrefUInt, "1/0/2", kTypeNVectorUInt},
      {kPrefUInt, "3/0/2", 0},                {kPrefStr, "text", kTypeNStringChar},
      {kPrefFont, "x", kTypeNStringChar},     {kPrefFileList, "a", 0},
      {kPrefWinPlace, "a", 0},                {kPrefXForms, "a", 0},
  };
  // Text 3/0/2 gives no record because 3 exceeds the maximum 2, whereas a font text as short as
  // "x" still becomes a string record, so the font layout is not checked at this step.
  for (const Case& c : cases) {
    TagRef* r = UserPref::GenPrefTR(c.type, c.text);
    EXPECT_EQ(r ? r->GetType() : 0, c.recordType) << c.type << " " << c.text;
    if (r) r->ShakeTag();
  }
  // Refused rows may post errors that this test does not compare one by one, so they are cleared
  // before it ends.
  err_ClearAll(err_IsError());
}

}  // namespace
