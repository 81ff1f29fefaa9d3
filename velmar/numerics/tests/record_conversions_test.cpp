/*
 * Checks the conversion between data types and tagged records in both directions.
 * GenTagRefFromDatatype picks the record type from the object, while GenDatatypeFromTagRef is told
 * the wanted type and refuses a record whose type or shape does not fit. Results are independent
 * objects that the test owns, and input without a match gives a null pointer.
 */
#include "velmar/numerics/record_conversions.h"

#include <memory>
#include <vector>

#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/scalar.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::column;
using numtest::fill;
using numtest::values;

namespace {

class RecordConversionsTest : public numtest::NumericTest {};

// Copies the raw buffer in storage order, so a test sees how a matrix is laid out and not only its
// values by index.
std::vector<float> floats(NVectorFloat* s) {
  const float* p = reinterpret_cast<const float*>(s->m_pData);
  return std::vector<float>(p, p + s->NumElements());
}

// Null for a missing record as well as for another type, so one ASSERT_NE covers both before the
// cast pointer is used.
NVectorFloat* asFloats(TagRef* t) {
  return t && t->m_uType == kTypeNVectorFloat ? static_cast<NVectorFloat*>(t) : nullptr;
}

TEST_F(RecordConversionsTest, NumbersBecomeFloatRecordsOfTheirShape) {
  float value = 2.5f;
  Scalar s(value);
  std::unique_ptr<TagRef> one(GenTagRefFromDatatype(&s));
  NVectorFloat* r1 = asFloats(one.get());
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->NumDimensions(), 1u);
  EXPECT_EQ(floats(r1), (std::vector<float>{2.5f}));

  Vector v;
  fill(v, {1, 2, 3});
  std::unique_ptr<TagRef> vec(GenTagRefFromDatatype(&v));
  NVectorFloat* r2 = asFloats(vec.get());
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->NumDimensions(), 1u);
  EXPECT_EQ(floats(r2), (std::vector<float>{1, 2, 3}));

  Matrix m;
  fill(m, {{1, 2, 3}, {4, 5, 6}});
  std::unique_ptr<TagRef> mat(GenTagRefFromDatatype(&m));
  NVectorFloat* r3 = asFloats(mat.get());
  ASSERT_NE(r3, nullptr);
  ASSERT_EQ(r3->NumDimensions(), 2u);
  // Columns are the first dimension and rows the second, and the cells lie column after column: 1,
  // 2, 3 belong to column 1.
  EXPECT_EQ(r3->DimensionSize(0), 2u);
  EXPECT_EQ(r3->DimensionSize(1), 3u);
  EXPECT_EQ(floats(r3), (std::vector<float>{1, 2, 3, 4, 5, 6}));

  // An empty vector still has a record, with one dimension of size 0, so null keeps its meaning of
  // no conversion.
  Vector empty;
  std::unique_ptr<TagRef> none(GenTagRefFromDatatype(&empty));
  ASSERT_NE(asFloats(none.get()), nullptr);
  EXPECT_EQ(asFloats(none.get())->NumDimensions(), 1u);
  EXPECT_EQ(asFloats(none.get())->DimensionSize(0), 0u);
}

TEST_F(RecordConversionsTest, FloatRecordsComeBackAsCopiesOnlyInTheirShape) {
  NVectorFloat flat(1, 3);
  for (ULONG k = 0; k < 3; ++k) flat.Set(float(k + 1), k);
  NVectorFloat table(2, 2, 3);
  for (ULONG c = 0; c < 2; ++c)
    for (ULONG r = 0; r < 3; ++r) table.Set(float(10 * c + r), c, r);

  std::unique_ptr<DataType> v(GenDatatypeFromTagRef(&flat, DT_Vector));
  ASSERT_NE(dynamic_cast<Vector*>(v.get()), nullptr);
  EXPECT_EQ(values(*static_cast<Vector*>(v.get())), (std::vector<float>{1, 2, 3}));
  std::unique_ptr<DataType> m(GenDatatypeFromTagRef(&table, DT_Matrix));
  auto* matrix = dynamic_cast<Matrix*>(m.get());
  ASSERT_NE(matrix, nullptr);
  EXPECT_TRUE(matrix->ViewsOn());
  // The matrix must hold its own record, as table is a local object that it could neither keep nor
  // free.
  EXPECT_NE(matrix->ShareData(), &table);
  EXPECT_EQ(column(*matrix, 2), (std::vector<float>{10, 11, 12}));

  // The number of dimensions decides: one for a vector, two for a matrix. Strings do not become
  // numbers, and three values do not make a scalar.
  EXPECT_EQ(GenDatatypeFromTagRef(&flat, DT_Matrix), nullptr);
  EXPECT_EQ(GenDatatypeFromTagRef(&table, DT_Vector), nullptr);
  NStringChar strings(1, 3);
  EXPECT_EQ(GenDatatypeFromTagRef(&strings, DT_Vector), nullptr);
  EXPECT_EQ(GenDatatypeFromTagRef(&flat, DT_Scalar), nullptr);
  EXPECT_EQ(GenDatatypeFromTagRef(nullptr, DT_Vector), nullptr);
}

