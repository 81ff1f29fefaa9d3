/*
 * Writes no archive block and fails Restore without reading the input.
 */
#include "velmar/data/score_contribution.h"

unsigned char* ScoreContribution::Archive(ULONG& size) {
  size = 0;
  return nullptr;
}

bool ScoreContribution::Restore(BoundedReader&) { return false; }
