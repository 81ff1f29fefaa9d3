/*
 * Checks that a default HCAOptions holds its defaults, and that values put in through the setters,
 * even -1 or an arbitrary distance number, reach a second object through Copy and its log text.
 */
#include "qem/drivers/hca/hca_options.h"

#include <string>

#include "qem/tests/qem_fixture.h"
#include "velmar/memory/heap_manager.h"

namespace {

class HcaOptsTest : public qemtest::QemFixture {};

TEST_F(HcaOptsTest, DefaultsCopyAndLogText) {
  HCAOptions a;
  EXPECT_EQ(a.GetType(), DT_AlgOpts);
  EXPECT_EQ(a.GetScaling(), static_cast<SCALING>(2));
  EXPECT_EQ(a.GetDistance(), DISTANCE_EUCLIDEAN);
  EXPECT_EQ(a.GetClusterMethod(), CLUSTERING_COMPLETE);
  EXPECT_EQ(a.GetSmpVectors(), 1);
  // The caller owns this buffer and must release it with i_free.
  char* text = a.GetLogText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "Clustering:2, Scaling:2, LinkSamps:1");
  i_free(text);

  a.SetScaling(static_cast<SCALING>(5));
  a.SetDistance(static_cast<DISTANCE>(7));  // the setters keep what they are given
  a.SetClusterMethod(CLUSTERING_FLEXIBLE);
  a.SetSmpVectors(-1);
  HCAOptions b;
  b.Copy(&a);
  EXPECT_EQ(b.GetScaling(), static_cast<SCALING>(5));
  EXPECT_EQ(b.GetDistance(), static_cast<DISTANCE>(7));
  EXPECT_EQ(b.GetClusterMethod(), CLUSTERING_FLEXIBLE);
  EXPECT_EQ(b.GetSmpVectors(), -1);
  text = b.GetLogText();
  // The enums are printed as numbers, 6 being CLUSTERING_FLEXIBLE. The distance does not appear in
  // the text, so only its getter checks it.
  EXPECT_EQ(std::string(text), "Clustering:6, Scaling:5, LinkSamps:-1");
  i_free(text);
}

}  // namespace
