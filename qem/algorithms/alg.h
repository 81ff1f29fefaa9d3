#pragma once
// One entry of the algorithm registry: its id, name and order, and the driver it owns. It binds
// the driver on first use, pushes the run input into the data store, builds the run context and
// hands it to the driver's frame.
#include <functional>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"
#include "velmar/data/set_manager.h"

class AlgContext;
class AlgorithmServer;
class AlgResultID;
class DataType;
class Datum;
class DlgCtrlData;
class ModelBase;
class MvModel;
class MvName;
class MvNames;
class NMark;
class Options;
class TransformOptions;

typedef ULONG ALGO_ID;
typedef ULONG STOR_VANE_ID;

// Every run input is pushed under this node id.
constexpr LONG kAlgRunNodeId = 3;

class QEM_API Alg : public Element {
 public:
  // Takes over the driver; the name's text is copied.
  Alg(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order);
  ~Alg() override;

  ALGO_ID GetID() const { return id_; }
  ULONG GetOrder() const { return order_; }
  AlgorithmServer* GetDriver() const { return driver_; }
  // The driver, bound to the language and the missing value on the first call.
  AlgorithmServer* GetAlgObjectPtr();
  ALGO_ID GetType() const { return id_; }
  bool SetOptions(Options* options);
  Options* CopyOptions(bool prediction);
  // Nonzero when the stored result was made with equal options.
  ULONG CompareOptions(Options* options, Datum* result);
  DataType* DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second);
  DataType* InstVar(VarType type = DT_AlgResults);
  bool CanSaveObject();
  bool CanInsertDepVar();
  ULONG ForceScriptBestI(AlgResultID* id, ULONG factors);
  void ComposeContextForAlgInfo(AlgResultID* id, AlgContext* context);
  MvModel* CreateModel(MvName* name, ModelBase* stored);
  bool MakeAlgPlots(AlgResultID* id);
  MvNames* GetAlgInfo(AlgResultID* id);

  // A run or prediction on an exclusion set, and the completion of a result read from a file.
  AlgResultID* AlgRun(ULONG xclHandle, Options* options, Options* transforms);
  AlgResultID* AlgPredict(ULONG xclHandle, MvModel* model);
  ULONG CompleteLoading(AlgResultID* id);
  // The table's blocks with every row, and the subset node naming the set's marks; out is the
  // subset node. True with out unchanged when no block has variables and samples.
  bool AddToSv(ULONG xclHandle, STOR_VANE_ID& out, LONG nodeId);
  // New marks of the set's excluded rows and X, class and Y columns (null for an empty block).
  bool SubsetNMarks(ULONG xclHandle, NMark*& rows, NMark*& xCols, NMark*& classCols, NMark*& yCols);

  const char* GetOptionsDlgName();
  ULONG GetOptionsDlgNumCtrls();
  const ULONG* GetOptionsDlgCtrlList();
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, MvName* xclName);
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data);
  void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                                MvName* xclName);
  List* GetOptActions(ULONG control, ULONG action);
  List* CtrlSelectAction(ULONG control, ULONG selected, const char* text);

  // Nonzero when the result of the node stays valid after the edit; 0 for a node without one.
  ULONG AlgResOKWithCVarDelete(Datum* result, ULONG index);
  ULONG AlgResOKWithCVarInsert(Datum* result, ULONG index);
  ULONG AlgResOKWithExcludedXVarDelete(Datum* result, ULONG index);
  ULONG AlgResOKWithRowDelete(Datum* result, ULONG index);
  ULONG AlgResOKWithRowInsert(Datum* result, ULONG index);
  ULONG AlgResOKWithXVarInsert(Datum* result, ULONG index);
  ULONG AlgResOKWithYVarDelete(Datum* result);
  ULONG AlgResOKWithYVarExclude(Datum* result);
  ULONG AlgResOKWithYVarInclude(Datum* result);
  ULONG AlgResOKWithYVarRename(Datum* result);
  // 1 for a node without a result; else whether the result read any of the cells.
  ULONG AlgResultUsesValuesInRange(Datum* result, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow);

 private:
  bool holdsResult(Datum* result);
  void postDiscarded(ULONG xclHandle, TransformOptions* stored);
  bool pushBlocks(STOR_VANE_ID root, ULONG xclHandle, STOR_VANE_ID& out, LONG nodeId);
  // One registry operation with that context, or 0 when the result set lacks what it needs.
  ULONG withTransforms(Datum* result, const std::function<bool(AlgContext&)>& ask);
  ALGO_ID id_;
  AlgorithmServer* driver_;
  ULONG order_;
  bool bound_ = false;
};
