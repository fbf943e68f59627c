// Helpers shared by the report-layer and DACTE tests: a temporary folder
// that removes itself, writing a file, and what poppler's tools read from a
// PDF file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace cte::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cte-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// The standard output of a shell command; "" when it cannot run.
inline std::string CommandOutput(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  return out;
}

// The output of pdftotext with its options (e.g. "-layout").
inline std::string PdfText(const std::string& pdf, const std::string& options = "") {
  return CommandOutput("pdftotext " + options + " '" + pdf + "' - 2>/dev/null");
}

// What pdfinfo says of the file (page count, page size).
inline std::string PdfInfo(const std::string& pdf) { return CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null"); }

}  // namespace cte::testing
