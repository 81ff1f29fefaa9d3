/*
 * Drives the 3-D scatter view against a test renderer library that records its calls in a log, and
 * checks which entries the view calls, in what order and with which numbers. The main fixture
 * loads the library and attaches its log before the view is created, because the view's
 * constructor already makes the first call. A test then opens the view, empties the log, sends a
 * verb or an event and compares what was recorded with what is stored in the view settings. The
 * module folder, the loaded library, the error store and the selections are shared by the whole
 * process, so set-up and tear-down run in a fixed order. Smaller fixtures cover the message log
 * and printing, and the last tests flatten the menu and the ribbon to text for comparison.
 */
#include "qem/views/dadudiv_plot.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grafon/printing/framework_print.h"
#include "grafon/printing/mv_printer.h"
#include "grafon/windows/mv_event.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/module.h"
#include "platform/kernel/proc_address.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/tests/fake_dadudiv_log.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/mv_canvas.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

// The build supplies the macro. Below it lies one folder per variant of the renderer, such as
// "full" or "no_init", and a test picks a variant by making its folder the module folder.
const std::string kFakes = FAKE_DADUDIV_DIR;

// A folder of its own under the system's temporary folder, removed with what it holds.
struct ScratchFolder {
  ScratchFolder() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array. If
    // it fails, path stays empty.
    char pattern[] = "/tmp/dadudiv-test-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~ScratchFolder() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// A copy of one error record. The texts are copied into strings because takeDeclared clears the
// store before its caller looks at them.
struct Declared {
  ULONG code;
  ULONG severity;
  std::string source;
  std::string parameter;  // the first, read as text
};

// Every record of the error store, oldest first; the store is left empty.
std::vector<Declared> takeDeclared() {
  std::vector<Declared> out;
  // The walk begins at the record err_IsError gives, and each record is put in front of the ones
  // before it, which turns the order round: visiting C, B, A leaves A, B, C.
  for (void* e = err_IsError(); e; e = err_NextError(e)) {
    Declared d{0, 0, "", ""};
    err_GetCode(e, d.code);
    err_GetSeverity(e, d.severity);
    char* source = nullptr;
    if (err_GetSource(e, source) && source) d.source = source;
    ULONG count = 0;
    void* value = nullptr;
    // The first parameter is taken to be a C string, so this helper suits only errors whose first
    // parameter is text. A record without parameters leaves the field empty.
    if (err_GetNumParams(e, count) && count && err_GetParam(e, 0, value) && value)
      d.parameter = static_cast<const char*>(value);
    out.insert(out.begin(), d);
  }
  // The loop ended with a null pointer, so the head is fetched again before the clearing. An empty
  // store is left alone.
  if (void* e = err_IsError()) err_ClearAll(e);
  return out;
}

// The 3-D view over a registered plot of a 3 x 3 data matrix, with the test renderer chosen by
// folder; the test holds one load of it so it can hand the renderer its log first.
class DadudivPlotTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
    makeTable(3, 0, 0, 3);
    // plotNode builds its descriptor on this set, so it has to exist before open().
    set_ = makeSet("S1", {}, {});
    useFake("full");
  }
  void TearDown() override {
    // The view goes first: its destructor calls the renderer and it was built on plot_. Only then
    // may the plot and the library go. Deleting null is harmless, so a test may already have
    // destroyed the view, provided it cleared the pointer.
    delete server;
    server = nullptr;
    plot_.reset();
    dropFake();
    platform::SetModuleFolder(nullptr);
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // Switches to another variant, letting go of the present one first. A failed ASSERT leaves only
  // this function, so a test that calls it directly would run on, whereas a failure within SetUp
  // keeps the test body from running.
  void useFake(const char* variant) {
    dropFake();
    folder = kFakes + "/" + variant;
    platform::SetModuleFolder(folder.c_str());
    // The library is asked for by its Windows name while the file on disk is libdadudiv.so, which
    // is why fakeInProcess looks for that name. The bare name is resolved through the module
    // folder set just above.
    fake = LoadLibraryA("Dadudiv.dll");
    ASSERT_NE(fake, 0u) << folder;
    auto attach = reinterpret_cast<FakeDadudivAttachFn>(GetProcAddress(fake, "FakeDadudivAttach"));
    ASSERT_NE(attach, nullptr);
    // From here on the library writes into this fixture's log, including the calls made while a
    // view is being constructed.
    attach(&log);
  }
  void dropFake() {
    // With no load held there is nothing to do, so TearDown can call this again after a test has
    // done so itself.
    if (!fake) return;
    // Detached before the load is given back: a view may still keep the library in the process,
    // and it must not go on writing to a log that is about to disappear.
    reinterpret_cast<FakeDadudivAttachFn>(GetProcAddress(fake, "FakeDadudivAttach"))(nullptr);
    FreeLibrary(fake);
    // folder keeps its value, so fakeInProcess can still ask about the library just dropped.
    fake = 0;
  }
  // Whether the renderer's file is still in the process.
  bool fakeInProcess() const { return GetModuleHandle((folder + "/libdadudiv.so").c_str()) != 0; }

  // The plot's descriptor node: settings with x names PC@1 to PC@3, and the data matrix.
  ULONG plotNode(ULONG viewID = VIEW_PLOT_3D) {
    auto* m = new Matrix(3, 3);
    // Matrix indices start at 1 and each value is the product of its indices, so row 2 holds 2, 4,
    // 6.
    for (ULONG i = 1; i <= 3; ++i)
      for (ULONG j = 1; j <= 3; ++j) m->Set(i, j, static_cast<float>(i * j));
    // The counter keeps node names apart when a test calls this more than once: the first call
    // adds "values1" and "plot3d1", the second "values2" and "plot3d2".
    std::string values = "values" + std::to_string(++made_);
    ULONG hm = add(new Datum(m, values.c_str()), m, values.c_str());
    PlotDescriptor* pd = new PlotDescriptor(set_);
    // The fixture keeps this plain pointer so that tests can change and read the settings behind
    // the view's back. It is never released here, and a further call replaces it.
    view = new ViewInfo(2);
    MvNames* names = new MvNames(3, 0u);
    // The list is filled at positions 0 to 2, while the names read back from the view settings
    // later are numbered 1 to 3.
    for (ULONG k = 0; k < 3; ++k) names->Set(k, ("PC@" + std::to_string(k + 1)).c_str());
    // The reference held across the call keeps the list alive until the settings have taken its
    // contents. The Release gives up only this function's own hold.
    names->AddRef();
    view->AxisNamesXShareContents(names);
    names->Release();
    view->IdxAxisXSpnr_Set(1);
    view->IdxAxisYSpnr_Set(2);
    view->IdxAxisZSpnr_Set(3);
    pd->SetViewInfo(view);
    pd->SetViewID(viewID);
    pd->SetDataHandle(hm);
    std::string name = "plot3d" + std::to_string(made_);
    return add(new Datum(pd, name.c_str()), pd, name.c_str());
  }
  ULONG add(Datum* node, DataType* data, const char* name) {
    // The name is reference counted, so one reference is held until the node has been added.
    MvName* n = new MvName(name, 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, data, n);
    n->Release();
    // A failed add is reported but the handle is still returned, so later failures in the same
    // test may only be consequences of this one.
    EXPECT_NE(h, kNoHandle);
    return h;
  }
  void open() {
    // The order matters: the node must be stored before the plot can be made from it, and the plot
    // must exist before the view. The renderer is loaded and initialised inside the view's
    // constructor, so anything to be observed there, such as declared errors, has to be prepared
    // before open().
    ULONG h = plotNode();
    plot_.reset(new MvPlot(kPlotSingle, qemDSMGet(h)));
    server = new DadudivPlot(plot_.get());
    server->SetMvPlot(plot_.get());
  }
  // Sends the verb; the answer as a number, -1 for none.
  long verb(const char* text, ViewVerbInfo* info = nullptr) {
    // Without an info from the caller a fresh one carrying the canvas is used. One passed in is
    // sent as it is, so the caller must set a drawing context itself if the verb needs it.
    ViewVerbInfo* own = info ? info : new ViewVerbInfo;
    own->AddRef();
    if (!info) own->SetMvDC(&canvas.dc);
    DataType* answer = server->DoVerb(text, own);
    // This may free the info. A caller that passes one without a reference of its own must not
    // touch it after verb() returns.
    own->Release();
    // The cast gives null for a missing answer and for one of another type alike, so both come out
    // as -1, distinct from an answer of 0.
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    // The answer is given up only after its number has been read, since this may free it.
    if (answer) answer->Shake();
    return out;
  }
  // The log's calls from now on.
  void clearLog() { log.calls.clear(); }
  // Keeps the order and the repeats of the log and drops the rest, for tests where other renderer
  // calls may come in between.
  std::vector<std::string> namesAmong(const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const std::string& n : log.names())
      if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) out.push_back(n);
    return out;
  }

  // Written by the library through the attached pointer and also read by it for its preset
  // answers. clearLog empties only the calls: presets such as shown or printRect, and the last
  // axisNames and broadcastName, stay as they were.
  FakeDadudivLog log;
  HMODULE fake = 0;
  std::string folder;
  // Owned by the fixture. A test that destroys the view must set this to null, or TearDown deletes
  // it twice.
  DadudivPlot* server = nullptr;
  ViewInfo* view = nullptr;
  ULONG set_ = 0;
  // White at the start, so a pixel of another colour shows that something was drawn.
  testkit::MvCanvas canvas{60, 40, 0xFFFFFF};
  std::unique_ptr<MvPlot> plot_;

 private:
  int made_ = 0;
};

