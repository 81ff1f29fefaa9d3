/*
 * Turns a script file into actions: each line's command character and argument go to
 * ScriptRun::Line, which either records a setting in the shared ScriptState or acts at once on the
 * engine or the host. The order of lines therefore matters: settings, transforms and the subset
 * count for a 'G' run only when they stand before it, and an 'E' line uses the bitmaps held at
 * that moment. A false from Line stops the script, after which RunScriptFile still does its
 * closing steps. Serious errors are found by walking the engine's error list back to the record
 * that was newest at the start.
 */
#include "solvarine/script/script_run.h"

#include <sstream>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/model_base.h"
#include "solvarine/script/script_bitmaps.h"
#include "solvarine/script/script_letters.h"
#include "solvarine/script/script_messages.h"
#include "solvarine/script/script_numbers.h"
#include "solvarine/script/script_options.h"
#include "solvarine/script/script_reader.h"
#include "solvarine/script/script_transforms.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/options.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr ULONG kLoaded = 1;
constexpr FILE_TYPE_TAG kWorkspaceType = static_cast<FILE_TYPE_TAG>(1);

// The number after an argument's letter, or 0 when the letter stands alone.
ULONG restNumber(const std::string& argument) { return argument.size() > 1 ? ScanScriptUInt(argument.c_str() + 1) : 0; }

// An empty argument gives the nul character, so the letter readers still get a value to judge.
char letterOf(const std::string& argument) { return argument.empty() ? 0 : argument[0]; }

// Algorithms whose result takes the script's best factor count.
bool takesBestCount(const std::string& algorithm) {
  // The whole name must match: "PLS-DA" is not taken for "PLS", so a 'B' line has no effect on it.
  for (const char* n : {"ALS", "CLS", "KNN", "LWR", "MCR", "PCA", "PCR", "PLS"})
    if (algorithm == n) return true;
  return false;
}

// The model this script's run made, else the first model of the set; no reference is added.
MvModel* modelToSave(ULONG resultHandle) {
  MvModel* found = nullptr;
  // The handle is still all ones when this script made no run, and the search is skipped.
  if (resultHandle != 0xFFFFFFFFu) {
    ModelEnumeration* all = qemMSMEnumerate();
    for (ULONG k = 0; all && k < all->GetCount() && !found; ++k)
      if (all->GetModel(k)->GetAlgResultSource() == resultHandle) found = all->GetModel(k);
    if (all) all->Release();
  }
  // The fallback also serves when a run was made but no model carries its handle.
  return found ? found : qemMSMFirstModel();
}

// The unary plus promotes narrow types, so a bool or a one-byte value prints as a number.
// Untouched components print as "components=1 (start)"; after "# 3" the line is "components=3".
template <class T>
void dump(std::ostringstream& out, const char* name, const ScriptValue<T>& v) {
  out << name << '=' << +v.value << (v.given ? "" : " (start)") << '\n';
}

void dumpBitmap(std::ostringstream& out, const char* name, DataBitmap* b) {
  out << name << '=';
  if (!b) {
    out << "none\n";
    return;
  }
  // Bits count from 1 to NumBits() inclusive, so the first character printed is bit 1.
  for (ULONG i = 1; i <= b->NumBits(); ++i) out << (b->TestBit(i) ? '1' : '0');
  out << '\n';
}

}  // namespace

// Stores a letter's code, or leaves the value and its mark alone when the reader knew no such
// letter. A null failure text stops the script without a message.
bool ScriptRun::letterCode(int code, ScriptValue<ULONG>& value, const char* failure) {
  if (code == kScriptNoLetter) {
    if (failure) PostScriptMessage(failure);
    return false;
  }
  value.Set(ULONG(code));
  return true;
}

