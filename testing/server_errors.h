#pragma once
// What a server declared on one of its interfaces, as its caller receives it: the thread's error
// information taken into the error store as the component-error message. Header-only over
// velmar, as declared_errors.h.
#include <gtest/gtest.h>

#include <string>

#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"

namespace testkit {

// The server's own text, without the lead the message puts before it. The record is taken, and
// one left behind it (the same failure declared twice) fails the test.
inline std::string ServerErrorText(IUnknown* server, REFIID iid) {
  EXPECT_EQ(ProcessCOMErrorBSTR(server, iid), S_OK);
  std::string text;
  EXPECT_EQ(TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_EQ(NewestError(), 0u) << "declared once";
  const std::string lead = "A component reported an error: ";
  return text.rfind(lead, 0) == 0 ? text.substr(lead.size()) : text;
}

}  // namespace testkit