// Names of the renderer's table as they were agreed, in binding order.
const char* const kAgreedNames[] = {
    "_SHWInit", "_SHWDestroy", "_SHWDraw", "_SHWInitPlot", "_SHWSetPointLabelState", "_SHWSetAxisNames",
    "_SHWSetSize", "_SHWTerminateThread", "_SHWIsShown", "_SHWLButtonDown", "_SHWLButtonUp", "_SHWLButtonDblClk",
    "_SHWRButtonDown", "_SHWRButtonUp", "_SHWRButtonDblClk", "_SHWMouseMove", "_SHWSetCursor", "_SHWKbdKeyUp",
    "_SHWKbdKeyDown", "_SHWSetPlotData", "_SHWSetYNamesLinkageProperty", "_SHWLoadCursors", "_SHWGetPtLabeling",
    "_SHWGetPtLabelType", "_SHWGetAxisLabelType", "_SHWGetScalingType", "_SHWGetScalingPoints", "_SHWIsExcludeOK",
    "_SHWRestorePrintSize", "_SHWSetPrintSize", "_SHWDrawOptionDisplayDadudiv", "_SHWNewSelectionBroadcast",
    "_SHWSetPlotCursor", "_SHWSpinPoints", "_SHWCommandMove", "_SHWPrint", "_SHWDefaultTool", "_SHWZoomPoints",
    "_SHWSlctPoints", "_SHWInfoPoints", "_SHWBlankPoints", "_SHWTogglePtLabelType", "_SHWChangePtLabelType",
    "_SHWSetAxisLabelType", "_SHWUpdatePlot", "_SHWSetScalingType", "_SHWScaleData", "_SHWSetScalingPoints",
    "_SHWSetRotScheme", "_SHWIsExpanded", "_SHWExpand", "_SHWResumeThread", "_SHWSuspendThread", "_SHWShrink",
    "_SHWGetBestSize", "_SHWSetDspSize", "_SHWSetColorPrefs", "_SHWSetColorSequence", "_SHWAssignPoints",
    "_SHWInvalidate", "_SHWGetCopyRect"};

