#pragma once
// A fixture that opens the error store for each test and halts it afterwards.
#include <gtest/gtest.h>

#include "testing/declared_errors.h"

namespace testkit {

class DeclaredErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }

  ULONG handle_ = 0;
};

}  // namespace testkit
