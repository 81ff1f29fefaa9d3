/*
 * Keeps the wording of the boxes as pairs of text and caption, beside the one function that shows
 * them. RegisterVersion uses the refused-system pair itself.
 */
#pragma once
// Halvern's boxes: plain message boxes with an OK button and no owner window.
namespace halvern {

constexpr const char* kHelpCaption = "Command Line Syntax";
// The run tests spell this text out again, so a changed word or line break has to be changed there
// too.
constexpr const char* kHelpText =
    "Use [/S] /E:<v>  for External Solvarine\n"
    "Use [/S] /I:<v>  for Internal Solvarine\n"
    "{E and I are mutually exclusive.}\n"
    "\n"
    "Substitute the version number for <v>.\n"
    "\n"
    "Example:\n"
    "    C:\\SlvDir>halvern /i:4.5";
constexpr const char* kCommandLineErrorText = "Use '/h' on command line for help.";
constexpr const char* kCommandLineErrorCaption = "Command Line Error";
constexpr const char* kNothingInstalledText =
    "No Morvenhale applications detected.\n\nCOM is not possible until you have installed.";
constexpr const char* kNothingInstalledCaption = "Halvern Error";
constexpr const char* kRegistrationFailedText = "Error in command line.";
constexpr const char* kRegistrationFailedCaption = "Registration Failed";
constexpr const char* kRefusedSystemText = "This operation will not function on your operating system.";
constexpr const char* kRefusedSystemCaption = "Invalid Operating System";
// Has no fixed text beside it: the box shows the command that ToolCommandText builds.
constexpr const char* kToolFailedCaption = "ERROR: Command Line Registration Failure";

void ShowMessage(const char* text, const char* caption);

}  // namespace halvern