TEST_F(DadudivPlotTest, WithoutTheLibraryInTheProgramFolderTheViewExistsAndDoesNothing) {
  // The fixture's own load has to go first, otherwise the library would already be in the process
  // and the test would prove nothing about the view's search.
  dropFake();
  ScratchFolder empty, current;
  // A library of that name in the current folder is not the program's and is never loaded.
  std::filesystem::copy_file(kFakes + "/full/libdadudiv.so", current.path + "/libdadudiv.so");
  std::string kept = std::filesystem::current_path().string();
  // The working folder belongs to the whole process, so it is changed only around open() and put
  // back before anything is checked.
  ASSERT_EQ(chdir(current.path.c_str()), 0);
  platform::SetModuleFolder(empty.path.c_str());
  // Empties the store of anything left by the set-up, so that the single record expected below can
  // only come from open().
  takeDeclared();
  open();
  ASSERT_EQ(chdir(kept.c_str()), 0);
  std::vector<Declared> declared = takeDeclared();
  ASSERT_EQ(declared.size(), 1u);
  EXPECT_EQ(declared[0].code, 10299u);
  EXPECT_EQ(declared[0].severity, 2u);
  EXPECT_EQ(declared[0].source, "DadudivPlot::DadudivPlot");
  EXPECT_EQ(declared[0].parameter, "Dadudiv.dll");
  EXPECT_EQ(GetModuleHandle((current.path + "/libdadudiv.so").c_str()), 0u);
  EXPECT_FALSE(server->HasRenderer());
  EXPECT_EQ(server->GetLibrary(), 0u);

  // Without a renderer the size question is answered with 0, the value also expected for the
  // events below, whereas Shrink still answers 1.
  EXPECT_EQ(verb("GetBestSize"), 0);
  MvPointerEvent pointer;
  MvTextEvent key;
  EXPECT_EQ(server->PointerEvt(pointer), 0);
  EXPECT_EQ(server->TextEvt(key), 0);
  verb("Draw");
  // Every seventh pixel is sampled: x runs from 0 to 56 and y from 0 to 35, which gives 9 x 6 = 54
  // points.
  for (int x = 0; x < 60; x += 7)
    for (int y = 0; y < 40; y += 7) ASSERT_EQ(canvas.at(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(verb("Shrink"), 1);
  // The answers are not checked. The point is that these verbs return although there are no
  // entries to call.
  for (const char* v : {"Expand", "SpinLeft", "InfoTool", "NameLabel", "PrintDraw", "GetPrintSize"}) verb(v);
  EXPECT_EQ(server->SetPlotData(), true) << "the view keeps its data without a renderer";
}

TEST_F(DadudivPlotTest, TheRendererIsBoundInOrderInitialisedOnceAndReleasedWhole) {
  // This has to be an ASSERT: the loop below indexes kAgreedNames up to kDadudivEntryCount, and a
  // longer table would be read past its end.
  ASSERT_EQ(kDadudivEntryCount, sizeof(kAgreedNames) / sizeof(kAgreedNames[0]));
  for (size_t k = 0; k < kDadudivEntryCount; ++k) EXPECT_STREQ(kDadudivEntryNames[k], kAgreedNames[k]) << k;
  // The fixture has already loaded the library once, so the test compares the difference and not
  // the total.
  ULONG loads = platform::LoadLibraryCount();
  open();
  EXPECT_EQ(platform::LoadLibraryCount() - loads, 1u);
  ASSERT_TRUE(server->HasRenderer());
  EXPECT_EQ(server->GetLibrary(), fake);
  // Each member holds the address the library exports under the name of its place.
  std::vector<FARPROC> bound;
  const DadudivEntryPoints& e = server->GetEntryPoints();
// The entry list expands this once per entry in its own order, so bound[k] belongs to the name at
// kAgreedNames[k]. An entry inserted in the middle shifts everything after it and fails here.
#define BOUND_ADDRESS(name, result, parameters) bound.push_back(reinterpret_cast<FARPROC>(e.name));
  DADUDIV_ENTRY_POINTS(BOUND_ADDRESS)
#undef BOUND_ADDRESS
  ASSERT_EQ(bound.size(), kDadudivEntryCount);
  for (size_t k = 0; k < bound.size(); ++k) EXPECT_EQ(bound[k], GetProcAddress(fake, kAgreedNames[k])) << kAgreedNames[k];

  ASSERT_EQ(log.names(), (std::vector<std::string>{"_SHWInit"}));
  // Only the address is kept. It is compared with the context of every later call, including the
  // last one made while the view is being destroyed.
  const void* context = log.calls[0].context;
  EXPECT_EQ(context, server->GetContext());
  // 72 bytes from the object heaps: the size class of blocks of 61 to 124 bytes.
  EXPECT_EQ(i_block_heap(context), i_heap_table()[kHeapFirstSizeClass + 2]);
  // Verb numbers count from the table's base index. The range 113 to 131 is 19 verbs, whose ends
  // are DefaultTool and Select3Axis as translated below.
  for (ULONG n = 113; n <= 131; ++n) EXPECT_NE(server->VerbNames()->Ref(server->VerbNames()->GetBaseIndex() + n), nullptr);
  EXPECT_EQ(server->TranslateVerb("Select3Axis"), 131u);
  EXPECT_EQ(server->TranslateVerb("DefaultTool"), 113u);

  // These three calls are here to put more entries into the log, so that the context check covers
  // more than the initialisation.
  server->InitPlot(nullptr);
  server->SetPlotData();
  verb("Expand");
  // Destroyed while the log is still attached, since the closing call is only recorded that way.
  delete server;
  server = nullptr;
  for (const FakeDadudivCall& c : log.calls) EXPECT_EQ(c.context, context) << c.name;
  EXPECT_EQ(log.names().back(), "_SHWDestroy");
  EXPECT_EQ(log.of("_SHWInit").size(), 1u);
  // Gives back the fixture's load. If the file then leaves the process, the view cannot have kept
  // one.
  dropFake();
  EXPECT_FALSE(fakeInProcess()) << "the view gave back its load";
}

TEST_F(DadudivPlotTest, ALibraryMissingAnEntryIsNoRenderer) {
  // Going by the folder names, the two variants lack the first and the last entry of kAgreedNames,
  // so a gap is tried at both ends of the table.
  for (const char* variant : {"no_init", "no_copy_rect"}) {
    delete server;
    server = nullptr;
    useFake(variant);
    takeDeclared();
    open();
    std::vector<Declared> declared = takeDeclared();
    ASSERT_EQ(declared.size(), 1u) << variant;
    EXPECT_EQ(declared[0].code, 10299u);
    EXPECT_EQ(declared[0].parameter, "Dadudiv.dll");
    EXPECT_FALSE(server->HasRenderer()) << variant;
    EXPECT_EQ(server->GetLibrary(), 0u);
    // Even a library that does have _SHWInit must not be called when another entry is missing. The
    // message is built only on failure, when the log has at least one name, so front() is never
    // asked of an empty list.
    EXPECT_TRUE(log.calls.empty()) << variant << " called " << log.names().front();
    MvPointerEvent pointer;
    EXPECT_EQ(server->PointerEvt(pointer), 0);
    verb("Draw");
    verb("GetPrintSize");
    EXPECT_TRUE(log.calls.empty());
    // The view goes before the fixture drops its load, so that the check below sees whether the
    // view released its own.
    delete server;
    server = nullptr;
    dropFake();
    EXPECT_FALSE(fakeInProcess()) << variant << ": the view released the library";
  }
}

TEST_F(DadudivPlotTest, ToolsStoreTheirCursorModeAndTellTheRenderer) {
  open();
  // Some results depend on the mode before: InfoTool turns 3 into 4 but 2 into 0, and SelectTool
  // keeps 5 but turns 0 into 1. The other rows give one mode for their tool: 2 for DefaultTool and
  // SpinTool, 3 for ZoomTool.
  struct Case {
    ULONG before;
    const char* tool;
    ULONG stored;
    const char* call;
  } cases[] = {{3, "InfoTool", 4, "_SHWInfoPoints"},    {2, "InfoTool", 0, "_SHWInfoPoints"},
               {5, "SelectTool", 5, "_SHWSlctPoints"},  {0, "SelectTool", 1, "_SHWSlctPoints"},
               {4, "DefaultTool", 2, "_SHWDefaultTool"}, {0, "ZoomTool", 3, "_SHWZoomPoints"},
               {3, "SpinTool", 2, "_SHWSpinPoints"}};
  for (const Case& c : cases) {
    view->CursorModeSpnr_Set(c.before);
    clearLog();
    verb(c.tool);
    EXPECT_EQ(view->CursorModeSpnr(), c.stored) << c.tool << " from " << c.before;
    // The cursor is set before the tool's own entry is called, and the comparison is exact, so an
    // additional renderer call would fail too.
    ASSERT_EQ(log.names(), (std::vector<std::string>{"_SHWSetPlotCursor", c.call})) << c.tool;
    // The renderer receives the new mode, the same one that was stored in the settings, not the
    // one before.
    EXPECT_EQ(log.calls[0].numbers, (std::vector<double>{double(c.stored)}));
  }
}

TEST_F(DadudivPlotTest, ExpandResumesOnceAndShrinkOnlyWhenExpanded) {
  open();
  clearLog();
  // Shrink answers 1 whether or not there was anything to shrink, so only the log tells the two
  // cases apart.
  EXPECT_EQ(verb("Shrink"), 1);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWIsExpanded"})) << "not expanded: neither suspended nor shrunk";
  clearLog();
  verb("Expand");
  // The second Expand must find the view expanded already. Otherwise the thread would be resumed
  // twice against the single suspend that Shrink makes.
  verb("Expand");
  EXPECT_EQ(log.of("_SHWExpand").size(), 1u);
  EXPECT_EQ(log.of("_SHWResumeThread").size(), 1u);
  clearLog();
  EXPECT_EQ(verb("Shrink"), 1);
  // The thread is suspended before the shrinking starts, and only after the renderer has confirmed
  // that it is expanded.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWIsExpanded", "_SHWSuspendThread", "_SHWShrink"}));
}

TEST_F(DadudivPlotTest, SpinVerbsTurnAboutTheirAxisByTheStep) {
  open();
  // The numbers give the axis and the sense of the turn: SpinLeft is (0, -1, 0) and SpinRight its
  // opposite (0, 1, 0).
  struct Case {
    const char* verb;
    double x, y, z;
  } cases[] = {{"SpinUp", 1, 0, 0},   {"SpinDown", -1, 0, 0},      {"SpinLeft", 0, -1, 0},
               {"SpinRight", 0, 1, 0}, {"SpinClockwise", 0, 0, 1}, {"SpinCtrClockwise", 0, 0, -1}};
  for (const Case& c : cases) {
    clearLog();
    verb(c.verb);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"_SHWSetPlotCursor", "_SHWSpinPoints", "_SHWCommandMove"}))
        << c.verb;
    // 2 is the cursor mode that SpinTool stores, so a spin verb also switches to the spinning
    // cursor.
    EXPECT_EQ(log.calls[0].numbers, (std::vector<double>{2}));
    // The step travels as a float, and 0.01f widened to double is not equal to the double 0.01.
    // The vectors are compared exactly, so the expected value must be widened in the same way.
    EXPECT_EQ(log.calls[2].numbers, (std::vector<double>{c.x, c.y, c.z, double(0.01f)})) << c.verb;
    EXPECT_EQ(log.calls[2].pointers, (std::vector<const void*>{&canvas.dc}));
  }
}

