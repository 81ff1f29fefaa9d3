#include "qem/frame/nb_message_box.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/kernel/spawn.h"
#include "qem/library/library_state.h"

namespace {

// Nudgebox reads its command line with no escape for a double quote, so one inside a text
// would end the quoted argument early; it is passed as a single quote.
void keep(char* out, size_t chars, const char* text) {
  std::snprintf(out, chars + 1, "%s", text ? text : "");
  std::replace(out, out + std::char_traits<char>::length(out), '"', '\'');
}

}  // namespace

NBMessageBox::NBMessageBox(const char* message, const char* title, unsigned seconds)
    : lifetime_(seconds > std::numeric_limits<ULONG>::max() / 1000u ? std::numeric_limits<ULONG>::max()
                                                                     : seconds * 1000u) {
  keep(title_, kTitleChars, title);
  keep(message_, kMessageChars, message);
  Run();
  delete this;
}

NBMessageBox::~NBMessageBox() = default;

// Each argument is one element of the vector: no text can reach past its own argument.
int NBMessageBox::Run() {
  const std::string program = std::string(qemLibraryState().HomeDir()) + "\\Nudgebox.exe";
  const std::string title = std::string("/t\"") + title_ + "\"";
  const std::string message = std::string("/m\"") + message_ + "\"";
  const std::string lifetime = "/w" + std::to_string(lifetime_);
  const char* argv[] = {program.c_str(), title.c_str(), message.c_str(), lifetime.c_str(), nullptr};
  _spawnv(_P_NOWAIT, program.c_str(), argv);
  return 0;
}
