#pragma once
// The driver of hierarchical cluster analysis (algorithm 1, "HCA"): it writes the run options
// for the HCA server, keeps the server's merge list as the result's "Cluster Data" and offers
// the dendrogram. HCA has no model and no prediction.
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class HCAOptions;
class HCAResTR;
struct IHCARun;
struct IShareData;

class QEM_API HCAAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 1;
  static constexpr ULONG kDialogControls = 10;

  HCAAlg();
  ~HCAAlg() override;

  bool BuildPdtItems(AlgResultID* id) override;
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  bool MakeAlgPlots(AlgResultID* id) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* engine, AlgContext* context) override;
  AlgResultID* Predict(AlgContext* context) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  SCALING GetScaling(BaseRes* result) override;
  DISTANCE GetDistance(BaseRes* result) override;
  CLUSTERING GetClusterMethod(BaseRes* result) override;
  bool GetSmpVectors(BaseRes* result) override;
  void LoadDefaultOptions() override;

  // The run-options node under the context's data-store node, holding a RunOptionsHCA over the
  // run's transforms; false when a step of its own failed (declared).
  bool PutRunOptions(AlgContext* context, IShareData* store, STOR_VANE_ID& node);
  // The dendrogram's plot entry under the result root.
  bool AddDendrogramEntry(AlgResultID* id);
  // Verb 0: the dendrogram's view settings for the descriptor being filled, when it has none.
  DataType* FillDendrogramDescriptor(AlgResultID* id);
  // The current options as the four "HCA_Options" preferences; nothing without options.
  void SaveOptionsAsPrefs();

  // The value a dialog control shows (combo boxes their selection, radio buttons their state)
  // and the effect of a value given back; false for a control without a value.
  bool DialogValue(ULONG control, LONG& value) const;
  bool ApplyDialogValue(ULONG control, LONG value);
  // The language texts of a combo box's entries: the first number and the count.
  static bool DialogEntryTexts(ULONG control, ULONG& first, ULONG& count);

  HCAOptions* Current() const;
  // What Run hands to ExtractResults: a value that keeps the server (its own reference) until
  // the extraction lets it go; one reference for the caller, null when memory is short.
  static AlgResultID* NewEngineValue(IHCARun* server);

 private:
  MvName* dialogName_;
};

// A new driver for the registry, or null when memory is short.
QEM_API AlgorithmServer* NewHCAAlg();
