/*
 * Carries out one registration run: the command line is parsed into this object's fields,
 * installations are counted in the registry and the ini file, and the requested version is
 * registered. Parsing must come first, since it supplies version_, set_ and silent_.
 */
#include "halvern/halvern_app.h"

#include <memory>
#include <string>

#include "halvern/command_line.h"
#include "halvern/messages.h"
#include "halvern/registration.h"
#include "platform/kernel/command_line.h"

namespace halvern {

namespace {

constexpr const char* kProduct = "Solvarine";

}  // namespace

int CHalvernApp::InitInstance() {
  switch (ReadCommandLine(GetCommandLine(), this)) {
    case CommandLine::Error:
      ShowMessage(kCommandLineErrorText, kCommandLineErrorCaption);
      return 1;
    case CommandLine::Help:
      ShowMessage(kHelpText, kHelpCaption);
      return 0;
    case CommandLine::Read:
      break;
  }
  // The tables are large; they live on the heap.
  auto tables = std::make_unique<InstallationTables>();
  const size_t found = CountRegistryInstallations(tables.get(), kProduct) + CountIniInstallations(tables.get(), kProduct);
  if (found == 0) {
    ShowMessage(kNothingInstalledText, kNothingInstalledCaption);
    return 1;
  }
  // For "/E:5" version_ is "5", so the key text is the product name, a blank and "5".
  const std::string keyText = std::string(kProduct) + " " + version_;
  const RegistrationResult result = RegisterVersion(*tables, keyText.c_str(), set_, silent_);
  if (!result.registered) ShowMessage(kRegistrationFailedText, kRegistrationFailedCaption);
  // A failed tool alone also gives 1, with no box shown here.
  return result.registered && !result.toolFailed ? 0 : 1;
}

}  // namespace halvern
