/*
 * Makes a uniquely named folder and removes it with its contents, unlocking folders first and
 * ignoring errors, since a destructor must not throw.
 */
#include "testing/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace testkit {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern holds the real path only after it succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder under " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // A folder without write permission keeps its entries from remove_all.
  std::error_code ec, ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace testkit
