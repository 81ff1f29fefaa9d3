#pragma once
// The driver of the transform algorithm (short name "XFORM", id 7): it applies the transform list
// of a run to the X block of the included samples through the transform server and keeps the
// transformed block as a result set. Its options are the transform settings themselves, and the
// options dialog is the transform panel of the run configuration.
#include "qem/algorithms/algorithm_server.h"

class MvName;
class TransformOptions;

constexpr ALGO_ID kXFormAlgoID = 7;
constexpr ULONG kXFormDlgControls = 59;
constexpr ULONG kXFormFirstControl = 351;
// Window sizes of the derivative and smoothing lists; a position beyond the last stores the first.
constexpr ULONG kXFormWindowCount = 18;
extern const ULONG kXFormWindows[kXFormWindowCount];

class QEM_API XFormAlg : public AlgorithmServer {
 public:
  XFormAlg();
  ~XFormAlg() override;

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
  List* GetOptActions(ULONG control, ULONG action) override;
  List* CtrlSelectAction(ULONG control, ULONG selected, const char* text) override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext* context) override;
  AlgResultID* Predict(AlgContext* context) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  void InitPredictionPrefs() override;
  void LoadDefaultOptions() override;

  // The driver's transform settings (not the caller's); never null once bound.
  TransformOptions* Transforms() const;

 private:
  // The four entries whose last text did not parse stop the next run.
  struct EntryFlags {
    bool normalize = true, multiply = true, subValue = true, subVar = true;
  };

  void ReplaceOptions(TransformOptions* options);
  bool DeclareEntryErrors();
  bool AddAnchorsPlot(AlgResultID* id);
  bool ExtractInto(IUnknown* engine, AlgContext* context, AlgResultID* id);
  DlgCtrlData* MethodListData(bool selected) const;
  bool StoreSelectedMethods(const DlgCtrlData& data);
  List* ShowGroup(ULONG kind, ULONG control, ULONG method) const;

  MvName* dialogName_ = nullptr;
  EntryFlags entries_;
};

// The maker of the registry's XFORM row.
QEM_API AlgorithmServer* NewXFormAlg();
