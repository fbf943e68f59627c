// A test program's scratch folder: one folder of its own under the temporary
// folder, made at first use and removed with everything in it when the
// program ends, so tests leave nothing behind in /tmp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace cte::testing {

// The folder's path, "<temporary folder>/<prefix>XXXXXX" made unique; the
// same for every call of the program (the prefix of the first call names it).
inline const std::string& ScratchFolder(const std::string& prefix) {
  struct Folder {
    std::string path;
    explicit Folder(const std::string& prefix)
        : path((std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string()) {
      if (!mkdtemp(path.data())) std::abort();
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder(prefix);
  return folder.path;
}

}  // namespace cte::testing
