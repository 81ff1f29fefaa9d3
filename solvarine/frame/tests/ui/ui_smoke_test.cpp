// Every menu command once, as the menus hold them: the program started in process on iris with a
// Y variable, a PCA, an HCA and a PLS run made through the run command's batch, then each command
// of the frame's bar, of each view's menu (each view kind the runs' charts hold, opened in a chart
// of its own, and the data table a new data set opens) and of the object manager's menu sent by
// its id in menu order, Exit last. Every dialog that opens is cancelled, every message box takes
// its cancelling answer, every chart that opens is closed again. The program must end with status
// 0, no critical record in its log, every run's plot drawn by a view and the data and runs still
// in the workspace; the same commands sent on the headless back end must leave the same log and
// the same record of what each command opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/owl/mdi.h"
#include "platform/user/dialog_script.h"
#include "platform/user/dialog_state.h"
#include "platform/user/file_dialog.h"
#include "platform/user/menu.h"
#include "platform/user/menu_bar.h"
#include "platform/user/message.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "qem/algorithms/run_elem.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/view_server.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/run_commands.h"
#include "solvarine/frame/solvarine_app.h"
#include "solvarine/objman/object_manager.h"
#include "testing/child_program.h"
#include "testing/scratch_config.h"
#include "testing/ui_driver/ui_driver.h"
#include "testing/whole_file.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/log_file.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCommandLimit = std::chrono::seconds(15);
constexpr const char* kOutVariable = "SOLVARINE_SMOKE_OUT";

// Message boxes, seen on the program's thread: each takes its cancelling answer (the one the
// box was about to take with no one to ask), except the save prompt of the last Exit, answered No.
std::vector<std::string> boxes;
bool leaving = false;
int answerBox(const platform::MessageBoxRequest& box, int answer) {
  std::string text = box.caption + ": " + box.text;
  std::replace(text.begin(), text.end(), '\n', ' ');
  boxes.push_back(text);
  return leaving && (box.style & MB_TYPEMASK) == MB_YESNOCANCEL ? IDNO : answer;
}

std::string windowText(HWND hwnd) {
  char text[1024] = "";
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

std::string labelOf(HMENU menu, int position) {
  char text[256] = "";
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  std::string label = text;
  label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
  return label.substr(0, label.find('\t'));
}

struct Command {
  UINT id;
  std::string path;  // the labels from the bar down, "File/Open..."
};

bool isVariable(UINT id) { return id >= UINT(cm::kMenuFirst) && id <= UINT(cm::kMenuLast); }

// The commands of the frame's bar in menu order, each popup readied first as it is when opened.
void collect(HWND frame, HMENU menu, const std::string& above, std::vector<Command>& out) {
  for (int k = 0; k < GetMenuItemCount(menu); ++k) {
    const std::string path = above.empty() ? labelOf(menu, k) : above + "/" + labelOf(menu, k);
    if (HMENU sub = GetSubMenu(menu, k)) {
      SendMessage(frame, WM_INITMENUPOPUP, WPARAM(sub), LPARAM(k));
      collect(frame, sub, path, out);
    } else if (!(GetMenuState(menu, UINT(k), MF_BYPOSITION) & MF_SEPARATOR)) {
      out.push_back({GetMenuItemID(menu, k), path});
    }
  }
}

TLocaleFrame* frame() { return SlvApplication()->GetFrame(); }

// The MDI children: the charts' frames and the object manager's.
std::vector<HWND> mdiChildren() {
  std::vector<HWND> out;
  HWND client = frame()->GetClientWindow()->GetHandle();
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (dynamic_cast<TMDIChild*>(TWindow::FromHandle(h))) out.push_back(h);
  return out;
}

HWND managerWindow() {
  ObjectManager* om = GetObjectManager();
  HWND own = om ? om->GetWindowHandle() : 0;
  for (HWND h = own; h; h = GetParent(h))
    for (HWND child : mdiChildren())
      if (child == h) return h;
  return 0;
}

void activate(HWND child) {
  if (auto* c = dynamic_cast<TMDIChild*>(TWindow::FromHandle(child))) frame()->GetClientWindow()->Activate(c);
}

// The top-level windows other than the frame, as siblings of the frame.
std::vector<HWND> otherTopLevels() {
  HWND f = frame()->GetHandle();
  HWND first = f;
  while (HWND before = GetWindow(first, GW_HWNDPREV)) first = before;
  std::vector<HWND> out;
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT))
    if (h != f && IsWindowVisible(h)) out.push_back(h);
  return out;
}

