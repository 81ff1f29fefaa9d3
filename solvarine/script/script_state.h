#pragma once
// What a batch script has said so far: the option values with a mark for each that a line gave,
// the transform list, the two exclusion bitmaps, the subset made for the run and whether the run
// came. The builders set only what a line gave, so an option no line named keeps the option
// object's own default.
#include "platform/kernel/types.h"

class DataBitmap;

// One option value and whether a line gave it.
template <class T>
struct ScriptValue {
  T value;
  bool given = false;
  ScriptValue(T start) : value(start) {}  // NOLINT: the start values read best as plain numbers
  void Set(T v) {
    value = v;
    given = true;
  }
};

// One transform line: its kind (the transform method number), letter, integer and two values.
struct ScriptTransform {
  ULONG kind = 0;
  char letter = 0;
  ULONG integer = 0;
  float value = 0;
  float value2 = 0;
};

constexpr ULONG kScriptMaxTransforms = 12;

struct ScriptTransformList {
  ScriptTransform entries[kScriptMaxTransforms];
  ULONG count = 0;
  bool Full() const { return count >= kScriptMaxTransforms; }
};

constexpr ULONG kScriptNoSubset = 0xFFFFFFFFu;

struct ScriptState {
  ULONG subset = kScriptNoSubset;
  ScriptValue<ULONG> components{1};
  ScriptValue<ULONG> scaling{0};
  ScriptValue<ULONG> validation{0};
  ScriptValue<ULONG> leaveOut{0};
  ScriptValue<ULONG> rotation{0};
  ScriptValue<ULONG> rotateCount{0};
  ScriptValue<ULONG> nonNegAmounts{0};
  ScriptValue<ULONG> nonNegProfiles{0};
  ScriptValue<ULONG> unimodAmounts{0};
  ScriptValue<ULONG> unimodProfiles{0};
  ScriptValue<ULONG> closure{0};
  ScriptValue<ULONG> initialEstimates{0};
  ScriptValue<ULONG> distance{2};
  ScriptValue<ULONG> linkage{7};
  ScriptValue<bool> sampleVectors{true};
  ScriptValue<ULONG> neighbours{1};
  ScriptValue<ULONG> regressionAlg{0};
  ScriptValue<ULONG> scope{2};
  ScriptValue<float> probability{0.95f};
  ScriptValue<ULONG> qThreshold{0};
  ScriptValue<ULONG> classIndex{1};
  ScriptValue<ULONG> bestFactors{1};
  ULONG modelSaveType = 1;
  DataBitmap* columns = nullptr;  // held by the state
  DataBitmap* rows = nullptr;     // held by the state
  ScriptTransformList transforms;
  bool algorithmRan = false;
  ULONG resultHandle = 0xFFFFFFFFu;  // the result of this script's run, when it made one

  ScriptState() = default;
  ~ScriptState();
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;
  // Lets go of both bitmaps.
  void ReleaseBitmaps();
};
