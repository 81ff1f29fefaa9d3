#pragma once
// The flat functions over files: the current data file, loading, saving and merging data files,
// a new workspace, temporary file names, the start folders of the file dialogs and the data
// objects of the project reader.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/files/file.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class ArchiveBuffer;
class CharBuff;
class DtObject;
class DtObjectEnum;
class FileSetManager;
class ModelSetManager;
class ModelEnumeration;
class MvModel;
class MvName;
class MvNames;
class PlotDescriptor;
class SlvData;
enum ModelSaveType : ULONG;

constexpr ULONG kFileErrAccessDenied = 10027;
constexpr ULONG kFileErrCannotReplace = 10028;
constexpr ULONG kMergeErrNoFiles = 10126;
constexpr ULONG kMergeErrFailed = 10127;
constexpr ULONG kMergeErrNoNames = 10161;
constexpr ULONG kMergeErrNotDataSet = 10167;
constexpr ULONG kMergeErrNaNReplaced = 10188;
constexpr ULONG kDataFolderChars = 2047;
constexpr ULONG kModelFolderChars = 255;

// Node labels of data sets and model files in the data store.
constexpr ULONG kSvDataSet = 1;
constexpr ULONG kSvXBlock = 2;
constexpr ULONG kSvYBlock = 3;
constexpr ULONG kSvClassBlock = 4;
constexpr ULONG kSvColumnNames = 5;
constexpr ULONG kSvSampleNames = 6;

// The current file, through the file set; without a file set the getters answer null or 0.
QEM_API FileSetManager* qemFSMGet();
// With one reference for the caller, who releases it; null when there is no current name.
QEM_API MvName* qemFSMDataFileName();
QEM_API void qemFSMDataFileNameSet(MvName* name);
QEM_API FILE_TYPE_TAG qemFSMDataFileType();
QEM_API ULONG qemFSMDataFileSubType();
QEM_API void qemFSMSetCurrentFile(MvName* name, FILE_TYPE_TAG type, ULONG subType);
QEM_API void qemFSMTempFileNameSet(MvName* name);
// The type of the n-th filter; index and saveable (either may be null) get the format's position
// and saveable flag.
QEM_API FILE_TYPE_TAG qemFSMExtractNthFileType(const char* filters, ULONG n, ULONG* index, ULONG* saveable);
QEM_API MvName* qemFSMGenAllFileFilters(bool load, bool save, bool third);
QEM_API File* qemFSMGetFile(FILE_TYPE_TAG type);
// A new text (i_free it): the extension of that format of the type, or "ALL" when it has none.
QEM_API char* qemFSMGenFileExt(FILE_TYPE_TAG type, ULONG index);

// Workspaces and data files.
QEM_API bool qemFileNew();
QEM_API bool qemFileForceSaveAs(bool force);
QEM_API bool qemFileSaveAsForced();
// A new name nobody holds yet for a free temporary file, or null.
QEM_API MvName* qemGenTempFileName();
// 1 loaded, 100 the load ended with a warning and was undone, 0 failed. A type of 0 is
// recognised (project file, else plain text) and, for a project file, set to 19.
QEM_API ULONG qemLoadFile(const char* path, FILE_TYPE_TAG* type, ULONG* subType, bool quiet);
// Null path: the current file. The project file (19) is not saved this way.
QEM_API bool qemSaveFile(const char* path, FILE_TYPE_TAG type, ULONG subType, bool report);
QEM_API bool qemSaveObject(PlotDescriptor* plot, const char* path, FILE_TYPE_TAG type, ULONG subType);
QEM_API bool qemMergeFiles(MvNames* paths, FILE_TYPE_TAG type, ULONG subType, bool asSamples);
// Start folders of the data-file and model-file dialogs; kept by the library until the next
// call; null before the preferences exist.
QEM_API const char* qemGetDataFileDlgPath();
QEM_API const char* qemGetModelFileDlgPath();
// The folder of the path (with its separator), cut to 2047 (255) characters, becomes the start
// folder the library keeps and the preference; false when the path has no folder or the
// preference could not be written.
QEM_API bool qemUpdateDataFileDlgPath(const char* path);
QEM_API bool qemUpdateModelFileDlgPath(const char* path);
// A new empty data object of the type for the project reader, or null for another type.
QEM_API DataType* qemGenDataType(VarType type, const char* name);
QEM_API ArchiveBuffer* qemGenArchive(DtObject* node);

// The resets before a load and by a new workspace.
QEM_API void qemDataReset();
QEM_API void qemWorkspaceReset();
// A new data set from the file (type 0 tries the project file, then plain text), or null.
QEM_API SlvData* qemLoadSlvData(const char* path, FILE_TYPE_TAG type, ULONG subType);
// The files loaded in turn and merged into the first; null on any failure. Errors pending before
// and after are cleared.
QEM_API SlvData* qemMergeSlvDataFiles(MvNames* paths, FILE_TYPE_TAG type, ULONG subType, bool asSamples);
// The second data set merged into the first (as samples: below; else to the right of each block).
QEM_API bool qemMergeDataSets(SlvData* first, SlvData* second, bool asSamples);
// The source data-set node merged into the target node inside the data store (by rows: the
// source's samples after the target's).
QEM_API bool qemSvPruneDataSet(STOR_VANE_ID node);
QEM_API bool qemSvStandardizeDataSet(STOR_VANE_ID node);
QEM_API bool qemSvMergeDataSets(STOR_VANE_ID target, STOR_VANE_ID source, bool byRows);


// Models, through the model set; without a model set the getters answer null or 0.
QEM_API ModelSetManager* qemMSMGet();
// False for no model or one the set already holds.
QEM_API bool qemMSMAdd(MvModel* model);
QEM_API void qemMSMEffectChanges();
// The models in set order, with one reference for the caller.
QEM_API ModelEnumeration* qemMSMEnumerate();
QEM_API MvModel* qemMSMFirstModel();
QEM_API ULONG qemMSMModelCount();
QEM_API void qemMSMResetMarks();
// Every model fetches what it shows from the result it is linked to.
QEM_API void qemModelInfoLoad();
// The models of the binary model files into the model set; 1 when any file loaded. A model whose
// algorithm this installation lacks is skipped with a declared error.
QEM_API ULONG qemMSMLoadModels(MvNames* paths);
// A new text describing the first model of a binary model file (and how many it holds); null for
// a folder or a file without a model.
QEM_API CharBuff* qemGenRichModInfo(const char* path);
// The model in one of the five forms; the old file is replaced only by a whole new one. An unknown
// type is refused with a declared error.
QEM_API bool qemSaveModel(const char* path, MvModel* model, ModelSaveType type);
