// Composition of the 44-digit access key from its fields, in the current
// layout (with the issue form) and the older one (without it).
#pragma once

#include <optional>
#include <string>

namespace polvenir {

// The fields as the key exports receive them: 8-bit Windows-1252 texts.
struct KeyFields {
  std::string cUF, AAMM, CNPJ, mod, serie, nCT;
  std::optional<std::string> tpEmis;  // present in the current layout only
  std::string cCT;
};

// The key (43 characters, 44 with includeDV) or the error text of the first
// check that fails, in Windows-1252. Never throws.
std::string ComposeAccessKey(const KeyFields& f, bool includeDV);

}  // namespace polvenir
