/*
 * Parses a script's transform lines into entries of a fixed list. AppendScriptTransform picks the
 * reader by command character, lets it fill a local entry and copies that into the list only on
 * success, so a refused line leaves the list as it was. The readers for two items split the
 * argument at its first blank and answer the entry's kind, or 0 after posting a message.
 */
#include "solvarine/script/script_transforms.h"

#include <cstring>

#include "shared/transform_options_tr.h"
#include "solvarine/script/script_messages.h"
#include "solvarine/script/script_numbers.h"

namespace {

constexpr ULONG kAlignPacking = 65536;

// The text after the argument's first blank, or null (after posting failure) when it has none.
const char* afterBlank(const char* argument, const char* failure) {
  // Only the first blank splits the argument; a further one stays at the front of the returned
  // text. A null argument counts as one without a blank.
  const char* blank = argument ? std::strchr(argument, ' ') : nullptr;
  if (!blank) PostScriptMessage(failure);
  return blank ? blank + 1 : nullptr;
}

// A letter, a blank and a whole number.
ULONG letterAndNumber(const char* argument, ScriptTransform& entry, ULONG kind, const char* failure) {
  const char* rest = afterBlank(argument, failure);
  if (!rest) return 0;
  entry.kind = kind;
  // The letter is stored as given, without a check here.
  entry.letter = argument[0];
  entry.integer = ScanScriptUInt(rest);
  return kind;
}

}  // namespace

ULONG ScanScriptMultiplyByTransform(const char* argument, ScriptTransform& entry) {
  const char* rest = afterBlank(argument, "Script Parsing Failure of Multiply By transform.");
  if (!rest) return 0;
  // The letter decides the field: "S 2" puts 2 in integer, "V 2.5" puts 2.5 in value. The kind is
  // set only after the letter is accepted.
  if (argument[0] == 'S') {
    entry.integer = ScanScriptUInt(rest);
  } else if (argument[0] == 'V') {
    entry.value = ScanScriptFloat(rest);
  } else {
    PostScriptMessage("Script: invalid Multiply By transform parameter.");
    return 0;
  }
  entry.kind = XFM_Multiply;
  entry.letter = argument[0];
  return XFM_Multiply;
}

ULONG ScanScriptSubtractTransform(const char* argument, ScriptTransform& entry) {
  const char* rest = afterBlank(argument, "Script Parsing Failure of Subtract transform.");
  if (!rest) return 0;
  // Here 'V' fills integer and '#' fills value, the reverse of what 'V' does for Multiply By.
  if (argument[0] == '#') {
    entry.value = ScanScriptFloat(rest);
  } else if (argument[0] == 'V') {
    entry.integer = ScanScriptUInt(rest);
  } else {
    PostScriptMessage("Script: invalid Subtract transform parameter.");
    return 0;
  }
  entry.kind = XFM_Subtract;
  entry.letter = argument[0];
  return XFM_Subtract;
}

ULONG ScanScriptDivideByTransform(const char* argument, ScriptTransform& entry) {
  return letterAndNumber(argument, entry, XFM_DivideBy, "Script Parsing Failure of Divide By transform.");
}

ULONG ScanScriptBaselineCorrectTransform(const char* argument, ScriptTransform& entry) {
  return letterAndNumber(argument, entry, XFM_BaselineCorrect, "Script Parsing Failure of Baseline Correct transform.");
}

ULONG ScanScriptAlignTransform(const char* argument, ScriptTransform& entry) {
  const char* rest = afterBlank(argument, "Script Parsing Failure of Align transform.");
  if (!rest) return 0;
  entry.kind = XFM_Align;
  // Both numbers share one integer, the first in the upper part: 3 and 5 give 3 * 65536 + 5 =
  // 196613. They can be told apart only while the second is below 65536.
  entry.integer = ScanScriptUInt(rest) + ScanScriptUInt(argument) * kAlignPacking;
  return XFM_Align;
}

ULONG ScanScriptWhittakerTransform(const char* argument, ScriptTransform& entry) {
  const char* rest = afterBlank(argument, "Script Parsing Failure of Whittaker transform.");
  if (!rest) return 0;
  entry.kind = XFM_Whittaker;
  entry.value = ScanScriptFloat(argument);
  entry.value2 = ScanScriptFloat(rest);
  return XFM_Whittaker;
}

// The nul test is needed because strchr also finds the string's terminator. Keep this set in step
// with the switch in AppendScriptTransform, which refuses a character it has no case for.
bool IsScriptTransformCommand(char command) { return command && std::strchr("12sclnvwabdm-", command); }

bool AppendScriptTransform(char command, const char* argument, ScriptTransformList& list) {
  // Checked before the argument is read, so with 12 entries held a thirteenth transform line stops
  // the script whatever it says.
  if (list.Full()) {
    PostScriptMessage("Script: too many transforms.");
    return false;
  }
  ScriptTransform entry;
  switch (command) {
    // The braces follow the field order of ScriptTransform: kind, letter, integer, value, value2.
    case '1': entry = {XFM_FirstDerivative, 0, ScanScriptUInt(argument), 0, 0}; break;
    case '2': entry = {XFM_SecondDerivative, 0, ScanScriptUInt(argument), 0, 0}; break;
    case 's': entry = {XFM_Smooth, 0, ScanScriptUInt(argument), 0, 0}; break;
    // 'l' and 'v' ignore their argument, though the line still needs its blank to get past the
    // reader.
    case 'l': entry.kind = XFM_Log10; break;
    case 'v': entry.kind = XFM_SNV; break;
    case 'n': entry = {XFM_Normalize, 0, 0, ScanScriptFloat(argument), 0}; break;
    case 'c': entry = {XFM_MSC, 0, ScanScriptUInt(argument), 0, 0}; break;
    case 'w':
      // Its failure only drops the line.
      if (ScanScriptWhittakerTransform(argument, entry) != XFM_Whittaker) return true;
      break;
    case 'm':
      if (ScanScriptMultiplyByTransform(argument, entry) != XFM_Multiply) return false;
      break;
    case '-':
      if (ScanScriptSubtractTransform(argument, entry) != XFM_Subtract) return false;
      break;
    case 'd':
      if (ScanScriptDivideByTransform(argument, entry) != XFM_DivideBy) return false;
      break;
    case 'b':
      if (ScanScriptBaselineCorrectTransform(argument, entry) != XFM_BaselineCorrect) return false;
      break;
    case 'a':
      if (ScanScriptAlignTransform(argument, entry) != XFM_Align) return false;
      break;
    default: return false;
  }
  list.entries[list.count++] = entry;
  return true;
}
