#pragma once
// The library as the program starts it with the program's resources on a module of the test, an
// owner window, iris loaded with its class block active, and qem's batch calls watched: what the
// status window listed as each item began.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/input.h"
#include "platform/user/list_box.h"
#include "platform/user/message_beep.h"
#include "platform/user/tests/dialog_test_template.h"
#include "platform/user/window.h"
#include "qem/algorithms/run_elem.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/data_file_functions.h"
#include "solvarine/frame/run_commands.h"
#include "solvarine/frame/run_status.h"
#include "solvarine/frame/tests/file_commands_fixture.h"
#include "solvarine/resources/solvarine_resources.h"

namespace slvtest {

// The lines of the status window's list.
inline std::vector<std::string> StatusLines(HWND dialog) {
  HWND list = GetDlgItem(dialog, RunStatusDlg::kList);
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

class RunFixture : public FileCommandsFixture {
 protected:
  void SetUp() override {
    FileCommandsFixture::SetUp();
    dialog_test::UseTestFace();
    module_ = new TModule("solvarine", qemHInstance());
    RegisterSolvarineResources(module_);
    owner_.Attr.Style = WS_VISIBLE;
    ASSERT_TRUE(owner_.Create());
    windows_ = platform::WindowCount();
    beeps_ = platform::MessageBeepCalls();
  }
  void TearDown() override {
    platform::SetKeyDown(VK_SHIFT, false);
    platform::SetDialogTemplateFontOverride(nullptr);
    owner_.Destroy();
    delete module_;
    FileCommandsFixture::TearDown();
  }
  // Iris with its class column last, made the class block and activated, as the classifiers need.
  void loadIris() {
    std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv");
    const std::string path = files_.File("iris.csv");
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t comma = line.find(',');
      out << line.substr(comma + 1) << "," << line.substr(0, comma) << "\n";
    }
    out.close();
    FILE_TYPE_TAG type = 0;
    ULONG sub = 0;
    ASSERT_EQ(SlvLoadFile(path.c_str(), &type, &sub), 1u) << testkit::NewestErrorText();
    ASSERT_TRUE(qemDataSetVarTypes(4, 1, 0));
    ASSERT_TRUE(qemACActivate(1)) << testkit::NewestErrorText();
    full_ = qemXSMFullData();
    while (testkit::TakeError()) {
    }
  }
  void queue(RunElemBuffer& runs, const std::vector<std::string>& algs, ULONG xcl) {
    for (const std::string& alg : algs) {
      auto* item = new RunElem(alg.c_str(), xcl, nullptr, nullptr);
      ASSERT_TRUE(runs.Add(item));
    }
  }
  // qem's calls, with what the status window showed as each item began.
  BatchCalls watching(std::function<AlgResultID*(const RunElem&, RunStatusDlg&, int)> run = nullptr) {
    BatchCalls calls = DefaultBatchCalls(false);
    auto real = calls.run;
    calls.run = [this, real, run](const RunElem& item, RunStatusDlg& status) -> AlgResultID* {
      status_ = status.GetHandle();
      seen_.push_back(StatusLines(status_));
      const int index = static_cast<int>(seen_.size()) - 1;
      return run ? run(item, status, index) : real(item, status);
    };
    return calls;
  }
  ULONG beeps() const { return platform::MessageBeepCalls() - beeps_; }

  TModule* module_ = nullptr;
  TWindow owner_{nullptr, "Owner"};
  size_t windows_ = 0;
  ULONG beeps_ = 0;
  ULONG full_ = 0;
  HWND status_ = 0;
  std::vector<std::vector<std::string>> seen_;
};

}  // namespace slvtest
