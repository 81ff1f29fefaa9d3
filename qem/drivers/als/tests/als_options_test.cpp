/*
 * Checks the ALS option object from its defaults through a copy to a reset, using the one-line log
 * text to compare its fields together.
 */
#include "qem/drivers/als/als_options.h"

#include <string>

#include "qem/tests/qem_fixture.h"
#include "velmar/memory/heap_manager.h"

namespace {

class AlsOptsTest : public qemtest::QemFixture {};

std::string LogOf(ALSOptions& o) {
  char* text = o.GetLogText();
  std::string out = text ? text : "<none>";
  // The text is the caller's to free, so it is copied into the string first.
  i_free(text);
  return out;
}

TEST_F(AlsOptsTest, DefaultsCopyAndLogText) {
  ALSOptions a;
  EXPECT_EQ(a.GetType(), DT_AlgOpts);
  EXPECT_EQ(a.GetComponents(), 2u);
  EXPECT_EQ(a.GetClosureChoice(), CLOSURE_NONE);
  EXPECT_EQ(a.GetInitialEstimatesSource(), INIT_ESTIMATES_FROM_ROWS);
  EXPECT_EQ(LogOf(a), "Scaling:0 2 sources, NNA:0, NNP:0, UMA:0, UMP:0, CC:0 IE:0 ");

  a.SetScaling(static_cast<SCALING>(5));
  a.SetComponents(300);  // the setters keep what they are given
  a.SetNonNegativityOfAmounts(1);
  a.SetNonNegativityOfProfiles(-1);
  a.SetUnimodalityOfAmounts(0);
  a.SetUnimodalityOfProfiles(1);
  a.SetClosureChoice(CLOSURE_PROFILES);
  a.SetInitialEstimatesSource(INIT_ESTIMATES_FROM_COLUMNS);
  // Most fields of a now differ from the defaults, so a value that Copy dropped would show in b's
  // text.
  ALSOptions b;
  b.Copy(&a);
  EXPECT_EQ(LogOf(b), "Scaling:5 300 sources, NNA:1, NNP:-1, UMA:0, UMP:1, CC:2 IE:1 ");
  // b still holds the copied values here, so Init has to overwrite them to bring the default text
  // back.
  b.Init();
  EXPECT_EQ(LogOf(b), "Scaling:0 2 sources, NNA:0, NNP:0, UMA:0, UMP:0, CC:0 IE:0 ");
}

}  // namespace
