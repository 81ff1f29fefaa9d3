#pragma once
// The error store opened for each test, and the newest declared error.
#include <gtest/gtest.h>

#include "velmar/errors/error_manager.h"

class DeclaredErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }

  // The code of the newest declared error (0 when none); clears every error.
  static ULONG takeError() {
    void* e = err_IsError();
    if (!e) return 0;
    ULONG code = 0;
    err_GetCode(e, code);
    err_ClearAll(e);
    return code;
  }

 private:
  ULONG handle_ = 0;
};
