/*
 * Tests a list of choices, each pairing a value with an optional object, and the entries it
 * consists of. Entries take references to their objects and identities, so the counts are checked
 * after each step. Neither the list nor an entry can be restored from an archive.
 */
#include "velmar/data/enum_obj.h"

#include "testing/declared_error_test.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/text_string.h"
#include "velmar/data/ulong.h"

namespace {

class EnumObjTest : public testkit::DeclaredErrorTest {};

TEST_F(EnumObjTest, EntriesAreNumberedFromOneAndFoundByValueOrObject) {
  Ulong number(5);
  number.AddRef();  // the test's own, so no release ever destroys it
  MvEnum choices;
  EXPECT_EQ(choices.Add("alpha", 10), 1u);
  EXPECT_EQ(choices.Add(20), 2u);
  EXPECT_EQ(choices.Add(&number, 30), 3u);
  EXPECT_EQ(choices.GetCount(), 3u);
  EXPECT_EQ(choices[1]->GetValue(), 10u);
  EXPECT_EQ(choices.GetBaseIndex(), 1);

  // An entry added by value alone has no object, yet searching for a null object below does not
  // find it.
  EXPECT_EQ(choices.Find(20)->GetObjectA(), nullptr);
  EXPECT_EQ(choices.Find(99), nullptr);
  TextString alpha("alpha"), beta("beta");
  // A different TextString with the same text matches, so the search compares content and not
  // addresses.
  EXPECT_EQ(choices.Find(&alpha), choices[1]);
  EXPECT_EQ(choices.Find(&beta), nullptr);
  Ulong other(6);  // numbers compare by type only
  EXPECT_EQ(choices.Find(&other), choices[3]);
  EXPECT_EQ(choices.Find(static_cast<DataType*>(nullptr)), nullptr);
  EXPECT_EQ(number.GetRefCount(), 2);

  ULONG size = 0;
  unsigned char* block = choices.Archive(size);
  BoundedReader in(block, size);
  EXPECT_FALSE(choices.Restore(in));
  EXPECT_EQ(testkit::TakeError(), kDataTypeErrPacked);
  // The refused Restore left the entries as they were.
  EXPECT_EQ(choices[3]->GetObjectA(), &number);
  choices.FreeArchive(block);
}

TEST_F(EnumObjTest, EntriesHoldTheirObjectAndIdentity) {
  auto* number = new Ulong(1);
  auto* identity = new MvName("id", 0);
  identity->AddRef();
  {
    EnumObj entry(number, 4);
    EXPECT_EQ(entry.GetType(), DT_EnumObj);
    EXPECT_EQ(number->GetRefCount(), 1);
    entry.SetObject(number);  // setting it again keeps it
    EXPECT_EQ(number->GetRefCount(), 1);
    entry.SetIdentity(identity);
    EXPECT_EQ(identity->GetRefCount(), 2);
    // Preset to 1 so that the 0 below shows that Archive wrote it.
    ULONG size = 1;
    EXPECT_EQ(entry.Archive(size), nullptr);
    EXPECT_EQ(size, 0u);
    // The test holds no reference to the first number, so its pointer must not be used after this
    // line.
    entry.SetObject(new Ulong(2));  // the first number goes with its only reference
    EXPECT_EQ(entry.GetObjectA()->GetRefCount(), 1);
  }
  EXPECT_EQ(identity->GetRefCount(), 1);
  identity->Release();
}

}  // namespace
