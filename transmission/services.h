// One request to a CT-e web service, as every export makes it: choose the
// endpoint, wrap the message in the envelope, post it with the client
// certificate, and hand back the service's answer element (or the whole
// exchange); the file variant reads the message from a file and writes the
// result to another. Texts in and out are Windows-1252, as at the boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transmission/endpoints.h"

namespace gundabel {

// The tag of the answer element a service sends back ("retConsStatServCte").
const char* AnswerTag(Service service);

struct RequestArgs {
  int32_t uf = 0;                 // iUF
  int32_t tipo = 0;               // iTipo: 1 production, 2 homologation
  std::string_view dataVersion;   // pVersaoDados
  bool alternativeAddress = false;  // bEnderecoAlternativo
  bool wholeExchange = false;       // bRetornoCompleto
};

// The result text of a message export: the declaration and the answer
// element; the exchange buffer (request text, then the answer body as
// received) when asked for or when the answer holds no such element; the
// -3, -4 or -5 text before anything is sent; the -1 text with the failure's
// message. Never throws.
std::string CallService(Service service, std::string_view message, const RequestArgs& args) noexcept;

// A file export: 0 (answer written as UTF-8 behind a byte-order mark; of
// the whole exchange, the request converted and the answer as it arrived),
// -1 (no input file), -2 (an error text, written as it is), -3 (reading,
// converting or writing failed). The input is read before anything else
// happens. An output that is another file than the input is deleted first,
// whatever follows, so no answer of an earlier call is left behind; an
// output that names the input file (by any path) is only ever replaced by an
// answer, never deleted and never overwritten with an error text. The input
// path is read as cte::PathToRead takes it, the output path is Windows-1252.
// An output that names a device, a FIFO or a socket, by itself or through
// links, gives -3 before anything is sent, and is left as it is.
int32_t CallServiceWithFiles(Service service, std::string_view inputPath, std::string_view outputPath,
                             const RequestArgs& args) noexcept;

}  // namespace gundabel
