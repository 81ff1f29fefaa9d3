// The "3D Plot" section read into the cloud: colours, cueing, point size and the rotation scheme,
// which may hold a flag or a real.
#include <gtest/gtest.h>

#include "qem/dadudiv/spin_cloud.h"
#include "qem/tests/prefs_fixture.h"

namespace {

class SpinCloudPrefsTest : public qemtest::PrefsFixture {};

TEST_F(SpinCloudPrefsTest, TheSectionSetsTheCloudAndARealSchemeReadsByItsValue) {
  makePrefs();
  ASSERT_TRUE(qemUserPrefCreate("views"));
  ASSERT_TRUE(qemUserPrefColRefSet("3D Plot", "Background Color", RGB(10, 20, 30)));
  ASSERT_TRUE(qemUserPrefColRefSet("3D Plot", "Axis Color", RGB(40, 50, 60)));
  ASSERT_TRUE(qemUserPrefUIntSet("3D Plot", "Point Size", "12/2/201"));
  struct Case {
    const char* real;  // null: the flag alone
    bool flag, sphere;
  } cases[] = {{nullptr, false, false}, {nullptr, true, true}, {"1.000000/0.100000/100.000000", false, true},
               {"0.000000/0.000000/100.000000", true, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(qemUserPrefBoolSet("3D Plot", "Rotation Scheme", c.flag));
    if (c.real) {
      ASSERT_TRUE(qemUserPrefFloatSet("3D Plot", "Rotation Scheme", c.real));
    }
    SpinCloud cloud;
    cloud.SetSphereDrag(!c.sphere);
    cloud.LoadPreferences();
    EXPECT_EQ(cloud.GetSphereDrag(), c.sphere) << (c.real ? c.real : "flag");
    EXPECT_EQ(cloud.GetBackground(), RGB(10, 20, 30));
    EXPECT_EQ(cloud.GetAxisColor(), RGB(40, 50, 60));
    EXPECT_EQ(cloud.GetPointSize(), 11u) << "an even size draws one smaller, as the 2-D symbols do";
  }
}

}  // namespace
