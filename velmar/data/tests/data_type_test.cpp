/*
 * Pins down what DataType gives its derived classes: type names by id, equality, a private name,
 * default archive behaviour and ownership of children. Two small leaf classes then show how
 * Restore answers: the block pointer unchanged when nothing was read, null when the block is
 * refused. Objects on the stack are used without references, while the ownership test works on
 * heap objects and follows their counts.
 */
#include "velmar/data/data_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "velmar/memory/heap_manager.h"
#include "velmar/data/options.h"
#include "velmar/data/scalar.h"
#include "velmar/data/score_contribution.h"

TEST(DataType, TypeNameTable) {
  const char* names[] = {
      "None",          "Scalar",        "Vector",          "Matrix",           "PlotDescriptor",
      "ViewDescriptor", "ChartDescriptor", "WindowDescriptor", "AlgResults",    "SubAlgResults",
      "AlgInfo",       "ClusterDataSet", "DgNode",         "TextString",       "Names",
      "BitMap",        "Ulong",         "DataInfo",        "DropSource",       "DropTarget",
      "Plot",          "XFormOpts",     "MappedMatrix",    "AlgOpts",          "TSBuffer",
      "EnumObj",       "NotProcessed",  "PlotRecreate",    "MvName",           "DataSet",
      "DataSetManager", "ExclusionSet", "AlgResult",       "SheetData",        "DevStatusDesc",
      "Attribute",     "DataValueType", "UserID",          "",
  };
  // The position in the list is the type id, so an entry inserted in the middle shifts the ids
  // after it. Id 38 is a legal entry with an empty name, unlike 39, which is out of range.
  for (ULONG id = 0; id < 39; ++id) EXPECT_STREQ(DataType::GetTypeString(id), names[id]) << id;
  for (ULONG id : {39u, 40u, 0xFFFFFFFFu}) EXPECT_STREQ(DataType::GetTypeString(id), "ILLEGAL TYPE");
  EXPECT_STREQ(ScoreContribution().GetTypeString(), "");
  EXPECT_STREQ(Scalar().GetTypeString(), "Scalar");
}

TEST(DataType, EqualityComparesTypeIdsOnly) {
  DataType a(DT_Vector, "a"), b(DT_Vector, "b"), c(DT_Matrix, "a");
  EXPECT_TRUE(a == b);
  // The names of a and c are equal, so only the type ids can make them differ.
  EXPECT_FALSE(a == c);
}

TEST(DataType, NameIsAPrivateCopy) {
  char text[] = "first";
  DataType d(DT_None, text);
  text[0] = 'X';
  EXPECT_STREQ(d.GetName(), "first");
  // Passing the object its own name pointer must not lose the text.
  d.SetName(d.GetName());
  EXPECT_STREQ(d.GetName(), "first");
  d.SetName(nullptr);
  EXPECT_EQ(d.GetName(), nullptr);
  EXPECT_EQ(DataType(DT_None, nullptr).GetName(), nullptr);
}

TEST(DataType, Defaults) {
  DataType d(DT_TextString);
  char* log = d.GetLogText();
  ASSERT_NE(log, nullptr);
  EXPECT_STREQ(log, "");
  // The default log text is an empty string allocated for the caller, who frees it with i_free.
  i_free(log);
  ULONG size = 7;
  EXPECT_EQ(d.Archive(size), nullptr);
  EXPECT_EQ(d.GetArchiveSize(), 0u);
  unsigned char block[4] = {};
  EXPECT_EQ(d.Restore(block, sizeof block), block);  // reads nothing
  EXPECT_EQ(d.GetEnumMask(), 0xFFFFFFFFu);
  EXPECT_TRUE(d.isValid());
  d.SetType(DT_Matrix);
  EXPECT_TRUE(d.IsType(DT_Matrix));
}

TEST(DataType, LeafClasses) {
  float v = 2.5f;
  Scalar s(v);
  EXPECT_EQ(*s.ValuePtr(), 2.5f);
  EXPECT_EQ(*Scalar().ValuePtr(), 0.0f);
  ULONG size;
  EXPECT_EQ(s.Archive(size), nullptr);
  unsigned char block[4] = {};
  EXPECT_EQ(s.Restore(block, 4), block);

  ScoreContribution c(7);
  EXPECT_EQ(*c.ValuePtr(), 7u);
  EXPECT_EQ(c.GetType(), DT_ScoreContribution);
  // Null means refused, whereas the Scalar above answers the block itself.
  EXPECT_EQ(c.Restore(block, 4), nullptr);
  // Checked at compile time: Options must keep at least one pure virtual method.
  static_assert(std::is_abstract<Options>::value, "options classes supply their own log text");
}

// A parent holds one reference on each child and drops it when destroyed.
TEST(DataType, DestructionReleasesChildren) {
  DataType* parent = new DataType(DT_DataSet);
  DataType* kept = new DataType(DT_None, "kept");
  // The test's own reference lets the child outlive its parent, so its count can still be read
  // afterwards.
  kept->AddRef();
  parent->AddDataType(kept);
  parent->AddDataType(new DataType(DT_None));
  // One reference is the test's and one the parent's.
  EXPECT_EQ(kept->GetRefCount(), 2);
  // Nobody holds the parent, so Shake takes its count from 0 to 1 and back, which destroys it.
  parent->Shake();
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept->Release();
}
