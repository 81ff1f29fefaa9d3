#pragma once
// The host runs algorithms, predicts with models and looks after result sets only through these:
// the registry by id and name, the option forwarders, runs and predictions with their log lines,
// the result tree, the commits and removals, and the questions whether a result survives an edit.
// Unknown algorithm names give 0, null or false without a message.
#include "platform/kernel/types.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/qem_api.h"

class AlgResultID;
class DataBitmap;
class DataType;
class Datum;
class DlgCtrlData;
class DtObject;
class Exclude;
class List;
class MvEnum;
class MvModel;
class MvName;
class MvNames;
class Options;
class TransformOptions;

// A repeated run of equal options and transforms: severity 1, the algorithm name as parameter.
constexpr ULONG kRunRepeatedMessage = 20100;
constexpr ULONG kLoadDiscardCaption = 10105;
constexpr ULONG kLoadDiscardText = 10133;
constexpr char kTransformOptionsName[] = "TransformOptions";
constexpr char kScoreContribName[] = "Score Contrib";

// Registry.
QEM_API Alg* qemASMGet(ALGO_ID id);
QEM_API const char* qemAlgName(ALGO_ID id);
QEM_API ULONG qemASMCountAvailNames();
// Every name, highest order first ("XFORM" ... "HCA"); one reference for the caller.
QEM_API MvNames* qemASMEnumAvailNames();
// The same names as new[] copies in a new[] array of qemASMCountAvailNames entries; the caller
// deletes each and then the array.
QEM_API char** qemEnumAlgNames();
// Sets exist, the table has 2 samples and 2 X variables, and every listed name is registered.
QEM_API bool qemCanRunAlg(MvNames* names);

// Options, forwarded to the named entry.
QEM_API Options* qemAlgOptGenCopy(const char* alg, bool prediction);
QEM_API bool qemAlgOptSet(const char* alg, Options* options);
QEM_API const char* qemAlgOptGetDlgName(const char* alg);
QEM_API ULONG qemAlgOptGetDlgNumCtrls(const char* alg);
QEM_API const ULONG* qemAlgOptGenDlgCtrlList(const char* alg);
QEM_API bool qemAlgOptSetData(const char* alg, ULONG control, DlgCtrlData* data);
QEM_API void qemAlgOptUpdateData(const char* alg, ULONG control, DlgCtrlData* data, ULONG first, ULONG second,
                                 int* enabled, MvName* xclName);
QEM_API DlgCtrlData* qemGetAlgOptData(const char* alg, ULONG control, int* enabled, MvName* xclName);
// Lists of CtrlReqNode with one reference for the caller; null for none.
QEM_API List* qemGenAlgCtrlSelectAction(const char* alg, ULONG control, ULONG selected, const char* text);
QEM_API List* qemGenAlgOptActionsIndicated(const char* alg, ULONG control, ULONG action);

// Runs and predictions: the result's identity with one reference for the caller, null on failure
// and for a run whose result exists already. Options the caller passes stay the caller's.
QEM_API AlgResultID* qemAlgorithmRun(const char* alg, ULONG xclHandle, Options* options, Options* transforms);
QEM_API AlgResultID* qemAlgorithmPredict(MvModel* model, ULONG xclHandle, Options* options);

// Results.
QEM_API bool qemAlgResAvailable(ULONG handle, const char* component, const char* subName);
QEM_API bool qemAlgResAvailable(AlgResultID* id, const char* component, const char* subName);
// The component's data object (not the caller's), or null; a missing component is posted.
QEM_API DataType* qemGetAlgResult(ULONG handle, const char* component, const char* subName);
QEM_API DataType* qemGetAlgResult(AlgResultID* id, const char* component, const char* subName);
QEM_API ULONG qemGetAlgResSubFolder(ULONG handle, ULONG n);
QEM_API ULONG qemGetAlgResXclSet(Datum* result);
QEM_API TransformOptions* qemGetAlgResTransforms(Datum* result);
QEM_API bool qemAlgResultsExist();
QEM_API DataBitmap* qemAlgResXclColBitmap(ULONG handle);
// The handles of every node below the given one; the caller deletes the enumeration.
QEM_API MvEnum* qemEnumAlgResDatums(ULONG handle);
QEM_API bool qemCommitAlgResults(AlgResultID* id, bool noModel);
// True also after a result that could not be completed was discarded; false for handle -1.
QEM_API bool qemCommitLoadedAlgResults(ULONG xclHandle, Datum* result, bool noModel);
QEM_API bool qemRemoveAllAlgResults();
QEM_API bool qemRemoveAllAlgResultsFromXclSet(Exclude* set);
// Closes the result's charts, removes its models, announces it and takes its family out.
QEM_API bool qemRemoveAlgResult(Datum* result);
// The object-manager node of a result under parent, null when the handle holds no result.
QEM_API DtObject* qemGenAlgResNode(DtObject* parent, ULONG handle);
QEM_API bool qemMakeAlgPlots(AlgResultID* id);

// Building a result tree.
QEM_API ULONG qemCreateDatum(const char* name, DataType* data);
QEM_API bool qemAddDatum(ULONG parent, const char* name, DataType* data, const char* childName, bool flag);
QEM_API ULONG qemAddScoreContribDatum(ULONG parent, const char* name, ULONG n);
QEM_API ULONG qemAddNumberedFolder(ULONG parent, ULONG n);
// The set's name and each given text, joined by ':'; one reference for the caller.
QEM_API MvName* qemGenXclSetPath(ULONG xclHandle, const char* first, const char* second = nullptr,
                                 const char* third = nullptr);

// Whether a run sees enough data.
QEM_API bool qemEnoughCellsWithoutMissingVals(ULONG xclHandle, ULONG count, bool xOnly);
QEM_API bool qemEnoughColsWithoutMissingVals(ULONG xclHandle, ULONG count, bool xOnly);

// Whether a result stays valid after an edit (nonzero: valid); a result of an unknown algorithm
// gives 0.
QEM_API ULONG qemAlgResOKWithCVarDelete(Datum* result, ULONG column);
QEM_API ULONG qemAlgResOKWithCVarInsert(Datum* result, ULONG column);
QEM_API ULONG qemAlgResOKWithExcludedXVarDelete(Datum* result, ULONG column);
QEM_API ULONG qemAlgResOKWithRowDelete(Datum* result, ULONG row);
QEM_API ULONG qemAlgResOKWithRowInsert(Datum* result, ULONG row);
QEM_API ULONG qemAlgResOKWithXVarInsert(Datum* result, ULONG column);
QEM_API ULONG qemAlgResOKWithYVarDelete(Datum* result);
QEM_API ULONG qemAlgResOKWithYVarExclude(Datum* result);
QEM_API ULONG qemAlgResOKWithYVarInclude(Datum* result);
QEM_API ULONG qemAlgResOKWithYVarRename(Datum* result);
QEM_API ULONG qemAlgResOKWithYtoX(Datum* result);
// Nonzero when the result used any of the cells.
QEM_API ULONG qemAlgResUsesValuesInRange(Datum* result, ULONG firstCol, ULONG firstRow, ULONG lastCol,
                                         ULONG lastRow);
QEM_API bool qemRangeBeyondData(ULONG column, ULONG row);
