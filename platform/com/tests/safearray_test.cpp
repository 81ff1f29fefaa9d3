/*
 * Follows arrays from creation to destruction: recorded type, size and bounds, refused shapes, the
 * lock count, the check a reader makes, and ownership of texts and interfaces. The public calls do
 * the work, with a look into the descriptor's fields to confirm what they recorded. Ownership of
 * interfaces is shown by a fake whose count must return to its start.
 */
#include "platform/com/safearray.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Lives on the stack and never deletes itself, so refs can still be read after the array has gone.
struct Counted final : IUnknown {
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(SafeArray, DescribesItsElementTypeAndBounds) {
  struct Case {
    VARTYPE vt;
    ULONG size;
    USHORT features;
  } cases[] = {
      {VT_R4, 4, FADF_HAVEVARTYPE}, {VT_UI1, 1, FADF_HAVEVARTYPE}, {VT_I4, 4, FADF_HAVEVARTYPE},
      {VT_R8, 8, FADF_HAVEVARTYPE}, {VT_BSTR, sizeof(BSTR), FADF_HAVEVARTYPE | FADF_BSTR},
      {VT_VARIANT, 16, FADF_HAVEVARTYPE | FADF_VARIANT},
  };
  for (const Case& c : cases) {
    SAFEARRAY* a = SafeArrayCreateVector(c.vt, 0, 6);
    ASSERT_NE(a, nullptr) << c.vt;
    EXPECT_EQ(a->cDims, 1u);
    EXPECT_EQ(a->fFeatures, c.features);
    EXPECT_EQ(a->cbElements, c.size);
    EXPECT_EQ(SafeArrayGetElemsize(a), c.size);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  }
  // Three elements from -1 on cover -1, 0 and 1, so the upper bound is -1 + 3 - 1 = 1.
  SAFEARRAYBOUND bound{3, -1};
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 1, &bound);
  LONG low = 0, high = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &high), S_OK);
  EXPECT_EQ(low, -1);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &high), DISP_E_BADINDEX);
  SafeArrayDestroy(a);
  // No elements still make an array; its upper bound 0 + 0 - 1 lies one below the lower.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_R4, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &high), S_OK);
  EXPECT_EQ(high, -1);
  SafeArrayDestroy(empty);
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_R4, 2, two), nullptr);  // one dimension only
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  // 0x20000000 elements of 8 bytes are 4294967296 bytes, one more than 32 bits can count.
  EXPECT_EQ(SafeArrayCreateVector(VT_R8, 0, 0x20000000u), nullptr);  // 4 GiB of data
  EXPECT_EQ(SafeArrayCreateVector(VT_UI1, std::numeric_limits<LONG>::max(), 2), nullptr);  // upper bound overflows
  // One element at the highest index still fits: the upper bound equals the lower one.
  SAFEARRAY* last = SafeArrayCreateVector(VT_UI1, std::numeric_limits<LONG>::max(), 1);
  EXPECT_NE(last, nullptr);
  SafeArrayDestroy(last);
}

TEST(SafeArray, LockingGuardsTheDataBlock) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R4, 0, 3);
  float* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], 0.0f);  // elements start zeroed
  data[2] = 2.5f;
  // Locks nest: this is the second, so two unlocks are needed and a third finds the count at 0.
  EXPECT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
  LONG i = 2;
  float value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, &i, &value), S_OK);
  EXPECT_EQ(value, 2.5f);
  // The nearest indexes outside 0 to 2.
  for (LONG bad : {-1, 3}) EXPECT_EQ(SafeArrayGetElement(a, &bad, &value), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

// What a reader checks before it trusts a block handed back by a component.
TEST(SafeArray, ReaderSeesWrongTypeAndShortArrays) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 5);
  SAFEARRAY* floats = SafeArrayCreateVector(VT_R4, 0, 5);
  ULONG count = 0;
  EXPECT_FALSE(platform::SafeArrayIsVectorOf(bytes, VT_R4, &count));
  EXPECT_FALSE(platform::SafeArrayIsVectorOf(nullptr, VT_R4, &count));
  ASSERT_TRUE(platform::SafeArrayIsVectorOf(floats, VT_R4, &count));
  EXPECT_EQ(count, 5u);  // a reader wanting six elements finds too few
  SafeArrayDestroy(bytes);
  SafeArrayDestroy(floats);
}

TEST(SafeArray, OwnsItsTextsAndInterfaces) {
  SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 1, 2);
  BSTR name = platform::BstrFromUtf8("Stra\xC3\x9F" "e");
  // Bounds start at 1, so index 2 is the second element; the first stays null and must survive
  // copying and destroying too.
  LONG i = 2;
  ASSERT_EQ(SafeArrayPutElement(names, &i, name), S_OK);
  SysFreeString(name);  // the array keeps a copy
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(names, &i, &out), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(out), "Stra\xC3\x9F" "e");
  SysFreeString(out);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(names, &copy), S_OK);
  // The source goes first, so the text read next can only be the copy's own.
  SafeArrayDestroy(names);
  ASSERT_EQ(SafeArrayGetElement(copy, &i, &out), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(out), "Stra\xC3\x9F" "e");
  SysFreeString(out);
  SafeArrayDestroy(copy);

  Counted object;
  SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  i = 0;
  SafeArrayPutElement(objects, &i, &object);
  IUnknown* got = nullptr;
  SafeArrayGetElement(objects, &i, &got);
  // One from the start, one held by the array, one given to got.
  EXPECT_EQ(object.refs, 3u);
  got->Release();
  SafeArrayDestroy(objects);
  // got and the array have each given up theirs.
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
