// The self-closing message box: shows its message under its title and ends itself after the
// lifetime given on the command line, whether or not the box was closed.
#include <memory>
#include <string>
#include <thread>

#include "nudgebox/command_line.h"
#include "nudgebox/display_choice.h"
#include "nudgebox/nudgebox_dialog.h"
#include "platform/kernel/process.h"

int main(int argc, char** argv) {
  // The tables are large; they live on the heap, not on the stack.
  auto table = std::make_unique<nudgebox::ArgumentTable>();
  auto settings = std::make_unique<nudgebox::Settings>();
  *settings = nudgebox::Settings{};
  std::string line = nudgebox::JoinArguments(argc, argv);
  nudgebox::SplitCommandLine(line.c_str(), table.get());
  nudgebox::ReadSwitches(*table, settings.get());

  nudgebox::ChooseDisplay();
  if (nudgebox::EndsAtOnce(*settings)) return 0;

  if (nudgebox::StartsTimer(*settings)) {
    uint32_t wait = nudgebox::TimerWait(*settings);
    std::thread([wait] {
      Sleep(wait);
      ExitProcess(0);
    }).detach();
  }
  nudgebox::CNudgeboxDlg dialog(settings->title, settings->message);
  dialog.DoModal();
  return 0;
}
