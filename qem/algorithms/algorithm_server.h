#pragma once
// The driver behind one registry entry. Every operation has a base answer that does nothing, so a
// driver overrides only what it serves.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class AlgContext;
class AlgResultID;
class DataType;
class DlgCtrlData;
class Matrix;
class ModelBase;
class MvModel;
class MvName;
class MvNames;
class Options;
class TransformOptionsTR;

class QEM_API AlgorithmServer : public RefClass {
 public:
  AlgorithmServer() = default;
  ~AlgorithmServer() override = default;
  AlgorithmServer(const AlgorithmServer&) = delete;
  AlgorithmServer& operator=(const AlgorithmServer&) = delete;

  virtual bool SetOptions(Options* options);
  virtual Options* CopyOptions(bool prediction);
  // True when the result set of the context was made with equal options.
  virtual bool CompareOptions(Options* options, AlgContext* context);
  // A new data object computed for the result, or null.
  virtual DataType* DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second);
  virtual DataType* InstVar();
  virtual MvModel* CreateModel(MvName* name, ModelBase* stored);
  virtual bool MakeAlgPlots(AlgResultID* id);
  virtual MvNames* GetAlgInfo(AlgResultID* id);

  // The run and its results; a result read from a workspace file completed. Run and Predict answer
  // an identity with one reference for the caller; ExtractResults registers the results and
  // answers that identity (keeping its reference) or null.
  virtual AlgResultID* Run(AlgContext* context);
  virtual AlgResultID* ExtractResults(AlgResultID* id, AlgContext* context);
  virtual AlgResultID* Predict(AlgContext* context);
  virtual bool CompleteLoading(AlgResultID* id, AlgContext* context);

  // The options dialog: its resource name, its controls as (id, kind) pairs and their data.
  virtual const char* GetOptionsDlgName();
  virtual ULONG GetOptionsDlgNumCtrls();
  virtual const ULONG* GetOptionsDlgCtrlList();
  virtual DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context);
  virtual bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data);
  virtual void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                                        ULONG samples, ULONG xVars, Matrix* classInfo);
  virtual ULONG GetOptActions(ULONG control, ULONG action);
  virtual ULONG CtrlSelectAction(ULONG control, ULONG selected, const char* text);

  // Whether a result stays valid after an edit of the table; nothing in the base depends on it.
  virtual bool AlgResOKWithCVarDelete(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithCVarInsert(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithExcludedXVarDelete(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithRowDelete(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithRowInsert(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithXVarInsert(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithYVarDelete(TransformOptionsTR* transforms);
  virtual bool AlgResOKWithYVarExclude(TransformOptionsTR* transforms);
  virtual bool AlgResOKWithYVarInclude(TransformOptionsTR* transforms);
  // Without knowing which cells a result read, the base says it read them all.
  virtual bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow);
};
