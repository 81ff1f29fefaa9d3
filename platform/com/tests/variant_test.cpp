/*
 * Covers what a VARIANT owns and how numbers change type. The first test runs one value through
 * interface, by-reference, text and array contents, clearing it between them. The second converts
 * doubles to other types, then converts a value in place and tries a text.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include "platform/com/safearray.h"

namespace {

struct Counted final : IUnknown {
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(Variant, ClearFreesWhatItHolds) {
  Counted object;
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_UNKNOWN;
  v.punkVal = &object;
  // v needs a reference of its own, as clearing it will release one: 1 becomes 2 here and 3 after
  // the copy.
  object.AddRef();
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(copy.vt, VT_EMPTY);

  // A by-reference value points at storage it does not own.
  BYTE byte = 7;
  v.vt = VT_BYREF;
  v.byref = &byte;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(byte, 7);

  v.vt = VT_BSTR;
  v.bstrVal = platform::BstrFromUtf8("\xC3\xA9t\xC3\xA9");
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.bstrVal, v.bstrVal);
  EXPECT_EQ(platform::BstrToUtf8(copy.bstrVal), "\xC3\xA9t\xC3\xA9");
  VariantClear(&v);
  VariantClear(&copy);

  v.vt = VT_ARRAY | VT_R4;
  v.parray = SafeArrayCreateVector(VT_R4, 0, 2);
  SafeArrayLock(v.parray);
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);  // kept, not destroyed under a reader
  SafeArrayUnlock(v.parray);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(Variant, ChangeTypeConvertsNumbersAndRefusesTheRest) {
  // Converts a double to vt and returns the result code with the output, which needs no clearing
  // because only numbers succeed.
  auto from = [](VARTYPE vt, double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = VariantChangeType(&out, &v, 0, vt);
    return std::make_pair(hr, out);
  };
  EXPECT_EQ(from(VT_I4, 2.5).second.lVal, 2);  // half to even
  EXPECT_EQ(from(VT_I4, 3.5).second.lVal, 4);
  // Rounded to 255 before the range is checked, so it fits.
  EXPECT_EQ(from(VT_UI1, 255.4).second.bVal, 255);
  EXPECT_EQ(from(VT_UI1, 256).first, DISP_E_OVERFLOW);
  EXPECT_EQ(from(VT_I4, 3e9).first, DISP_E_OVERFLOW);
  // Finite but beyond FLT_MAX, about 3.4e38.
  EXPECT_EQ(from(VT_R4, 1e39).first, DISP_E_OVERFLOW);
  EXPECT_EQ(from(VT_R4, 0.25).second.fltVal, 0.25f);
  // Tested unrounded; rounding would turn 0.1 into 0 and so into false.
  EXPECT_EQ(from(VT_BOOL, 0.1).second.boolVal, VARIANT_TRUE);
  EXPECT_EQ(from(VT_BOOL, 0).second.vt, VT_BOOL);
  EXPECT_EQ(from(VT_BSTR, 1).first, DISP_E_TYPEMISMATCH);

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = -7;
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);  // in place
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, -7.0);
  // -7 lies below 0, the lowest unsigned value.
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_UI4), DISP_E_OVERFLOW);
  EXPECT_EQ(v.vt, VT_R8);  // unchanged on failure
  // The double owns nothing, so the type may be overwritten without a clear.
  v.vt = VT_BSTR;
  v.bstrVal = platform::BstrFromUtf8("12");
  VARIANT out;
  VariantInit(&out);
  // Text is not parsed, even when it reads as a number.
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&v);
}

}  // namespace
