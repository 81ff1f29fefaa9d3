// Feeds every file of the folders (or the files) named on the command line to a fuzz target, so
// the committed corpora replay in a plain build without the fuzzing engine.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> inputsOf(const char* argument) {
  std::vector<std::filesystem::path> inputs;
  std::filesystem::path p(argument);
  if (std::filesystem::is_directory(p)) {
    for (const auto& entry : std::filesystem::directory_iterator(p))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  } else if (std::filesystem::is_regular_file(p)) {
    inputs.push_back(p);
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const auto& input : inputsOf(argv[i])) {
      // Held in an allocation of exactly its size, so a sanitizer build sees a read past its end.
      Bytes bytes = fuzz::ReadFile(input.string());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  std::printf("replayed %zu inputs\n", replayed);
  // A corpus that is missing or empty replays nothing, which must not pass as a replay.
  return replayed ? 0 : 1;
}
