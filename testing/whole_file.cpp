/*
 * Copies whole files to and from strings through binary streams, so line ends and zero bytes pass
 * through unchanged.
 */
#include "testing/whole_file.h"

#include <fstream>
#include <iterator>

namespace testkit {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testkit
