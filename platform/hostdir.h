// The folder of the host program: the running executable's folder, where
// both libraries keep "DefCertificado.res", the signing's temporary file and
// the report projects. Not the library's folder, not the working directory.
#pragma once

#include <string>

namespace cte {

// The folder with a trailing "/".
std::string HostProgramFolder();

// HostProgramFolder() joined with a file name.
std::string HostProgramFile(const std::string& name);

// Test seam: while set (non-empty), HostProgramFolder() answers this folder.
void SetHostProgramFolderForTesting(const std::string& folder);

}  // namespace cte