// Cancels what a command left open: a dialog by its Cancel button (by its close when it has
// none, which a dialog takes as Cancel), any other window by its close. Each window is answered
// once; the answer is input the window's own loop takes next.
void answerOpenWindows(std::set<HWND>& answered, std::vector<std::string>& names) {
  for (HWND h : otherTopLevels()) {
    if (answered.count(h)) continue;
    answered.insert(h);
    char kind[64] = "";
    GetClassName(h, kind, sizeof kind);
    names.push_back(std::string(kind) + " '" + windowText(h) + "'");
    HWND cancel = GetDlgItem(h, IDCANCEL);
    if (platform::DialogStateOf(h) && cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel))
      platform::RunDialogStep(h, platform::DialogStep::Click(IDCANCEL));
    else
      PostMessage(h, WM_CLOSE, 0, 0);
  }
}

std::string viewName(MvPlot* plot) {
  ViewServer* server = plot ? plot->GetViewObjectPtrForThisPlot() : nullptr;
  return std::to_string(plot ? plot->GetViewID() : 0) + " " + (server ? server->GetViewName() : "");
}

// The view a chart's menu belongs to: the view of the plot it shows.
std::string chartKey(HWND child) {
  activate(child);
  MvChart* chart = qemGetActiveChart();
  if (!chart) return "objects";
  MvPlot* showing = chart->GetShowingPlot() ? chart->GetShowingPlot() : chart->GetRootPlot();
  return "view " + viewName(showing);
}

// The exclusion sets and each one's results: what the runs put in the workspace.
std::string workspaceText() {
  std::string out = "samples " + std::to_string(qemGetNumSamples());
  DtObjectEnum* sets = qemEnumerateExclusions(nullptr);
  for (ULONG i = 1; sets && i <= sets->GetTotal(); ++i) {
    DtObject* set = (*sets)[i];
    out += std::string("; ") + (set && set->NameText() ? set->NameText() : "?") + ":";
    DtObjectEnum* results = set ? qemEnumerateAlgResults(set) : nullptr;
    for (ULONG k = 1; results && k <= results->GetTotal(); ++k)
      out += std::string(" ") + ((*results)[k] && (*results)[k]->NameText() ? (*results)[k]->NameText() : "?");
    delete results;
  }
  delete sets;
  return out;
}

// The log without what differs between two runs of the same commands: the time, the process,
// the records' addresses and the scratch folders.
std::string comparableLog(const std::string& log, const std::string& scratch) {
  std::istringstream in(log);
  std::string out, line;
  const std::regex stamp(R"(^\d\d/\d\d/\d{4}  \d\d:\d\d:\d\d\.\d{3} ?\r?$)"), address(R"(\b[0-9A-F]{8,16}\b)");
  while (std::getline(in, line)) {
    if (std::regex_match(line, stamp) || line.find("PROCESS ID:") != std::string::npos) continue;
    for (size_t at; (at = line.find(scratch)) != std::string::npos;) line.replace(at, scratch.size(), "<scratch>");
    out += std::regex_replace(line, address, "<address>") + "\n";
  }
  return out;
}

// What one run of the smoke body saw.
struct SmokeRun {
  std::vector<std::string> lines;  // per command: what opened and what was declared
  std::vector<std::string> faults;
  std::vector<std::string> answered;  // the windows cancelled by the watcher, with their command
  std::vector<std::string> viewless;  // plots of the runs with no view to draw them
  std::string before, after;  // the workspace after the runs and before the last Exit
  bool managerDone = false;
};

class Smoke {
 public:
  Smoke(uitest::UiDriver& driver, SmokeRun& run) : d_(driver), run_(run) {}

