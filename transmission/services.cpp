#include "transmission/services.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "common/files/file_replace.h"
#include "common/files/path_rules.h"
#include "common/files/regular_file.h"
#include "common/text/utf8.h"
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

// What a call came to. Either a result text (an error text, or the answer
// element behind its declaration), or the exchange: the request text
// (Windows-1252) and the answer body as it arrived (UTF-8 from the
// authorities). The two halves are kept apart so that a file can be written
// in one encoding.
struct Outcome {
  std::string text;
  bool isExchange = false;
  std::string request;
  std::string answer;

  static Outcome Text(std::string text) {
    Outcome out;
    out.text = std::move(text);
    return out;
  }
  std::string ResultText() && { return isExchange ? request + answer : std::move(text); }
};

Outcome Post(Service service, std::string_view message, const RequestArgs& args) {
  const ServiceSlot slot = SlotOf(service);
  Outcome out;
  out.request = ListText(BuildSoapEnvelope(slot.ServiceNamespace, message, args.uf, args.dataVersion));

  cte::http::HttpReqResp transport;
  transport.Url = slot.ServiceUrl;
  transport.SoapAction = slot.ServiceSoapAction;
  transport.OnBeforePost = &AttachClientCertificate;
  transport.Execute(out.request, out.answer);

  // Only the answer is decoded: the request may hold Windows-1252 bytes that
  // are not UTF-8, and must not empty the answer.
  const char* tag = AnswerTag(service);
  if (!args.wholeExchange && out.answer.find(tag) != std::string::npos) {
    std::string element = ExtractElement(ConvertXmlEntities(out.answer), tag);
    if (!element.empty()) {
      out.text = text::kAnswerDeclaration + element;
      return out;
    }
  }
  out.isExchange = true;
  return out;
}

Outcome Call(Service service, std::string_view message, const RequestArgs& args) {
  try {
    switch (SelectServiceEndpoints(args.uf, args.tipo, args.alternativeAddress ? 1 : 0)) {
      case 0: break;
      case -3: return Outcome::Text(Boundary(text::kUnknownTipo));
      case -4: return Outcome::Text(Boundary(text::kUnknownUF));
      default: return Outcome::Text(Boundary(text::kNoAddresses));
    }
    return Post(service, message, args);
  } catch (const cte::http::AnswerTooLarge& e) {
    return Outcome::Text(Boundary(text::kTransmissionFailure) + Boundary(text::AnswerTooLarge(e.Limit()).c_str()));
  } catch (const cte::http::AnswerCutShort& e) {
    return Outcome::Text(Boundary(text::kTransmissionFailure) + Boundary(text::AnswerCutShort(e.Received()).c_str()));
  } catch (const std::exception& e) {
    return Outcome::Text(Boundary(text::kTransmissionFailure) + cte::Utf8ToCp1252(e.what()));
  } catch (...) {
    return Outcome::Text(Boundary(text::kTransmissionFailure));
  }
}

// The bytes a file function writes for an outcome, and whether it is an
// error text. An error text goes out as it is, in Windows-1252; an answer as
// UTF-8 behind a byte-order mark. Of an exchange only the request is
// converted: the answer arrived as UTF-8 and is written as it arrived (one
// that is not UTF-8 is read as Windows-1252, so the file stays UTF-8).
// Each piece is made once and let go as soon as it is used: a message near
// the size bound must not be held many times over.
std::string FileBytes(Outcome&& outcome, bool& isErrorText) {
  isErrorText = false;
  if (outcome.isExchange) {
    // The request is in list form already (as it was sent), ending in a line
    // break: the answer's lines start after it.
    std::string out = Utf8WithBom(outcome.request);
    std::string().swap(outcome.request);
    out += cte::IsUtf8(outcome.answer, cte::Utf8Rule::kStrict) ? ListText(outcome.answer) : ListText(cte::Cp1252ToUtf8(outcome.answer));
    return out;
  }
  std::string text = ListText(outcome.text);
  if (text.starts_with('-')) {
    isErrorText = true;
    return text;
  }
  std::string().swap(outcome.text);
  return Utf8WithBom(text);
}

bool IsExistingFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Whether a and b name one file, by any path (links followed).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A device, FIFO or socket at the output path, or behind a link there, is
// none of the caller's answers: it is neither removed nor written over (a
// host run as root naming /dev/null would replace the system's).
bool IsSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// An existing output the caller may not write (the one replace refuses it,
// by itself or behind a link), or a file or link of another user in a folder
// open to everybody, is not the caller's to delete: it is refused as it is.
bool IsRefusedOutput(const std::string& path) {
  std::string target;
  bool exists = false;
  struct stat st {};
  const int err = cte::LookAtWriteTarget(path, target, exists, st);
  return err == EACCES || err == EPERM || err == cte::kStrangersEntry;
}

// An answer of an earlier call must not pass for this call's.
void RemoveStaleOutput(const fs::path& output) {
  std::error_code ec;
  if (!output.empty() && fs::exists(fs::symlink_status(output, ec)) && !fs::is_directory(output, ec))
    fs::remove(output, ec);
}

// Only a regular file: a FIFO or a device put in its place is not waited on,
// and nothing past the bound on a message file is read.
std::string ReadWholeFile(const fs::path& p) {
  std::string bytes;
  if (cte::ReadRegularFile(p.string(), bytes, cte::kDocumentSizeLimit) != 0)
    throw std::runtime_error("cannot read input");
  return bytes;
}

// Writes the whole file or leaves the old one as it was.
bool WriteWholeFile(const fs::path& p, const std::string& bytes) {
  return cte::ReplaceFileContents(p.string(), bytes) == 0;
}

}  // namespace

const char* AnswerTag(Service service) { return kAnswerTags[static_cast<int>(service)]; }

std::string CallService(Service service, std::string_view message, const RequestArgs& args) noexcept {
  try {
    return Call(service, message, args).ResultText();
  } catch (...) {  // memory only
    return Boundary(text::kTransmissionFailure);
  }
}

int32_t CallServiceWithFiles(Service service, std::string_view inputPath, std::string_view outputPath,
                             const RequestArgs& args) noexcept {
  try {
    const std::string input = cte::PathToRead(inputPath);
    const std::string output = cte::Cp1252ToUtf8(outputPath);

    // The message is read before anything is removed: the output may name
    // the input file itself (the same path, a link, another spelling).
    const bool inputExists = IsExistingFile(input);
    std::optional<std::string> message;
    if (inputExists) {
      try {
        message = ListText(ReadWholeFile(input));
      } catch (...) {  // -3, once a stale output is gone
      }
    }
    if (IsSpecialFile(output) || IsRefusedOutput(output)) return -3;
    const bool sameFile = inputExists && SameFile(input, output);
    if (!sameFile) RemoveStaleOutput(output);
    if (!inputExists) return -1;
    if (!message) return -3;

    Outcome outcome = Call(service, *message, args);
    message.reset();  // the request holds it now
    bool isErrorText = false;
    const std::string bytes = FileBytes(std::move(outcome), isErrorText);
    // An error text is not written over the caller's document: the call
    // leaves the caller no less than it had.
    if (isErrorText && sameFile) return -2;
    if (!WriteWholeFile(output, bytes)) return -3;
    return isErrorText ? -2 : 0;
  } catch (...) {
    return -3;
  }
}

}  // namespace gundabel