TEST_F(DadudivPlotTest, LabelVerbsPassTheTypesAndTheAxisNames) {
  open();
  // Sets another label type first, so that NoPtLabel has something to change.
  verb("ClassPtLabel");
  clearLog();
  verb("NoPtLabel");
  ASSERT_EQ(log.of("_SHWChangePtLabelType").size(), 1u);
  EXPECT_EQ(log.of("_SHWChangePtLabelType")[0].numbers, (std::vector<double>{2}));
  EXPECT_EQ(view->PtLabelTypeSpnr(), 2u);

  // Starts from 2 so that the 1 found at the end must come from the verb.
  view->AxisLabelTypeSpnr_Set(2);
  clearLog();
  verb("NameLabel");
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWSetAxisLabelType", "_SHWSetAxisNames", "_SHWUpdatePlot"}));
  EXPECT_EQ(log.calls[0].numbers, (std::vector<double>{1}));
  EXPECT_EQ(log.axisNames.size(), 3u);
  EXPECT_EQ(view->AxisLabelTypeSpnr(), 1u);
}

TEST_F(DadudivPlotTest, ASelectionBroadcastRetagsOneXNameAndReloads) {
  open();
  // The x names are to be rewritten by the broadcast, so changing them is allowed first.
  view->NamesXModPermit(true);
  // The number after the colon gives the place of the name and the stored value its new number:
  // "Fac:2" holding 7 turns the second name from PC@2 into PC@7 and leaves the first and third
  // alone.
  qemSELSet(set_, "Fac:2", new Ulong(7), nullptr);
  // Makes the test renderer ask for its data again when it hears of a broadcast. The last part of
  // the test sets it back to 0.
  log.reload = 1;
  auto broadcast = [&](const char* name) {
    // The packet lives on the stack and the info only points to it. That works because verb() has
    // finished with the info before this lambda returns.
    BroadcastPacket packet;
    packet.SetText(name);
    // No reference is taken here, so the Release within verb() ends this info's life.
    ViewVerbInfo* info = new ViewVerbInfo;
    info->SetMvDC(&canvas.dc);
    info->SetBroadcast(&packet);
    clearLog();
    verb("SelChange", info);
  };
  auto xNames = [&] {
    MvNames* names = view->AxisNamesXGenRef();
    std::vector<std::string> out;
    // Names are read from 1 to Size() inclusive, unlike the filling in plotNode, which starts at
    // 0.
    for (ULONG k = 1; k <= names->Size(); ++k) out.push_back(names->Ref(k));
    names->Shake();
    return out;
  };
  // A name that belongs to no axis still reaches the renderer, but neither renames anything nor
  // reloads the data, although reload is set.
  broadcast("ClassVarActivated");
  EXPECT_EQ(log.broadcastName, "ClassVarActivated");
  EXPECT_TRUE(log.of("_SHWSetPlotData").empty());
  EXPECT_EQ(xNames(), (std::vector<std::string>{"PC@1", "PC@2", "PC@3"}));
  broadcast("Fac:2");
  EXPECT_EQ(log.broadcastName, "Fac:2");
  EXPECT_EQ(xNames(), (std::vector<std::string>{"PC@1", "PC@7", "PC@3"}));
  // The renderer hears of the broadcast first and gets the data second, because its answer decides
  // whether a reload follows.
  EXPECT_EQ(namesAmong({"_SHWNewSelectionBroadcast", "_SHWSetPlotData"}),
            (std::vector<std::string>{"_SHWNewSelectionBroadcast", "_SHWSetPlotData"}));
  log.reload = 0;
  log.changedOut = 1;
  // Shows that the flag is still off, so that finding it on below can only be the work of
  // changedOut.
  EXPECT_FALSE(view->SelectionsChanged());
  broadcast("Fac:2");
  EXPECT_TRUE(log.of("_SHWSetPlotData").empty()) << "the renderer asked for no reload";
  EXPECT_TRUE(view->SelectionsChanged()) << "the changed flag the renderer gave back is kept";
}

