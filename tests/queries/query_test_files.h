// Files for the query tests: the answer fixtures beside the tests and
// scratch files written under the test's temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace queries_test {

inline std::string Fixture(const std::string& name) { return std::string(CTE_FIXTURE_DIR) + "/" + name; }

// Writes text to a fresh file of that name in a folder of the program's own
// under the temporary folder (CTest runs the tests of one program at once),
// removed with its files when the program ends.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = cte::testing::ScratchFolder("queries_") + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace queries_test
