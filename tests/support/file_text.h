// The whole of a file as its bytes, for holding what a program wrote against
// what it should have written. A file that is not there reads as "", which
// no expected text equals.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace torix::testing {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace torix::testing
