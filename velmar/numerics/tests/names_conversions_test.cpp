/*
 * Checks that names survive conversion from a SAFEARRAY of BSTR and, in both directions, between
 * name types and string records. Texts are UTF-8 on the library side and UTF-16 in a BSTR, so the
 * non-ASCII samples would expose a wrong code page. The conversions return new objects that the
 * test owns.
 */
#include "velmar/numerics/names_conversions.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "shared/n_string.h"
#include "velmar/numerics/conversions.h"
#include "velmar/errors/error_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/record_conversions.h"

namespace {

class NamesConversionsTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }
  ULONG handle_ = 0;
};

// The samples cover two-, three- and four-byte UTF-8, an empty entry in the middle of the list,
// and an emoji that needs a surrogate pair in UTF-16.
const std::vector<std::string> kTexts = {"Größe", "温度 °C", "", "pH 😀", "plain"};

// Walks from the list's own base index, so lists based at 0 and at 1 give the same texts.
std::vector<std::string> texts(MvNames& names) {
  std::vector<std::string> out;
  for (ULONG k = 0; k < names.Size(); ++k) out.push_back(names.Ref(names.GetBaseIndex() + k));
  return out;
}

TEST_F(NamesConversionsTest, NonAsciiNamesRoundTripThroughTexts) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, ULONG(kTexts.size()));
  for (LONG i = 0; i < LONG(kTexts.size()); ++i) {
    BSTR text = platform::BstrFromUtf8(kTexts[i].c_str());
    ASSERT_EQ(SafeArrayPutElement(sa, &i, text), S_OK);
    // SafeArrayPutElement stores its own copy of the string, so this one is still the test's to
    // free.
    SysFreeString(text);
  }
  std::unique_ptr<DataType> back(GenDatatypeFromSA(sa, DT_Names, 0, 0));
  auto* names = dynamic_cast<MvNames*>(back.get());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->GetBaseIndex(), 0u);
  EXPECT_EQ(texts(*names), kTexts);
  // A lock left behind would make SafeArrayDestroy fail and leak the array.
  EXPECT_EQ(sa->cLocks, 0u);
  SafeArrayDestroy(sa);
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(NamesConversionsTest, NamesBecomeOneStringPerEntryAndBack) {
  MvNames names(3, 1);
  names.Set(1, "Größe");
  names.Set(2, "b");
  names.Set(3, "c");
  std::unique_ptr<TagRef> record(GenTagRefFromDatatype(&names));
  ASSERT_TRUE(record);
  auto* strings = static_cast<NStringChar*>(record.get());
  ASSERT_EQ(strings->m_uType, ULONG(kTypeNStringChar));
  ASSERT_EQ(strings->NumDimensions(), 1u);
  ASSERT_EQ(strings->DimensionSize(0), 3u);
  // The record counts from 0 while the names count from 1.
  EXPECT_STREQ(strings->Ref(0), "Größe");
  EXPECT_STREQ(strings->Ref(2), "c");
  EXPECT_EQ(names.GetBaseIndex(), 1u);
  std::unique_ptr<DataType> back(GenDatatypeFromTagRef(record.get(), DT_Names));
  auto* copy = dynamic_cast<MvNames*>(back.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetBaseIndex(), 1u);
  EXPECT_FALSE(copy->ContentsShared(&names));
  EXPECT_EQ(texts(*copy), (std::vector<std::string>{"Größe", "b", "c"}));
}

TEST_F(NamesConversionsTest, OneNameBecomesOneString) {
  MvName name("Temperatur °C", 0);
  std::unique_ptr<TagRef> record(GenTagRefFromDatatype(&name));
  ASSERT_TRUE(record);
  auto* strings = static_cast<NStringChar*>(record.get());
  EXPECT_EQ(strings->DimensionSize(0), 1u);
  EXPECT_STREQ(strings->Ref(0), "Temperatur °C");
  NStringChar flat(2, 2, 2);
  // Names need a one-dimensional record; this one has two dimensions.
  EXPECT_EQ(GenDatatypeFromTagRef(&flat, DT_Names), nullptr);
}

}  // namespace
