/*
 * Checks that a guard makes a module state current for its scope, and that lock counts go to
 * whichever state is current.
 */
#include "platform/mfc/module_state.h"

#include <gtest/gtest.h>

namespace {

TEST(AFX_MANAGE_STATE, NestsAndPutsBackTheStateItReplaced) {
  AFX_MODULE_STATE* process = AfxGetModuleState();
  AFX_MODULE_STATE first, second;
  {
    AFX_MANAGE_STATE(&first);
    EXPECT_EQ(AfxGetModuleState(), &first);
    {
      AFX_MANAGE_STATE(&second);
      EXPECT_EQ(AfxGetModuleState(), &second);
    }
    EXPECT_EQ(AfxGetModuleState(), &first);
  }
  EXPECT_EQ(AfxGetModuleState(), process);
  EXPECT_NE(AfxGetStaticModuleState(), process) << "this module's own state is not the process's";
}

TEST(AfxOleLockApp, MovesTheCurrentModulesLockOnly) {
  AFX_MODULE_STATE library;
  // Compared by difference, because other code may already have locked the outer module.
  const LONG outside = AfxGetModuleState()->m_nLockCount;
  {
    AFX_MANAGE_STATE(&library);
    AfxOleLockApp();
    AfxOleLockApp();
    AfxOleUnlockApp();
  }
  // Two locks and one unlock leave 1.
  EXPECT_EQ(library.m_nLockCount, 1);
  EXPECT_EQ(AfxGetModuleState()->m_nLockCount, outside);
}

}  // namespace