  void Body() {
    // The start-up's steps done: the data loaded and the object manager shown.
    bool started = false;
    for (const auto until = Clock::now() + uitest::kWaitLimit; !started && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      d_.OnUiThread([&] { started = SlvApplication() && frame() && qemGetNumSamples() > 0 && managerWindow(); });
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(d_.OnUiThread([&] {
      platform::SetMessageBoxHook(answerBox);
      // A run before in the same process left its Exit's answer set.
      leaving = false;
      boxes.clear();
      // The menu rule's wait is for a user's eye: some hundred popups readied would wait it out.
      SetMenuRuleSleep([](unsigned) {});
      // Every plot of each run opens, so each view kind a run makes is there to be found.
      qemUserPrefUIntSet("Charts", "MaxNumPlotsShownAfterRun", "20/0/20");
      RunElemBuffer runs;
      for (const char* alg : {"PCA", "HCA", "PLS"}) runs.Add(new RunElem(alg, qemXSMFullData(), nullptr, nullptr));
      runResult_ = SlvRunAlgorithms(frame(), runs, frame()->GetResModule());
      for (HWND h : mdiChildren()) known_.insert(h);
      for (HWND h : mdiChildren())
        if (h != managerWindow()) pending_.push_back(h);
      run_.before = workspaceText();
      // Every plot the runs opened has a view to draw it.
      for (HWND h : mdiChildren()) {
        activate(h);
        MvChart* chart = qemGetActiveChart();
        std::vector<MvPlot*> plots;
        if (chart && chart->GetRootPlot()) chart->GetRootPlot()->GetAllSubPlots(plots);
        for (MvPlot* plot : plots)
          if (!plot->GetViewObjectPtrForThisPlot() && !plot->GetViewObjectPtrMSForThisPlot()) {
            MvName* title = plot->GenPlotWindowTitle();
            run_.viewless.push_back(std::string("no view draws ") + (title && title->Text() ? title->Text() : "?"));
            if (title) title->Release();
          }
      }
    }, std::chrono::seconds(60)));
    ASSERT_EQ(runResult_, 0u) << "every run finished";

    while (run_.faults.empty() && (!pending_.empty() || !run_.managerDone)) {
      if (!pending_.empty()) {
        HWND chart = pending_.front();
        pending_.pop_front();
        ChartStage(chart);
      } else {
        ManagerStage();
      }
    }
    if (!run_.faults.empty()) return;
    // Every chart that opened was closed by its stage: only the object manager is left, once the
    // closes the last commands posted have been taken (a busy machine takes them later).
    std::vector<std::string> open;
    for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
      open.clear();
      ASSERT_TRUE(d_.OnUiThread([&] {
        for (HWND h : mdiChildren())
          if (h != managerWindow()) open.push_back("chart left open: " + windowText(h));
      }));
      if (open.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run_.faults.insert(run_.faults.end(), open.begin(), open.end());
    // Close All with no chart left closes nothing of the workspace: it is sent last but for Exit.
    Send("end", 0, {UINT(cm::kWindowCloseAll), "Window/Close All"});
    ASSERT_TRUE(d_.OnUiThread([&] { run_.after = workspaceText(); }));
    ASSERT_TRUE(d_.OnUiThread([&] { leaving = true; }));
    d_.Post([] { SendMessage(frame()->GetHandle(), WM_COMMAND, WPARAM(cm::kExit), 0); });
  }

 private:
  // Sends the command with the window active (when it is still there) and waits for it,
  // cancelling what it opens; false when the window is gone or the command did not return.
  bool Send(const std::string& stage, HWND window, const Command& c) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto gone = std::make_shared<bool>(false);
    const std::string name = stage + " " + std::to_string(c.id) + " " + c.path;
    d_.Post([this, done, gone, window, name, id = c.id] {
      answered_.clear();
      answeredNames_.clear();
      if (window && !IsWindow(window)) {
        *gone = true;
        run_.lines.push_back(name + " | window gone");
        *done = true;
        return;
      }
      if (window) activate(window);
      // The file dialogs are cancelled by a script, so they open on the headless back end too
      // and each run records them alike.
      for (const char* file : {platform::kFileOpenTemplate, platform::kFileSaveTemplate})
        if (platform::QueuedDialogScripts(file) == 0)
          platform::QueueDialogScript(file, {platform::DialogStep::Click(IDCANCEL)});
      const size_t runsBefore = platform::DialogRuns().size(), boxesBefore = boxes.size();
      const std::string log = std::string(log_GetFolder()) + "Log.txt";
      const size_t logBefore = testkit::ReadWhole(log).size();
      SendMessage(frame()->GetHandle(), WM_COMMAND, WPARAM(id), 0);
      std::string line = name;
      closeLeftOpen(line);
      // Only a display shows the dialogs the watcher answers: kept apart from the compared lines.
      for (const std::string& n : answeredNames_) run_.answered.push_back(name + ": " + n);
      const std::vector<platform::DialogRun> all = platform::DialogRuns();
      for (size_t k = runsBefore; k < all.size(); ++k)
        line += " | dialog " + all[k].templateName + " closed " + std::to_string(all[k].closingId);
      for (size_t k = boxesBefore; k < boxes.size(); ++k) line += " | box " + boxes[k];
      // The records the command logged, by severity, number and source.
      std::istringstream added(testkit::ReadWhole(log).substr(logBefore));
      const std::regex record(R"(^  (WARNING|ERROR|CRITICAL STOP) [0-9A-F]+ (\[.*\]):)");
      std::smatch m;
      for (std::string l; std::getline(added, l);)
        if (std::regex_search(l, m, record)) {
          line += " | " + m[1].str() + " " + m[2].str();
          if (m[1] == "CRITICAL STOP") run_.faults.push_back(name + ": " + m[0].str());
        }
      for (HWND h : newCharts()) line += " | opened " + windowText(h);
      run_.lines.push_back(line);
      *done = true;
    });
    const auto until = Clock::now() + kCommandLimit;
    while (!*done && Clock::now() < until) {
      d_.OnUiThread([this] { answerOpenWindows(answered_, answeredNames_); }, std::chrono::seconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!*done) {
      run_.faults.push_back(name + ": no answer in 15 s");
      return false;
    }
    return !*gone;
  }

  // The charts that came since the last look, queued for a stage of their own. A window handle
  // is used again once its window is gone, so only the windows there now count as known.
  std::vector<HWND> newCharts() {
    const std::vector<HWND> now = mdiChildren();
    std::set<HWND> there(now.begin(), now.end()), kept;
    std::vector<HWND> added;
    for (HWND h : known_)
      if (there.count(h)) kept.insert(h);
    for (HWND h : now)
      if (!kept.count(h)) {
        kept.insert(h);
        added.push_back(h);
        pending_.push_back(h);
      }
    known_ = kept;
    return added;
  }

  // Windows a command left open (modeless ones) are closed as the modal ones are.
  void closeLeftOpen(const std::string& line) {
    for (int k = 0; k < 50 && !otherTopLevels().empty(); ++k) {
      answerOpenWindows(answered_, answeredNames_);
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    for (HWND h : otherTopLevels()) run_.faults.push_back(line + ": '" + windowText(h) + "' stayed open");
  }

  // The commands of the bar with the window active that this stage has not sent yet.
  std::vector<Command> unsent(HWND child, const std::string& key) {
    std::vector<Command> all, out;
    d_.OnUiThread([&] {
      activate(child);
      collect(frame()->GetHandle(), frame()->GetMenu(), "", all);
    });
    for (const Command& c : all) {
      // Exit ends the program: it is sent once, last. Close All is sent last but for it, when
      // no chart is left to close.
      if (c.id == UINT(cm::kExit) || c.id == UINT(cm::kWindowCloseAll)) continue;
      // A view's command is its id under its label: a view kind that shows another menu for
      // other data (the data's own table beside a result's) has those commands sent too.
      const std::string owner = isVariable(c.id) ? key + " " + c.path : "frame";
      if (sent_.insert(owner + " " + std::to_string(c.id)).second) out.push_back(c);
    }
    return out;
  }

  // A chart: every command of its view's menu (and of the frame's bar the first time), then each
  // view kind among its plots not met before opened in a chart of its own, then the chart closed.
  void ChartStage(HWND chart) {
    std::string key;
    d_.OnUiThread([&] {
      key = IsWindow(chart) ? chartKey(chart) : "";
      if (!key.empty()) run_.lines.push_back("chart " + windowText(chart) + ": " + key);
    });
    if (key.empty()) return;
    for (const Command& c : unsent(chart, key)) {
      // The Close of the Window menu closes the active chart: the stage's last command.
      if (c.id == UINT(cm::kWindowClose)) continue;
      if (!Send(key, chart, c)) return;
    }
    d_.OnUiThread([&] {
      if (!IsWindow(chart)) return;
      activate(chart);
      MvChart* shown = qemGetActiveChart();
      std::vector<MvPlot*> plots;
      if (shown && shown->GetRootPlot()) shown->GetRootPlot()->GetAllSubPlots(plots);
      for (MvPlot* plot : plots) {
        const std::string view = "view " + viewName(plot);
        if (plot->GetKind() != kPlotSingle || !views_.insert(view).second) continue;
        qemOpenPlotInNewChart(plot);
        newCharts();
        activate(chart);
      }
    });
    views_.insert(key);
    Send(key, chart, {UINT(cm::kWindowClose), "Window/Close"});
  }

  void ManagerStage() {
    run_.managerDone = true;
    HWND manager = 0;
    d_.OnUiThread([&] { manager = managerWindow(); });
    if (!manager) {
      run_.faults.push_back("no object manager");
      return;
    }
    for (const Command& c : unsent(manager, "objects")) {
      // The Close of the Window menu would close the object manager whose menu this is.
      if (c.id == UINT(cm::kWindowClose)) continue;
      if (!Send("objects", manager, c)) return;
    }
  }

  uitest::UiDriver& d_;
  SmokeRun& run_;
  ULONG runResult_ = 1;
  std::set<HWND> known_;
  std::deque<HWND> pending_;
  std::set<std::string> sent_, views_;
  std::set<HWND> answered_;
  std::vector<std::string> answeredNames_;
};

// The folders a run writes to and the data: iris with its class marked and petal width as a
// Y variable, so PLS has something to predict.
struct Installation {
  uitest::ProgramFolders scratch{"ui-smoke"};
  std::string data = scratch.File("iris-y.csv");
  Installation() {
    std::string text = testkit::ReadWhole(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris-classes.csv");
    text.insert(text.find("petal width"), "$");
    std::ofstream(data) << text;
  }
  std::string Log() const { return comparableLog(scratch.LogText(), scratch.Path().string()); }
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

void checkRun(int status, const SmokeRun& run, const std::string& log) {
  EXPECT_EQ(status, 0);
  EXPECT_EQ(joined(run.faults), "");
  EXPECT_TRUE(run.managerDone);
  EXPECT_EQ(joined(run.viewless), "");
  EXPECT_EQ(log.find("CRITICAL STOP"), std::string::npos) << log;
  EXPECT_NE(run.before.find("PCA"), std::string::npos) << run.before;
  // The sets the Edit menu's commands make come after the data's own, which keep their runs.
  EXPECT_EQ(run.after.substr(0, run.before.size()), run.before) << run.after;
}

TEST(UiSmoke, EveryMenuCommandOnceHeadless) {
  testkit::ScratchConfig config;
  uitest::UiDriver driver;
  Installation install;
  SmokeRun run;
  const int status = driver.Run({install.data}, [&](uitest::UiDriver& d) { Smoke(d, run).Body(); },
                                std::chrono::seconds(10));
  const std::string log = install.Log();
  checkRun(status, run, log);
  if (const char* out = std::getenv(kOutVariable)) std::ofstream(out) << joined(run.lines) << "---\n" << log;
}

TEST(UiSmoke, EveryMenuCommandOnceOnXAsHeadless) {
  testkit::XServer server;
  testkit::ScratchConfig config;
  uitest::UiDriver driver(server);
  if (!driver.Ready()) GTEST_SKIP() << driver.Reason();
  Installation install;
  SmokeRun run;
  const int status = driver.Run({install.data}, [&](uitest::UiDriver& d) {
    ASSERT_NE(d.WaitForWindow("iris-y.csv"), 0u) << testing::PrintToString(d.Titles());
    Smoke(d, run).Body();
  }, std::chrono::seconds(10));
  const std::string log = install.Log();
  checkRun(status, run, log);
  std::printf("%s", joined(run.answered).c_str());

  // The same commands headless, in a process of their own: the display is chosen once a process.
  const std::string out = install.scratch.File("headless.txt");
  testkit::ChildProgram child({std::filesystem::read_symlink("/proc/self/exe").string(),
                               "--gtest_filter=UiSmoke.EveryMenuCommandOnceHeadless"},
                              "", {{kOutVariable, out}, {"DISPLAY", ""}});
  ASSERT_TRUE(child.Start());
  const testkit::ChildOutcome headless = child.Wait(std::chrono::seconds(120));
  ASSERT_EQ(headless.status, 0) << headless.out << headless.err;
  std::istringstream theirs(testkit::ReadWhole(out)), ours(joined(run.lines) + "---\n" + log);
  for (size_t number = 1;; ++number) {
    std::string a, b;
    const bool more = bool(std::getline(theirs, a)) | bool(std::getline(ours, b));
    if (!more) break;
    EXPECT_EQ(b, a) << "line " << number << " on X against headless";
  }
}

}  // namespace
