/*
 * Checks that run-time class information can create an object, answer questions about descent, and
 * report the name and size of a class.
 */
#include "platform/mfc/runtime_class.h"

#include <gtest/gtest.h>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/ole_object_factory.h"

namespace {

class Made : public CCmdTarget {
  DECLARE_DYNCREATE(Made)
};

IMPLEMENT_DYNCREATE(Made, CCmdTarget)

TEST(CRuntimeClass, MakesOnlyCreatableClassesAndKnowsItsBases) {
  // CCmdTarget is known by name and base but not declared creatable, so the answer is null.
  EXPECT_EQ(RUNTIME_CLASS(CCmdTarget)->CreateObject(), nullptr);
  CObject* made = RUNTIME_CLASS(Made)->CreateObject();
  ASSERT_NE(made, nullptr);
  delete made;
  EXPECT_TRUE(RUNTIME_CLASS(Made)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_TRUE(RUNTIME_CLASS(COleObjectFactory)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
  // Descent goes one way: a base is not derived from its own subclass.
  EXPECT_FALSE(RUNTIME_CLASS(CCmdTarget)->IsDerivedFrom(RUNTIME_CLASS(Made)));
  EXPECT_STREQ(RUNTIME_CLASS(Made)->m_lpszClassName, "Made");
  EXPECT_EQ(RUNTIME_CLASS(Made)->m_nObjectSize, static_cast<int>(sizeof(Made)));
}

}  // namespace
