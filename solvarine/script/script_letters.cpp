/*
 * Turns the letters of script lines into option codes, mostly by the letter's place in a short
 * string, so the order of letters in those strings is the mapping itself. Nothing is posted or
 * stored here; the caller deals with an unknown letter.
 */
#include "solvarine/script/script_letters.h"

#include <cstring>

namespace {

// The code of the letter at its place in letters, or none.
int codeOf(char letter, const char* letters, int none) {
  // strchr also finds the closing null, so a zero letter in "XSC" would read as place 3; it is
  // sent to none instead.
  const char* at = letter ? std::strchr(letters, letter) : nullptr;
  return at ? int(at - letters) : none;
}

}  // namespace

int ScanScriptPreprocessing(char letter) {
  int code = codeOf(letter, "AMRVP", -1);
  return code < 0 ? 0 : code + 1;
}

int ScanScriptValidation(char letter) {
  int code = codeOf(letter, "XSC", -1);
  return code < 0 ? 0 : code + 1;
}

int ScanScriptRotation(char letter, unsigned count) {
  int code = codeOf(letter, "RNW", -1);
  if (code < 0) return 0;
  return code == 2 && count > 0 ? 4 : code + 1;
}

// Here 0 is a real code ('N'), so an unknown letter needs the separate value kScriptNoLetter.
int ScanScriptClosure(char letter) { return codeOf(letter, "NAP", kScriptNoLetter); }
int ScanScriptInitialEstimate(char letter) { return codeOf(letter, "RC", kScriptNoLetter); }
int ScanScriptDistance(char letter) { return codeOf(letter, "EN", kScriptNoLetter); }
int ScanScriptLinkage(char letter) { return codeOf(letter, "SDCIMAF", kScriptNoLetter); }
int ScanScriptOrientation(char letter) { return letter == 'S' ? 1 : 0; }
int ScanScriptScope(char letter) { return codeOf(letter, "LG", kScriptNoLetter); }

int ScanScriptRegressionAlg(char letter) {
  if (letter == 'C') return 6;
  if (letter == 'S') return 5;
  return kScriptNoLetter;
}

int ScanScriptModelSaveType(char letter) {
  int code = codeOf(letter, "PAGEW", -1);
  return code < 0 ? kScriptNoLetter : code + 1;
}

// "A1 P0" sets amounts to 1, steps three characters on and sets profiles to 0. Anything after a
// second item is ignored, and a repeated letter overwrites the first.
bool ScanScriptPair(const char* argument, ScriptPair& pair) {
  const char* item = argument ? argument : "";
  for (int n = 0; n < 2; ++n) {
    if (*item != 'A' && *item != 'P') return false;
    unsigned on = item[1] == '1' ? 1 : 0;
    if (*item == 'A') {
      pair.amounts = on;
      pair.amountsGiven = true;
    } else {
      pair.profiles = on;
      pair.profilesGiven = true;
    }
    // The null test comes first, so a lone "A" counts as given and off without reading past its
    // end.
    if (!item[1] || item[2] != ' ') return true;
    item += 3;
  }
  return true;
}
