#pragma once
// The library's workspace lives in one process-wide object. Its items are in the order the
// library's start-up builds them; each is empty until the code that owns it fills it.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class AlgSetManager;
class AppAccess;
class BitArray2;
class CentralBroadcastFacility;
class CentralData;
class ChartSetManager;
class ColorBuffer;
class CSMReceptor;
class DataSetManager;
class Datum;
class DNDSetManager;
struct DropID;
class FileSetManager;
class ModelSetManager;
class MvApplication;
class MvChart;
class MvLang;
class MvPrinter;
class NStringChar;
class PlotDescriptor;
class RefClass;
class SelectionSetManager;
class SSMReceptor;
class UserPref;
class ViewSetManager;
class XclSetManager;
class XSMReceptor;
struct IMvAppAccess;
struct IShareData;

constexpr ULONG kHomeDirChars = 259;
constexpr ULONG kIdentityChars = 64;
constexpr ULONG kGarbageBinSlots = 8;
constexpr ULONG kPlotStackDepth = 256;

struct QEM_API LibraryState {
  char homeDir[kHomeDirChars + 1] = "";
  char* dataFileFolder = nullptr;
  char* modelFileFolder = nullptr;
  MvLang* lang = nullptr;
  IShareData* svInterface = nullptr;
  IMvAppAccess* appAccessInterface = nullptr;
  CentralBroadcastFacility* hub = nullptr;
  CentralData* centralData = nullptr;
  AlgSetManager* algorithms = nullptr;
  ChartSetManager* chartSet = nullptr;
  CSMReceptor* chartReceptor = nullptr;
  DNDSetManager* dropTargets = nullptr;
  DataSetManager* dataSets = nullptr;
  FileSetManager* fileSet = nullptr;
  ModelSetManager* modelSet = nullptr;
  SelectionSetManager* selections = nullptr;
  SSMReceptor* selectionReceptor = nullptr;
  ViewSetManager* views = nullptr;
  NStringChar* viewResources = nullptr;  // {8 views, 28 resource rows}
  ULONG viewResourcesTag = 0;
  XclSetManager* xclSets = nullptr;
  XSMReceptor* xclReceptor = nullptr;
  ColorBuffer* colors = nullptr;
  MvChart* activeChart = nullptr;  // not owned
  HINSTANCE module = 0;
  bool forceSaveAs = false;
  UINT tempUnique = 0;  // the number of the last temporary file name made
  UserPref* prefs = nullptr;
  BitArray2* missingValues = nullptr;
  bool newXclPermitted = false;  // true from the first commit or reset on
  bool dropPositionSet = false;  // a drop point is remembered for the next chart window
  LONG dropPositionX = 0;
  LONG dropPositionY = 0;
  Datum** plotStack = nullptr;  // kPlotStackDepth entries once the first plot is pushed
  ULONG plotStackCount = 0;
  PlotDescriptor* plotForUpdate = nullptr;
  AppAccess* appAccess = nullptr;       // the host's, not owned
  MvApplication* application = nullptr;  // the host's, deleted at shutdown
  MvPrinter* printer = nullptr;
  char appFString[kIdentityChars] = "";

  // Objects handed to the garbage bin, kept alive until eight newer ones have come.
  RefClass* garbage[kGarbageBinSlots] = {};
  ULONG garbageNext = 0;

  MvPrinter* Printer() const { return printer; }
  ModelSetManager* ModelSet() const { return modelSet; }
  XclSetManager* XclSets() const { return xclSets; }
  const char* HomeDir() const { return homeDir; }
};

QEM_API LibraryState& qemLibraryState();