TEST_F(DadudivPlotTest, EnabledStatesComeFromTheRenderersGetters) {
  open();
  // The settings and renderer answers chosen here decide the table below, in which a choice
  // already in force is disabled: label type 4 turns off NumPtLabel, axis type 2 NumLabel, scaling
  // type 1 RangeScaling and scaling points 0 ScaleAllPts. The alternatives stay enabled.
  view->PtLabelTypeSpnr_Set(4);
  log.axisLabelType = 2;
  log.scalingType = 1;
  log.scalingPoints = 0;
  log.excludeOK = 1;
  const std::pair<const char*, bool> states[] = {
      {"NamePtLabel", true}, {"NumPtLabel", false},  {"NoPtLabel", true},     {"NameLabel", true},
      {"NumLabel", false},   {"RangeScaling", false}, {"DataScaling", true},  {"ScaleAllPts", false},
      {"ScaleIncPts", true}, {"CreateExclude", true}, {"EditCopyEMF", true}, {"Exclude", false}};
  for (auto& s : states) EXPECT_EQ(server->IsCommandEnabled(s.first), s.second) << s.first;
  // The verbs that ask for the same states answer 1 or 0 in agreement with the table above.
  EXPECT_EQ(verb("CanDataScale"), 1);
  EXPECT_EQ(verb("CanRangeScale"), 0);
  EXPECT_EQ(verb("CanScaleAllPts"), 0);
  EXPECT_EQ(verb("CanScaleIncPts"), 1);
  log.printRect = _IRC{5, 6, 70, 80};
  log.copyRect = _IRC{1, 1, 9, 9};
  ViewVerbInfo* sized = new ViewVerbInfo;
  // This verb writes its result into the info, so the test holds a reference and calls DoVerb
  // directly. After verb() the info could already be gone.
  sized->AddRef();
  server->DoVerb("GetPrintSize", sized);
  EXPECT_EQ(sized->RefRect().right, 70);
  EXPECT_EQ(sized->RefRect().bottom, 80);
  sized->Release();
  RECT copy = server->GetCopyRect(0);
  EXPECT_EQ(copy.right, 9);
  log.bestSize = 3;
  ViewVerbInfo* info = new ViewVerbInfo;
  info->SetRect(1, 2, 30, 40);
  EXPECT_EQ(verb("GetBestSize", info), 3);
  // The rectangle arrives as four separate numbers in the order left, top, right, bottom.
  EXPECT_EQ(log.of("_SHWGetBestSize").back().numbers, (std::vector<double>{1, 2, 30, 40}));
}