// The two halves are stored apart: one that was not given keeps its mark off, so the builder
// leaves that option at its default. A half that was read is kept even when the other fails.
bool ScriptRun::constraints(const std::string& argument, bool unimodality) {
  ScriptPair pair;
  bool ok = ScanScriptPair(argument.c_str(), pair);
  ScriptValue<ULONG>& amounts = unimodality ? state_.unimodAmounts : state_.nonNegAmounts;
  ScriptValue<ULONG>& profiles = unimodality ? state_.unimodProfiles : state_.nonNegProfiles;
  if (pair.amountsGiven) amounts.Set(pair.amounts);
  if (pair.profilesGiven) profiles.Set(pair.profiles);
  if (!ok)
    PostScriptMessage(unimodality ? "Script Parsing Failure of Unimodality inputs."
                                  : "Script Parsing Failure of Non-Negativity inputs.");
  return ok;
}

bool ScriptRun::bitmapFile(DataBitmap*& bitmap, const std::string& path) {
  // The old bitmap goes before the load, and the pointer takes the load's answer even when that is
  // null, so the state never keeps a released bitmap.
  if (bitmap) bitmap->Release();
  bitmap = LoadBitmapFile(path.c_str());
  return bitmap != nullptr;
}

bool ScriptRun::load(const std::string& path) {
  // Only a whole load counts: 100 is a load undone with a warning.
  if (host_.LoadFile(path) != kLoaded) {
    PostScriptMessage("Failed to load '" + path + "'.");
    return false;
  }
  host_.AfterLoad();
  return true;
}

bool ScriptRun::saveModel(const std::string& path) {
  MvModel* model = modelToSave(state_.resultHandle);
  if (model) {
    // The lookup adds no reference, so one is held here from the preparation until the save is
    // over, whether or not it succeeds.
    model->AddRef();
    model->PrepareAlgLinkedMod();
  }
  bool saved = model && qemSaveModel(path.c_str(), model, static_cast<ModelSaveType>(state_.modelSaveType));
  if (model) model->Release();
  if (!saved) PostScriptMessage("Model Save Failed: " + path);
  return saved;
}

// Runs the named algorithm over the chosen subset with options and transforms built from the state
// as it stands now. Both objects are released here after the run, and only the result's handle is
// kept.
bool ScriptRun::run(const std::string& algorithm) {
  // One run per script: with "G PCA" and then "G PLS", the second line posts its message, the PCA
  // result stays, and the script goes on.
  if (state_.algorithmRan) {
    PostScriptMessage("Script: 2nd Alg Run request ignored.");
    return true;
  }
  // Without an 'E' line the run takes the full data set.
  const ULONG subset = state_.subset == kScriptNoSubset ? qemXSMFullData() : state_.subset;
  Alg* entry = qemASMGet(algorithm.c_str());
  if (!entry) {
    PostScriptMessage("Unrecognized algrithm: " + algorithm);
    return false;
  }
  Options* options = BuildScriptOptions(algorithm.c_str(), state_);
  TransformOptions* transforms = PopulateXFRMOpts(state_.transforms);
  // Options that were refused leave no run: it would go on with other settings.
  bool ready = options ? entry->SetOptions(options) : !HasScriptOptionBuilder(algorithm.c_str());
  // Null options reach AlgRun only for an algorithm that has no builder; a builder's refusal gives
  // null too, but clears ready first.
  AlgResultID* result = ready ? entry->AlgRun(subset, options, transforms) : nullptr;
  if (options) options->Release();
  transforms->Release();
  state_.algorithmRan = result != nullptr;
  if (!result) {
    PostScriptMessage("Script: '" + algorithm + "' algorithm failed.");
    return false;
  }
  qemDataChangedSet(true);
  // saveModel looks for this handle, so a later 'M' line saves the model of this run.
  state_.resultHandle = result->GetResultHandle();
  // A refusal leaves the engine's own choice; the script goes on with it.
  if (takesBestCount(algorithm) && !entry->ForceScriptBestI(result, state_.bestFactors.value))
    PostScriptMessage("Script: failed to set best I.");
  result->Release();
  return true;
}

