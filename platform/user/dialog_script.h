#pragma once
// The script queue that drives dialogs: the next modal dialog made from a template takes the
// steps queued for it and runs them in its own loop after WM_INITDIALOG, one step whenever its
// queue is empty. Every step but Inspect is input posted as a user's clicks and keys are, so
// controls see it as they see a user. On a display with no one to ask, a dialog whose steps ran
// out (or that had none) is closed as its system menu closes it; WM_CLOSE is Cancel. Each run is
// recorded as it closes.
#include <functional>
#include <string>
#include <vector>

#include "platform/user/window.h"

#pragma GCC visibility push(default)

namespace platform {

// Keys held down through a step.
constexpr UINT kStepShift = 0x1, kStepControl = 0x2, kStepAlt = 0x4;

struct DialogStep {
  enum class Kind { Click, DoubleClick, Type, Key, SelectItems, Inspect };
  Kind kind = Kind::Inspect;
  int id = 0;
  int item = -1;
  std::string text;
  int key = 0;
  UINT modifiers = 0;
  std::vector<int> items;
  std::function<void(HWND)> inspect;

  // A press and a release at the control's centre.
  static DialogStep Click(int id);
  // Two clicks on a list's item (item -1: the control's centre).
  static DialogStep DoubleClick(int id, int item);
  // A click into the control, then each character typed.
  static DialogStep Type(int id, const std::string& text);
  // A key pressed and released at the focus with the modifiers held.
  static DialogStep Key(int key, UINT modifiers = 0);
  // Clicks on the items of a list (or a combo box's dropped list), each scrolled into view.
  static DialogStep SelectItems(int id, const std::vector<int>& items, UINT modifiers = 0);
  // Called with the dialog while it is open.
  static DialogStep Inspect(std::function<void(HWND)> check);
};

// The state of one control as the dialog closed.
struct DialogControlRecord {
  int id;
  std::string className;
  std::string text;
  int check;  // BST_ of a button, 0 for other classes
  bool enabled;
  bool shown;
  std::vector<std::string> items;  // a list's or a combo box's lines
  std::vector<int> selection;
};

struct DialogRun {
  std::string templateName;
  std::string caption;
  intptr_t closingId;
  std::vector<DialogControlRecord> controls;
  std::vector<size_t> failedSteps;  // indices of steps that found no enabled, visible target

  const DialogControlRecord* Control(int id) const;
};

void QueueDialogScript(const std::string& templateName, const std::vector<DialogStep>& steps);
void ClearDialogScripts();
// Scripts queued for a template and not yet taken.
size_t QueuedDialogScripts(const std::string& templateName);
// Every recorded run since the process started or the runs were cleared.
std::vector<DialogRun> DialogRuns();
void ClearDialogRuns();
// The steps run on an open modeless dialog, each followed by the messages it caused until the
// queue is empty; answers the indices of the steps that failed.
std::vector<size_t> RunDialogSteps(HWND dialog, const std::vector<DialogStep>& steps);

// For the dialog manager: the oldest script for a template (taken off the queue), empty when none.
bool TakeDialogScript(const std::string& templateName, std::vector<DialogStep>* steps);
// Posts one step's input; false when it found no enabled, visible target.
bool RunDialogStep(HWND dialog, const DialogStep& step);
// Records the dialog's run as it closes with the id.
void RecordDialogRun(HWND dialog, intptr_t closingId, const std::vector<size_t>& failedSteps);
// Whether dialogs wait for a user once their steps are done.
bool DialogsWaitForUser();

}  // namespace platform

#pragma GCC visibility pop