TEST_F(RecordConversionsTest, BitmapsBecomeOneBitMarksAndBack) {
  // Bits count from 1 here, so bits 2 and 5 land at record positions 1 and 4. The way back yields
  // a bitmap based at 0, where the same bits answer to 1 and 4.
  DataBitmap b(5, false, 1);
  b.SetBit(2, true);
  b.SetBit(5, true);
  std::unique_ptr<TagRef> record(GenTagRefFromDatatype(&b));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->m_uType, ULONG(kTypeNMark));
  auto* marks = static_cast<NMark*>(record.get());
  EXPECT_EQ(marks->HighMark(), 1u);
  ASSERT_EQ(marks->DimensionSize(0), 5u);
  std::vector<int> got;
  for (ULONG k = 0; k < 5; ++k) got.push_back(marks->Get(k));
  EXPECT_EQ(got, (std::vector<int>{0, 1, 0, 0, 1}));

  std::unique_ptr<DataType> back(GenDatatypeFromTagRef(record.get(), DT_BitMap));
  auto* c = dynamic_cast<DataBitmap*>(back.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetBaseIndex(), 0u);
  EXPECT_EQ(c->NumBits(), 5u);
  EXPECT_TRUE(c->TestBit(1));
  EXPECT_TRUE(c->TestBit(4));
  EXPECT_EQ(c->TotalSet(), 2u);

  NMark classes(ULONG(3), BYTE(1), ULONG(4));
  EXPECT_EQ(GenDatatypeFromTagRef(&classes, DT_BitMap), nullptr);
}

TEST_F(RecordConversionsTest, TypesWithoutARecordFormGiveNone) {
  DataType plain(DT_AlgInfo);
  // Has the type id of transform options but not the class, as fake below has that of a matrix;
  // converting on the id alone would cast to the wrong type.
  DataType options(DT_XFormOpts);
  EXPECT_EQ(GenTagRefFromDatatype(nullptr), nullptr);
  EXPECT_EQ(GenTagRefFromDatatype(&plain), nullptr);
  EXPECT_EQ(GenTagRefFromDatatype(&options), nullptr) << "a bare data type is not transform options";
  // A type id that does not match the object's class is not trusted.
  DataType fake(DT_Matrix);
  EXPECT_EQ(GenTagRefFromDatatype(&fake), nullptr);
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(RecordConversionsTest, TransformOptionsBecomeACopyOfTheirRecord) {
  TransformOptions options;
  // Still owned by options; only the converted record below is deleted.
  TransformOptionsTR* own = options.GetTransformOptionsTR();
  ASSERT_NE(own, nullptr);
  const ULONG methods[] = {2, 7};
  ASSERT_TRUE(own->SetUsedMethods(2, methods));
  TagRef* t = GenTagRefFromDatatype(&options);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->m_uType, own->m_uType);
  auto* copy = static_cast<TransformOptionsTR*>(t);
  EXPECT_NE(copy, own) << "a record of its own";
  EXPECT_EQ(copy->GetArrayIdx(), 2u);
  EXPECT_EQ(copy->GetArray(1), 2u) << "methods count from position 1";
  EXPECT_EQ(copy->GetArray(2), 7u);
  delete copy;
}

}  // namespace
