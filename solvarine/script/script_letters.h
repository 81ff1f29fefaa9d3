#pragma once
// The letter readers of script lines: each maps an argument's first character to the code the
// option builders set. Readers whose line fails on an unknown letter answer kScriptNoLetter for
// it; the others give their "none" code.

constexpr int kScriptNoLetter = -1;

// '!': A 1 autoscale, M 2 mean-centre, R 3 range, V 4 variance, P 5 Pareto, else 0.
int ScanScriptPreprocessing(char letter);
// '&': X 1 cross, S 2 step, C 3 active class, else 0.
int ScanScriptValidation(char letter);
// '*': R 1 raw, N 2 normal, W 3 weighted (4, weighted normal, with a count above 0), else 0.
int ScanScriptRotation(char letter, unsigned count);
// 'O': N 0, A 1 amounts, P 2 profiles.
int ScanScriptClosure(char letter);
// '~': R 0 rows, C 1 columns.
int ScanScriptInitialEstimate(char letter);
// 'D': E 0 Euclidean, N 1 Euclidean without initialisation.
int ScanScriptDistance(char letter);
// 'K': S 0 single, D 1 centroid, C 2 complete, I 3 incremental, M 4 median, A 5 group average,
// F 6 flexible.
int ScanScriptLinkage(char letter);
// 'T': S 1 (samples), V 0 (variables); any other letter 0 as well, with its message.
int ScanScriptOrientation(char letter);
// 'W': L 0 local, G 1 global.
int ScanScriptScope(char letter);
// 'A': C 6 (PCR), S 5 (PLS), the algorithm ids of the local regression.
int ScanScriptRegressionAlg(char letter);
// 't': the model file form, P 1 binary, A 2 text, G 3, E 4 enhanced text, W 5 (ModelSaveType).
int ScanScriptModelSaveType(char letter);

// '+' and 'U': one or two items "A<digit>" and "P<digit>", one blank apart; a digit '1' is on,
// any other off. False when an item does not start with A or P; what was read before stays.
struct ScriptPair {
  bool amountsGiven = false;
  bool profilesGiven = false;
  unsigned amounts = 0;
  unsigned profiles = 0;
};
bool ScanScriptPair(const char* argument, ScriptPair& pair);
