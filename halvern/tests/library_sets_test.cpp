/*
 * Takes each .so file name through its Windows library name to a set, then passes name and set on
 * to the tool check. Two odd names, one without a dot and one with two, skip the conversion and go
 * in directly.
 */
#include "halvern/library_sets.h"

#include <gtest/gtest.h>

#include "platform/kernel/library_name.h"

namespace halvern {
namespace {

struct Case {
  const char* file;  // as it lies in the folder
  LibrarySet set;
  // Not compared for Skipped rows, so false is only a filler there.
  bool tool;
};

TEST(HalvernLibrarySets, ClassifiesByTheWindowsNameOfEachLibrary) {
  const Case cases[] = {
      {"libmvobxsrvr.so", LibrarySet::External, true},
      {"liblsabcd.so", LibrarySet::External, true},  // "LSABCD.DLL" is ten characters
      {"liblsabcde.so", LibrarySet::Internal, false},
      {"libmvobsrvr.so", LibrarySet::External, true},
      {"libmvobxsrvrx.so", LibrarySet::Internal, false},
      {"libfoomvhl.so", LibrarySet::Internal, true},
      {"libstorvane.so", LibrarySet::External, true},
      {"liblendrow.so", LibrarySet::Internal, false},
      {"libtolvex.so", LibrarySet::Internal, false},
      {"libplatform.so", LibrarySet::Skipped, false},
      {"libvelmar.so", LibrarySet::Skipped, false},
      {"libondrel.so", LibrarySet::Skipped, false},
  };
  for (const Case& c : cases) {
    const std::string name = platform::WindowsLibraryName(c.file);
    // The computed set, not the expected one, feeds NeedsTool, so one misclassified row can report
    // two failures.
    const LibrarySet set = ClassifyLibrary(name);
    EXPECT_EQ(set, c.set) << name;
    if (set != LibrarySet::Skipped) {
      EXPECT_EQ(NeedsTool(name, set), c.tool) << name;
    }
  }
  // Ten characters, as many as the External LSABCD.DLL, so length alone must not decide.
  EXPECT_EQ(ClassifyLibrary("LSABCDEFGH"), LibrarySet::Skipped) << "a name without '.'";
  EXPECT_EQ(ClassifyLibrary("MVHL.FOO.DLL"), LibrarySet::Internal);
  // The stem is MVHL.FOO, which does not end in MVHL as the stem of libfoomvhl.so does.
  EXPECT_FALSE(NeedsTool("MVHL.FOO.DLL", LibrarySet::Internal)) << "the last '.' is the extension";
}

}  // namespace
}  // namespace halvern