TEST_F(DadudivPlotTest, InitPlotAndSetPlotDataHandOverTheSettingsAndTheData) {
  open();
  view->PtLabelTypeSpnr_Set(4);
  view->AxisLabelTypeSpnr_Set(2);
  clearLog();
  ViewVerbInfo* info = new ViewVerbInfo;
  info->SetMvDC(&canvas.dc);
  EXPECT_EQ(verb("InitPlot", info), 1);
  // The drawing context comes first and the stored settings follow: label state 4, axis type 2,
  // then the axis names.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWInitPlot", "_SHWSetPointLabelState", "_SHWSetAxisLabelType",
                                                   "_SHWSetAxisNames"}));
  EXPECT_EQ(log.calls[0].pointers, (std::vector<const void*>{&canvas.dc}));
  EXPECT_EQ(log.calls[1].numbers, (std::vector<double>{4}));
  EXPECT_EQ(log.calls[2].numbers, (std::vector<double>{2}));
  EXPECT_EQ(log.axisNames.size(), 3u);

  // Any names type but 0 is passed on as linked, so 0 gives 0 and 1 gives 1.
  for (ULONG namesType : {0u, 1u}) {
    view->NamesTypeYSet(namesType);
    clearLog();
    ASSERT_TRUE(server->SetPlotData());
    ASSERT_EQ(log.names(), (std::vector<std::string>{"_SHWSetPlotData", "_SHWSetYNamesLinkageProperty", "_SHWLoadCursors"}));
    // The matrix is asked for after the call, so this compares what the renderer received with
    // what the view holds now.
    EXPECT_EQ(log.calls[0].pointers, (std::vector<const void*>{plot_->GetPlotDescriptor(), server->GetMappedMatrix()}));
    EXPECT_EQ(log.calls[1].numbers, (std::vector<double>{double(namesType != 0)}));
  }
  EXPECT_FALSE(server->GetMappedMatrix()->IsTransposed());

  clearLog();
  // The fifth argument is not passed on: the renderer sees only the four numbers of the rectangle.
  EXPECT_EQ(server->SetSize(1, 2, 30, 40, 0), 1);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWSetSize"}));
  EXPECT_EQ(log.calls[0].numbers, (std::vector<double>{1, 2, 30, 40}));
}

TEST_F(DadudivPlotTest, EventsReachTheRendererOnlyWhileAPlotIsShown) {
  open();
  MvPointerEvent pointer;
  pointer.kind = kPointerMove;
  clearLog();
  // A pointer event first asks whether a plot is shown. The answer is 1 when the event was passed
  // on and 0 when it was not.
  EXPECT_EQ(server->PointerEvt(pointer), 1);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWIsShown", "_SHWMouseMove"}));
  log.shown = 0;
  clearLog();
  EXPECT_EQ(server->PointerEvt(pointer), 0);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWIsShown"}));
  MvTextEvent key;
  // shown is still 0 here, yet the keys get through: for key events the view does not ask
  // _SHWIsShown at all, as the one-name log proves.
  const std::pair<ULONG, const char*> keys[] = {{kTextKeyDown, "_SHWKbdKeyDown"}, {kTextSysKeyUp, "_SHWKbdKeyUp"}};
  for (auto& k : keys) {
    key.kind = k.first;
    clearLog();
    EXPECT_EQ(server->TextEvt(key), 1);
    EXPECT_EQ(log.names(), (std::vector<std::string>{k.second}));
  }
  // Character events have no entry in the renderer's table, so they are declined with 0 and
  // without a call.
  key.kind = kTextChar;
  clearLog();
  EXPECT_EQ(server->TextEvt(key), 0);
  EXPECT_TRUE(log.calls.empty());
}

// The log line of a missing "_SHWInit" is written to the log, as every posted message is.
class DadudivLogTest : public testkit::ErrorStoreTest {
 protected:
  void TearDown() override {
    platform::SetModuleFolder(nullptr);
    ErrorStoreTest::TearDown();
  }
};

