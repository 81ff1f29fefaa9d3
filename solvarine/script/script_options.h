#pragma once
// The option builders of a script's run: each makes the algorithm's options object with its own
// defaults and sets what the script's lines gave, and the transform builder fills a transform
// record from the transform list. Objects come with one reference for the caller.
#include "platform/kernel/types.h"
#include "solvarine/script/script_state.h"

class Options;
class TransformOptions;

Options* PopulateALSOpts(const ScriptState& state);
// "PCR", "PLS" and "PLS-DA".
Options* PolulateCALOpts(const ScriptState& state, const char* algorithm);
Options* PopulateCLSOpts(const ScriptState& state);
Options* PopulateHCAOpts(const ScriptState& state);
Options* PopulateKNNOpts(const ScriptState& state);
Options* PolulateLWROpts(const ScriptState& state);
Options* PopulateMCROpts(const ScriptState& state);
// Null (the count declared) for a count the one-byte fields cannot take.
Options* PopulatePCAOpts(const ScriptState& state);
Options* PopulateSIMCAOpts(const ScriptState& state);

// The builder of the algorithm named exactly so; false for a name with no builder.
bool HasScriptOptionBuilder(const char* algorithm);
// The options of that algorithm, or null (no builder, or a count refused).
Options* BuildScriptOptions(const char* algorithm, const ScriptState& state);

TransformOptions* PopulateXFRMOpts(ULONG count, const ULONG* kinds, const char* letters, const ULONG* integers,
                                   const float* values, const float* values2);
TransformOptions* PopulateXFRMOpts(const ScriptTransformList& list);
