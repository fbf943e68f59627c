// Files for the query tests: the answer fixtures beside the tests and
// scratch files written under the test's temporary folder.
#pragma once

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace queries_test {

inline std::string Fixture(const std::string& name) { return std::string(CTE_FIXTURE_DIR) + "/" + name; }

// Writes text to a fresh file of that name under the temporary folder; the
// process id keeps apart the tests of one program that CTest runs at once.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "queries_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace queries_test