bool ScriptRun::Line(char command, const std::string& argument) {
  const char letter = letterOf(argument);
  const char* text = argument.c_str();
  switch (command) {
    // The answers for '!', '&' and '*' are stored as they come, so these lines do not stop the
    // script.
    case '!': state_.scaling.Set(ULONG(ScanScriptPreprocessing(letter))); return true;
    case '#': state_.components.Set(ScanScriptUInt(text)); return true;
    case '&':
      state_.validation.Set(ULONG(ScanScriptValidation(letter)));
      // A letter followed by 10 gives 10; a letter alone gives 0 and still marks the value as
      // given.
      state_.leaveOut.Set(restNumber(argument));
      return true;
    case '*': {
      // The rotation reader needs the count along with the letter, so the count is read first.
      ULONG count = restNumber(argument);
      state_.rotation.Set(ULONG(ScanScriptRotation(letter, count)));
      state_.rotateCount.Set(count);
      return true;
    }
    case '+': return constraints(argument, false);
    case 'U': return constraints(argument, true);
    case 'O': return letterCode(ScanScriptClosure(letter), state_.closure, "Script Parsing Failure of Closure Type.");
    case '~':
      return letterCode(ScanScriptInitialEstimate(letter), state_.initialEstimates,
                        "Script Parsing Failure of Initial Estimate Source.");
    case 'D': return letterCode(ScanScriptDistance(letter), state_.distance, "Script Parsing Failure of Distance Metric.");
    case 'K': return letterCode(ScanScriptLinkage(letter), state_.linkage, "Script Parsing Failure of Linkage Method.");
    case 'T':
      // Only code 1 means sample vectors. Another letter posts a message, but the value is still
      // set and the script goes on.
      state_.sampleVectors.Set(ScanScriptOrientation(letter) == 1);
      if (letter != 'S' && letter != 'V') PostScriptMessage("Script Parsing Failure of Dendrogram Orientation.");
      return true;
    case 'W': return letterCode(ScanScriptScope(letter), state_.scope, "Script Parsing Failure of Scope input.");
    // A letter not known here stops the script without a message.
    case 'A': return letterCode(ScanScriptRegressionAlg(letter), state_.regressionAlg, nullptr);
    case 'N': state_.neighbours.Set(ScanScriptUInt(text)); return true;
    case 'P': state_.probability.Set(ScanScriptFloat(text)); return true;
    // Every nonzero number becomes 1.
    case 'Q': state_.qThreshold.Set(ScanScriptUInt(text) != 0 ? 1 : 0); return true;
    case 'I': state_.classIndex.Set(ScanScriptUInt(text)); return true;
    case 'B': state_.bestFactors.Set(ScanScriptUInt(text)); return true;
    case 't': {
      int type = ScanScriptModelSaveType(letter);
      if (type == kScriptNoLetter) {
        PostScriptMessage("Script: invalid Model Save Type parameter.");
        return false;
      }
      // This field has no given mark, since saveModel reads it directly and no option builder is
      // involved.
      state_.modelSaveType = ULONG(type);
      return true;
    }
    case 'C':
    case 'R':
      if (PopulateBitmap(command == 'C' ? state_.columns : state_.rows, text, ULONG(argument.size()))) return true;
      PostScriptMessage(command == 'C' ? "Script Parsing Failure of inline Column Exclusion Set."
                                       : "Script Parsing Failure of inline Row Exclusion Set.");
      return false;
    case 'V': return bitmapFile(state_.columns, argument);
    case 'S': return bitmapFile(state_.rows, argument);
    case 'E':
      // A failed set also replaces an earlier subset with kScriptNoSubset, and the script stops.
      state_.subset = CreateExclusionSet(text, state_.columns, state_.rows);
      return state_.subset != kScriptNoSubset;
    case 'L': return load(argument);
    case 'F':
      if (qemSaveFile(text, kWorkspaceType, 0, false)) return true;
      PostScriptMessage("Failed to save '" + argument + "'");
      return false;
    case 'M': return saveModel(argument);
    case 'G': return run(argument);
    case 'X':
      // Asking to exit does not end the script: the lines after 'X' still run, and so do the
      // closing steps.
      exitRequested_ = true;
      host_.PostExit();
      return true;
    default: break;
  }
  // Case matters: 'v' is a transform and comes here, while 'V' was taken above as a bitmap file.
  if (IsScriptTransformCommand(command)) return AppendScriptTransform(command, text, state_.transforms);
  PostScriptMessage("Unrecognized script command.");
  return false;
}