TEST_F(DadudivLogTest, OnlyAMissingInitIsLogged) {
  configureLog();
  const std::pair<const char*, bool> cases[] = {{"no_init", true}, {"no_copy_rect", false}, {"full", false}};
  for (auto& c : cases) {
    // The old log is removed before each case, or the line written for "no_init" would be found
    // again in the cases that must not have it.
    std::filesystem::remove(logs() / "Log.txt");
    platform::SetModuleFolder((kFakes + "/" + c.first).c_str());
    // No plot is needed, because the binding happens in the constructor. Creating and deleting the
    // view is enough to produce the line.
    delete new DadudivPlot(nullptr);
    EXPECT_EQ(logText().find("GetLastError returns 127") != std::string::npos, c.second) << c.first << ":\n" << logText();
  }
}

// Printing goes through a chart of the plot, made with the library's own views.
class DadudivPrintTest : public DadudivPlotTest {
 protected:
  void SetUp() override {
    DadudivPlotTest::SetUp();
    platform::SetPagePrinter(platform::PagePrinter{});
    // The library state will point at a member of this fixture, so the former printer is
    // remembered and must be put back before the fixture dies.
    keptPrinter = qemLibraryState().printer;
    qemLibraryState().printer = &printer;
    // Answers the print dialog at once with yes, so that the tests don't wait for a user.
    keptUser = TPrinter::SetDialogUser([](TPrintData&) { return true; });
  }
  void TearDown() override {
    TPrinter::SetDialogUser(keptUser);
    // The printer is put back only after this, so it stays valid while charts and views are being
    // taken down.
    DadudivPlotTest::TearDown();
    qemLibraryState().printer = keptPrinter;
  }
  // The chart's view, its chart made the active one.
  DadudivPlot* openChart() {
    ULONG h = plotNode();
    // Takes out any view factory in place, so that the chart gets the library's own view, and
    // restores it right after the chart is opened.
    ViewFactory kept = qemVSMSetViewFactory(nullptr);
    INT chart = qemOpenPlotDatum(h);
    qemVSMSetViewFactory(kept);
    // A negative number means that no chart was opened. The caller then gets null and must check
    // for it.
    MvChart* c = chart >= 0 ? charts()->GetChart(chart) : nullptr;
    if (!c) return nullptr;
    qemLibraryState().activeChart = c;
    // Null if the chart made some other kind of view. The view belongs to the chart, so it is not
    // stored in server and must not be deleted by the test.
    return dynamic_cast<DadudivPlot*>(c->GetRootPlot()->GetViewObjectPtrForThisPlot());
  }
  MvPrinter printer;
  MvPrinter* keptPrinter = nullptr;
  TPrinter::DialogUser keptUser = nullptr;
};

TEST_F(DadudivPrintTest, PrintingStopsTheThreadFirstAndRestoresThePrintSizeAfter) {
  DadudivPlot* shown = openChart();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->HasRenderer());
  const std::vector<std::string> watched = {"_SHWTerminateThread", "_SHWSetPrintSize", "_SHWPrint",
                                            "_SHWRestorePrintSize"};
  clearLog();
  shown->Print(nullptr);
  std::vector<std::string> printed = namesAmong(watched);
  // front() and back() on an empty list are undefined, so the test has to stop here if nothing was
  // recorded.
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.front(), "_SHWTerminateThread");
  EXPECT_EQ(printed.back(), "_SHWRestorePrintSize");
  EXPECT_EQ(log.of("_SHWPrint").size(), 1u) << "the chart printed its page through the renderer";

  log.printRect = _IRC{0, 0, 400, 300};
  clearLog();
  shown->PrintPreview(nullptr);
  printed = namesAmong(watched);
  // Three calls at least are needed for the first, the second and the last to be different ones.
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[0], "_SHWTerminateThread");
  EXPECT_EQ(printed[1], "_SHWSetPrintSize");
  EXPECT_EQ(printed.back(), "_SHWRestorePrintSize");
  EXPECT_EQ(log.of("_SHWPrint").size(), 1u) << "one page previewed";
}

TEST_F(DadudivPlotTest, DestroyStopsTheThreadBeforeTheServerGoes) {
  open();
  clearLog();
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  DataType* answer = server->DoVerb("Destroy", info);
  info->Release();
  if (answer) answer->Shake();
  server = nullptr;  // the base deleted it
  // Checks the whole log: the thread is stopped while the renderer's context still exists, and
  // nothing is called in between or afterwards.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"_SHWTerminateThread", "_SHWDestroy"}));
}

// One line per item: order, kind, then for commands the texts, verb, state and accelerator.
std::vector<std::string> describe(MenuItemInfoBuf* list) {
  // A command becomes, for example, "300", its kind, text and hint, then "Select3Axis 1 1 123":
  // the state, the accelerator flags and the key 0x7B in decimal. Separators end after the kind
  // and popups after the hint.
  std::vector<std::string> out;
  for (UINT k = 0; k < MenuItemCount(list); ++k) {
    MenuItemInfo* i = MenuItemAt(list, k);
    std::string line = std::to_string(i->GetOrder()) + " " + MenuItemInfo::KindName(i->GetKind());
    if (i->GetKind() != MIK_Sep) line += std::string(" ") + i->GetItemText(nullptr) + " | " + i->GetItemHintText(nullptr);
    if (i->GetKind() == MIK_Entry)
      line += std::string(" | ") + (i->GetVerb() ? i->GetVerb() : "") + " " + std::to_string(i->GetState()) + " " +
              std::to_string(i->GetAccelFlags()) + " " + std::to_string(i->GetAccelKey());
    out.push_back(line);
  }
  return out;
}

// A missing text gives "?" because a string cannot be built from null. Expected lines take their
// texts from the language table, so the tests hold in whatever language is loaded.
std::string lang(unsigned id) { return qemLangStr(id) ? qemLangStr(id) : "?"; }

