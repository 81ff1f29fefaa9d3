/*
 * Checks the crossing between the numeric containers and COM SAFEARRAYs in both directions. A
 * matrix travels as its columns laid end to end in VT_R4, a vector as its floats in order and a
 * bitmap as one VT_UI1 byte per bit. The array carries no matrix shape, so the caller passes
 * columns and rows again on the way back. Failures come in two kinds: an array that does not fit
 * the requested kind declares kConversionErrArray, while nulls, unsupported kinds and mismatched
 * values give null and declare nothing.
 */
#include "velmar/numerics/conversions.h"

#include <memory>
#include <string>
#include <vector>

#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::column;
using numtest::fill;
using numtest::values;

namespace {

class ConversionsTest : public numtest::NumericTest {};

// Lets unique_ptr destroy the array, so a failed ASSERT that leaves a test early does not leak it.
// A null array never reaches the deleter.
struct ArrayDeleter {
  void operator()(SAFEARRAY* sa) const { SafeArrayDestroy(sa); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// Reads pvData directly instead of through SafeArrayAccessData, so the lock count the tests check
// is not disturbed. T must be the array's element type, as nothing here compares it with the
// VARTYPE.
template <class T>
std::vector<T> contents(SAFEARRAY* sa) {
  const T* p = static_cast<const T*>(sa->pvData);
  return std::vector<T>(p, p + sa->rgsabound[0].cElements);
}

// T and vt must describe the same element size, because the items are written straight into
// pvData.
template <class T>
Array arrayOf(VARTYPE vt, const std::vector<T>& items) {
  Array sa(SafeArrayCreateVector(vt, 0, ULONG(items.size())));
  for (size_t i = 0; i < items.size(); ++i) static_cast<T*>(sa->pvData)[i] = items[i];
  return sa;
}

TEST_F(ConversionsTest, MatrixCrossesColumnByColumnAndBack) {
  Matrix m;
  fill(m, {{1, 2, 3}, {4, 5, 6}});
  Array sa(GenSAFromMatrix(&m));
  ASSERT_TRUE(sa);
  VARTYPE vt = 0;
  SafeArrayGetVartype(sa.get(), &vt);
  EXPECT_EQ(vt, VT_R4);
  // Equality rather than a bit test: no other feature flag may be set beside the stored element
  // type.
  EXPECT_EQ(sa->fFeatures, FADF_HAVEVARTYPE);
  EXPECT_EQ(sa->rgsabound[0].lLbound, 0);
  // A conversion that left its lock behind would make SafeArrayDestroy fail and leak the array.
  EXPECT_EQ(sa->cLocks, 0u);
  EXPECT_EQ(contents<float>(sa.get()), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  std::unique_ptr<Matrix> back(GenMatrixFromSA(sa.get(), 2, 3));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->ViewsOn());
  EXPECT_EQ(column(*back, 1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(column(*back, 2), (std::vector<float>{4, 5, 6}));
  // As three columns of two rows the same array reads on in order.
  std::unique_ptr<DataType> other(GenDatatypeFromSA(sa.get(), DT_Matrix, 3, 2));
  auto* three = dynamic_cast<Matrix*>(other.get());
  ASSERT_NE(three, nullptr);
  // Column 3 of two rows starts at offset (3 - 1) * 2 = 4, where 5 and 6 lie.
  EXPECT_EQ(column(*three, 3), (std::vector<float>{5, 6}));
  Array same(GenSAFromDatatype(&m, DT_Matrix));
  EXPECT_EQ(contents<float>(same.get()), contents<float>(sa.get()));
  EXPECT_EQ(sa->cLocks, 0u);
}

TEST_F(ConversionsTest, VectorCrossesInOrderAndBack) {
  Vector v;
  // 1e38f still fits a float and must cross as an ordinary element.
  fill(v, {0.5f, -2, 1e38f});
  Array sa(GenSAFromDatatype(&v, DT_Vector));
  ASSERT_TRUE(sa);
  EXPECT_EQ(contents<float>(sa.get()), (std::vector<float>{0.5f, -2, 1e38f}));
  std::unique_ptr<DataType> back(GenDatatypeFromSA(sa.get(), DT_Vector, 0, 0));
  auto* w = dynamic_cast<Vector*>(back.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(values(*w), values(v));
  // An array of no elements is valid input and gives a vector of size 0, not null.
  Array empty(arrayOf<float>(VT_R4, {}));
  std::unique_ptr<DataType> none(GenDatatypeFromSA(empty.get(), DT_Vector, 0, 0));
  ASSERT_NE(dynamic_cast<Vector*>(none.get()), nullptr);
  EXPECT_EQ(static_cast<Vector*>(none.get())->Size(), 0u);
}

TEST_F(ConversionsTest, BitmapCrossesAsOneBytePerBit) {
  DataBitmap b(5, false, 1);
  b.SetBit(2, true);
  b.SetBit(4, true);
  Array sa(GenSAFromDatatype(&b, DT_BitMap));
  ASSERT_TRUE(sa);
  VARTYPE vt = 0;
  SafeArrayGetVartype(sa.get(), &vt);
  EXPECT_EQ(vt, VT_UI1);
  // The bitmap counts from 1, so bits 2 and 4 land at byte offsets 1 and 3.
  EXPECT_EQ(contents<BYTE>(sa.get()), (std::vector<BYTE>{0, 1, 0, 1, 0}));
  EXPECT_EQ(b.GetBaseIndex(), 1u);
  // Any non-zero byte sets its bit: the 7 counts like the 1, which makes two set bits. The new
  // bitmap counts from 0, unlike the one converted above.
  Array bytes(arrayOf<BYTE>(VT_UI1, {0, 7, 0, 1}));
  std::unique_ptr<DataType> back(GenDatatypeFromSA(bytes.get(), DT_BitMap, 0, 0));
  auto* c = dynamic_cast<DataBitmap*>(back.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->NumBits(), 4u);
  EXPECT_EQ(c->GetBaseIndex(), 0u);
  EXPECT_EQ(c->TotalSet(), 2u);
  EXPECT_TRUE(c->TestBit(1));
  EXPECT_TRUE(c->TestBit(3));
}

TEST_F(ConversionsTest, ArraysOfTheWrongTypeOrTooFewElementsAreRefused) {
  struct Case {
    const char* name;
    Array sa;
    VarType kind;
    ULONG cols, rows;
  };
  // The short matrix offers 5 elements where 2 * 3 = 6 are needed. In the overflowing shape
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in a 32-bit ULONG, so a size check on the wrapped
  // product would accept the single element.
  Case cases[] = {
      {"bytes as a matrix", arrayOf<BYTE>(VT_UI1, {1, 2, 3, 4, 5, 6}), DT_Matrix, 2, 3},
      {"short matrix", arrayOf<float>(VT_R4, {1, 2, 3, 4, 5}), DT_Matrix, 2, 3},
      {"overflowing shape", arrayOf<float>(VT_R4, {1}), DT_Matrix, 0x10000, 0x10000},
      {"doubles as a vector", arrayOf<double>(VT_R8, {1, 2}), DT_Vector, 0, 0},
      {"floats as a bitmap", arrayOf<float>(VT_R4, {1}), DT_BitMap, 0, 0},
      {"floats as names", arrayOf<float>(VT_R4, {1}), DT_Names, 0, 0},
  };
  for (Case& c : cases) {
    std::string source;
    EXPECT_EQ(GenDatatypeFromSA(c.sa.get(), c.kind, c.cols, c.rows), nullptr) << c.name;
    EXPECT_EQ(testkit::TakeError(&source), kConversionErrArray) << c.name;
    EXPECT_EQ(source, "GenDatatypeFromSA (SAFEARRAY *, VarType, unsigned long, unsigned long)") << c.name;
    // A refusal must leave the array unlocked too.
    EXPECT_EQ(c.sa->cLocks, 0u) << c.name;
  }
  std::string source;
  // The direct entry point refuses the same short array under its own signature, so the error
  // names the function that was called.
  EXPECT_EQ(GenMatrixFromSA(cases[1].sa.get(), 2, 3), nullptr);
  EXPECT_EQ(testkit::TakeError(&source), kConversionErrArray);
  EXPECT_EQ(source, "GenMatrixFromSA (SAFEARRAY *, unsigned long, unsigned long)");
}

TEST_F(ConversionsTest, NullsOtherKindsAndMismatchedValuesGiveNoArray) {
  Vector v;
  fill(v, {1});
  Matrix m(1, 1);
  EXPECT_EQ(GenSAFromMatrix(nullptr), nullptr);
  EXPECT_EQ(GenSAFromDatatype(nullptr, DT_Vector), nullptr);
  EXPECT_EQ(GenSAFromDatatype(&v, DT_Names), nullptr);
  EXPECT_EQ(GenSAFromDatatype(&v, DT_Matrix), nullptr);
  EXPECT_EQ(GenSAFromDatatype(&m, DT_Vector), nullptr);
  EXPECT_EQ(GenDatatypeFromSA(nullptr, DT_Vector, 0, 0), nullptr);
  Array sa(arrayOf<float>(VT_R4, {1}));
  EXPECT_EQ(GenDatatypeFromSA(sa.get(), DT_Scalar, 0, 0), nullptr);
  // One check covers all the calls above: none of them may have declared an error.
  EXPECT_EQ(testkit::TakeError(), 0u);
}

}  // namespace