ScriptReport RunScriptFile(const std::string& path, ScriptHost& host, bool toStderr) {
  ScriptReport report;
  // Taken before anything can be declared, so a failure to open the file lies after this mark.
  void* before = err_IsError();
  BeginScriptMessages(path, toStderr);
  ScriptReader reader;
  if (!reader.Open(path)) {
    err_Declare(kScriptErrSource, ERR_ERROR, kScriptErrOpen, 1, ERR_PARAM_STRING, path.c_str());
    report.seriousError = true;
    return report;
  }
  ScriptRun run(host);
  char command = 0;
  std::string argument;
  // Stopped is assumed until the end of the file is reached, so each break for a bad or refused
  // line needs no outcome of its own.
  report.outcome = ScriptOutcome::kStopped;
  for (;;) {
    ScriptReader::Result r = reader.Next(command, argument);
    // The reader does not advance its count at the end of the file, so after three good lines this
    // stays 3.
    report.lastLine = reader.LineNumber();
    SetScriptMessageLine(report.lastLine);
    if (r == ScriptReader::kEnd) {
      report.outcome = ScriptOutcome::kEnded;
      break;
    }
    if (r == ScriptReader::kBadLine) {
      err_Declare(kScriptErrSource, ERR_ERROR, kScriptErrLine, 1, ERR_PARAM_STRING, path.c_str());
      break;
    }
    if (!run.Line(command, argument)) break;
  }
  reader.Close();
  report.exitRequested = run.ExitRequested();
  // The host must see the state before the next step lets the bitmaps go.
  host.Finished(run.State());
  run.State().ReleaseBitmaps();
  if (report.outcome == ScriptOutcome::kEnded) host.RebuildTree();
  // Read last, so errors declared during the host's closing steps count too.
  report.seriousError = SeriousErrorSince(before);
  return report;
}

bool SeriousErrorSince(void* before) {
  // Walks from the newest record to older ones and stops at the mark; a null mark means the whole
  // list is searched.
  for (void* r = err_IsError(); r && r != before; r = err_NextError(r)) {
    ULONG severity = 0;
    if (err_GetSeverity(r, severity) && severity >= ERR_ERROR) return true;
  }
  return false;
}

std::string DumpScriptState(const ScriptState& s) {
  std::ostringstream out;
  out << "subset=" << (s.subset == kScriptNoSubset ? std::string("none") : std::to_string(s.subset)) << '\n';
  dump(out, "components", s.components);
  dump(out, "scaling", s.scaling);
  dump(out, "validation", s.validation);
  dump(out, "leaveOut", s.leaveOut);
  dump(out, "rotation", s.rotation);
  dump(out, "rotateCount", s.rotateCount);
  dump(out, "nonNegAmounts", s.nonNegAmounts);
  dump(out, "nonNegProfiles", s.nonNegProfiles);
  dump(out, "unimodAmounts", s.unimodAmounts);
  dump(out, "unimodProfiles", s.unimodProfiles);
  dump(out, "closure", s.closure);
  dump(out, "initialEstimates", s.initialEstimates);
  dump(out, "distance", s.distance);
  dump(out, "linkage", s.linkage);
  dump(out, "sampleVectors", s.sampleVectors);
  dump(out, "neighbours", s.neighbours);
  dump(out, "regressionAlg", s.regressionAlg);
  dump(out, "scope", s.scope);
  dump(out, "probability", s.probability);
  dump(out, "qThreshold", s.qThreshold);
  dump(out, "classIndex", s.classIndex);
  dump(out, "bestFactors", s.bestFactors);
  out << "modelSaveType=" << s.modelSaveType << '\n';
  dumpBitmap(out, "columns", s.columns);
  dumpBitmap(out, "rows", s.rows);
  out << "transforms=" << s.transforms.count << '\n';
  out << "algorithmRan=" << s.algorithmRan << '\n';
  return out.str();
}
