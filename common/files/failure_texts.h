// Why a file or a folder could not be read or written, in the words a clerk
// reads: what went wrong and what to do, for an errno or a refusal of
// refusals.def. A text names a place only where it was found, and sends the
// caller to the right person: who the caller is decides (the document's
// owner is never told to ask the document's owner), and offers only the
// ways out the caller can take (a save where her save would work, removing
// the file where its folder lets her). After it come the files under the
// document's kept-aside names, if any: a failure may follow a keep-aside.
#pragma once

#include <cstddef>
#include <string>

#include "common/files/document_size.h"
#include "common/files/refusals.h"

namespace cte {

// "Não foi possível ler o arquivo "<path>": <what is wrong>. <what to do>",
// from the errno of ReadToEnd or ReadRegularFile (`limit` the bound that
// EFBIG passed) or a refusal.
std::string ReadFailureText(const std::string& path, int err, std::size_t limit = kDocumentSizeLimit);

// The same for a file that could not be written (cte::ReplaceFileContents).
std::string WriteFailureText(const std::string& path, int err);

// The same for a folder that could not be opened or listed; `what` names it
// ("a pasta de certificados").
std::string FolderFailureText(const std::string& what, const std::string& path, int err);

}  // namespace cte
