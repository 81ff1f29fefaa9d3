#pragma once
// A file's bytes as one string, and a file made of one string.
#include <filesystem>
#include <string>

namespace testkit {

// Empty when the file cannot be read.
std::string ReadWhole(const std::filesystem::path& path);
void WriteWhole(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testkit