std::string popupLine(unsigned order, unsigned text, unsigned hint) {
  return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Popup) + " " + lang(text) + " | " + lang(hint);
}
// Has to stay in step with describe(), character by character, as the lines are compared whole.
std::string commandLine(unsigned order, unsigned text, unsigned hint, const char* verb, int state, int flags, int key) {
  return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Entry) + " " + lang(text) + " | " + lang(hint) +
         " | " + verb + " " + std::to_string(state) + " " + std::to_string(flags) + " " + std::to_string(key);
}
std::string separator(unsigned order) { return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Sep); }

TEST_F(DadudivPlotTest, TheMenuIsTheScatterMenuWithTheSpinToolAndThreeAxes) {
  open();
  MenuItemInfoBuf* menu = server->EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  // The view's own menu is taken to be the last one in the list, which the order number 900
  // confirms before its contents are examined.
  MenuItemInfo* own = MenuItemAt(menu, MenuItemCount(menu) - 1);
  ASSERT_EQ(own->GetOrder(), 900u);
  EXPECT_EQ(std::string(own->GetItemText(nullptr)), lang(10500));
  std::vector<std::string> want = {popupLine(100, 10501, 10502),
                                   popupLine(120, 10509, 10510),
                                   popupLine(140, 10515, 10516),
                                   separator(160),
                                   commandLine(180, 10547, 10548, "ExpandSubPlot", 0, 0, 0),
                                   commandLine(200, 10549, 10550, "ShrinkSubPlot", 0, 0, 0),
                                   separator(220),
                                   popupLine(240, 10525, 10526),
                                   popupLine(260, 10537, 10538),
                                   separator(280),
                                   commandLine(300, 10539, 10540, "Select3Axis", 1, 1, 0x7B),
                                   separator(320),
                                   commandLine(340, 10541, 10542, "BlankTool", 1, 0, 0),
                                   commandLine(360, 10551, 10552, "TextTool", 1, 9, 'L')};
  MenuItemInfoBuf* items = own->GetPopupMenu();
  EXPECT_EQ(describe(items), want);
  // Place 7 is the popup of order 240: places count from 0 and separators take one each.
  EXPECT_EQ(describe(MenuItemAt(items, 7)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10527, 10528, "SelectTool", 1, 1, 0x70),
                                      commandLine(101, 10529, 10530, "SpinTool", 1, 1, 0x71),
                                      commandLine(102, 10531, 10532, "InfoTool", 1, 1, 0x72),
                                      commandLine(103, 10533, 10534, "ZoomTool", 1, 1, 0x73)}));
  EXPECT_EQ(describe(MenuItemAt(items, 0)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10503, 10504, "NoPtLabel", 0, 0, 0),
                                      commandLine(101, 10505, 10506, "NumPtLabel", 0, 0, 0),
                                      commandLine(102, 10507, 10508, "NamePtLabel", 0, 0, 0),
                                      commandLine(103, 10556, 10557, "ClassPtLabel", 0, 0, 0)}));
  // Releases the whole list. own and items point into it, so this has to come after their last
  // use.
  ReleaseMenuList(menu);
}

TEST_F(DadudivPlotTest, TheRibbonHoldsTheToolsTheAxisChoiceAndTheSpinButtonsWithHints) {
  open();
  // Without an active chart the catalogue adds no view-selection gadgets.
  RibbonGadgetInfoBuf* ribbon = server->EnumRibbonGadgets(nullptr);
  ASSERT_NE(ribbon, nullptr);
  std::vector<std::string> seen;
  // The list has no count here. The loop ends at the first place that gives null.
  for (unsigned k = 0; ribbon->Get(k); ++k) {
    RibbonGadgetInfo* g = ribbon->Get(k);
    std::string verbText = g->isButton() ? g->GetVerb() : "";
    std::string line = std::to_string(ribbon->GetPrecedence(k));
    if (g->isButton()) line += " " + verbText + " " + g->GetBitmapName();
    // A hint is appended only when it isn't empty. Since the expected tool lines have none, a tool
    // button that gained a hint would fail the test.
    if (g->isButton() && g->GetHintText() && *g->GetHintText()) line += " | " + std::string(g->GetHintText());
    seen.push_back(line);
  }
  // Lines stand in the order of the list, not sorted by their number: 50500 comes after 60200. A
  // bare number is a gadget that isn't a button.
  std::vector<std::string> want = {"40000",
                                   "40200 SelectTool SHARED_BMP_SELECT",
                                   "40300 SpinTool SCAT3_BMP_SPIN",
                                   "40400 InfoTool SHARED_BMP_INFO",
                                   "40500 ZoomTool SHARED_BMP_ZOOM",
                                   "60000",
                                   "60100 BlankTool SHARED_BMP_BLANKING",
                                   "60200 TextTool SHARED_BMP_POINT_LBL",
                                   "50500 Select3Axis SHARED_BMP_AXIS_SELECT",
                                   "80000",
                                   "80100 SpinUp SCAT3_BMP_SPINUP | " + lang(10705),
                                   "80200 SpinDown SCAT3_BMP_SPINDOWN | " + lang(10706),
                                   "80300 SpinLeft SCAT3_BMP_SPINLEFT | " + lang(10707),
                                   "80400 SpinRight SCAT3_BMP_SPINRIGHT | " + lang(10708),
                                   "80500 SpinClockwise SCAT3_BMP_SPINCW | " + lang(10709),
                                   "80600 SpinCtrClockwise SCAT3_BMP_SPINCCW | " + lang(10710)};
  EXPECT_EQ(seen, want);
  delete ribbon;
}

}  // namespace
