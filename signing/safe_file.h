// Files the signing writes: a uniquely named temporary file that belongs to
// one call, and a rewrite that is whole or nothing.
#pragma once

#include <string>

namespace polvenir {

// Creates a new, empty file folder + prefix + (unique part) + suffix, open
// to its owner only (0600), and returns its path. Throws when it cannot.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix);

// Replaces the contents of the file path names, whole or not at all (see
// cte::ReplaceFileContents). Throws when it cannot.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace polvenir
