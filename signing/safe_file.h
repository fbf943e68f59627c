// Files the signing writes: a uniquely named temporary file that belongs to
// one call (named after its process, so that a killed host's is removed by a
// later call), and a rewrite that is whole or nothing.
#pragma once

#include <string>

namespace polvenir {

// Creates a new, empty file folder + prefix + (this process's owner mark and
// a unique part) + suffix, open to its owner only (0600), and returns its
// path. First removes the folder's files of that pattern whose processes
// have ended (killed during a call), leaving those of live ones alone; see
// cte::OwnerMark. Throws when it cannot create the file.
std::string CreateOwnedFile(const std::string& folder, const std::string& prefix, const std::string& suffix);

// Replaces the contents of the file path names, whole or not at all (see
// cte::ReplaceFileContents). Throws when it cannot.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace polvenir
