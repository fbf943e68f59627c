#include "transmission/services.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/file_replace.h"
#include "platform/boundary.h"
#include "platform/http/soap_transport.h"
#include "transmission/client_certificate.h"
#include "transmission/messages.h"
#include "transmission/soap_routines.h"
#include "transmission/string_list.h"

namespace gundabel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAnswerTags[kServiceCount] = {
    "retEnviCte",      // CteRecepcao
    "retCancCTe",      // CteCancelamento
    "retConsSitCTe",   // CteConsulta
    "retInutCTe",      // CteInutilizacao
    "retConsReciCTe",  // CteRetRecepcao
    "retConsStatServCte",  // CteStatusServico
    "",                // CadConsultaCadastro: no export
    "retEventoCTe",    // CteRecepcaoEvento
};

std::string Boundary(const char* utf8) { return cte::Utf8ToCp1252(utf8); }

std::string Post(Service service, std::string_view message, const RequestArgs& args) {
  const ServiceSlot slot = SlotOf(service);
  const std::string request =
      ListText(BuildSoapEnvelope(slot.ServiceNamespace, message, args.uf, args.dataVersion));

  cte::http::HttpReqResp transport;
  transport.Url = slot.ServiceUrl;
  transport.SoapAction = slot.ServiceSoapAction;
  transport.OnBeforePost = &AttachClientCertificate;
  std::string answer;
  transport.Execute(request, answer);

  // Only the answer is decoded: the request may hold Windows-1252 bytes that
  // are not UTF-8, and must not empty the answer.
  const char* tag = AnswerTag(service);
  if (!args.wholeExchange && answer.find(tag) != std::string::npos) {
    std::string element = ExtractElement(ConvertXmlEntities(answer), tag);
    if (!element.empty()) return text::kAnswerDeclaration + element;
  }
  return request + answer;
}

bool IsExistingFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string ReadWholeFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open input");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read input");
  return std::move(bytes).str();
}

// Writes the whole file or leaves the old one as it was.
bool WriteWholeFile(const fs::path& p, const std::string& bytes) {
  return cte::ReplaceFileContents(p.string(), bytes) == 0;
}

}  // namespace

const char* AnswerTag(Service service) { return kAnswerTags[static_cast<int>(service)]; }

std::string CallService(Service service, std::string_view message, const RequestArgs& args) noexcept {
  try {
    switch (SelectServiceEndpoints(args.uf, args.tipo, args.alternativeAddress ? 1 : 0)) {
      case 0: break;
      case -3: return Boundary(text::kUnknownTipo);
      case -4: return Boundary(text::kUnknownUF);
      default: return Boundary(text::kNoAddresses);
    }
    return Post(service, message, args);
  } catch (const std::exception& e) {
    return Boundary(text::kTransmissionFailure) + cte::Utf8ToCp1252(e.what());
  } catch (...) {
    return Boundary(text::kTransmissionFailure);
  }
}

int32_t CallServiceWithFiles(Service service, std::string_view inputPath, std::string_view outputPath,
                             const RequestArgs& args) noexcept {
  try {
    const fs::path input(cte::Cp1252ToUtf8(inputPath));
    const fs::path output(cte::Cp1252ToUtf8(outputPath));
    std::error_code ec;
    if (!output.empty() && fs::exists(fs::symlink_status(output, ec)) && !fs::is_directory(output, ec))
      fs::remove(output, ec);
    if (!IsExistingFile(input)) return -1;

    const std::string message = ListText(ReadWholeFile(input));
    StringList result;
    result.SetText(CallService(service, message, args));
    int32_t code = 0;
    if (result.Text().starts_with('-'))
      code = -2;  // an error text goes out as it is, in Windows-1252
    else if (!ToUtf8WithBom(result))
      return -3;
    return WriteWholeFile(output, result.Text()) ? code : -3;
  } catch (...) {
    return -3;
  }
}

}  // namespace gundabel
