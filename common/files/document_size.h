// The most a document or a message file may hold, and a size as people read
// it.
#pragma once

#include <cstddef>
#include <string>

namespace cte {

// Far above any real document (the authorities take messages of a few
// hundred KB), and the same bound as an answer from the authorities, which
// may be saved and read back.
inline constexpr std::size_t kDocumentSizeLimit = std::size_t{64} << 20;

// A bound as people read it: "64 MiB", "1 KiB", else in bytes.
std::string SizeText(std::size_t bytes);

}  // namespace cte
