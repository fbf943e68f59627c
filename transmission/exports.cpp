// The exports of libgundabel.so: four registration functions and, for each of
// seven services, a message function and a file function. Each is a thin shim
// over the service call.
#include "gundabel.h"

#include "platform/boundary.h"
#include "transmission/services.h"

namespace gundabel {

namespace {

// Left incomplete in this unnamed namespace; it is used only as the type argument of
// cte::KeepResult below.
struct LibraryTag;

// Only the low byte of a flag's argument slot counts.
bool Flag(int32_t slot) { return (static_cast<uint32_t>(slot) & 0xFFu) != 0; }

// Packs one export's trailing arguments into RequestArgs. Each flag keeps only its low byte, so a
// host passing 256 sets nothing, while 1 or 0x101 sets it. The version text goes through
// cte::ArgText like every other pointer argument.
RequestArgs Args(int32_t uf, int32_t tipo, const char* dataVersion, int32_t alternativeFlag,
                 int32_t wholeExchangeFlag) {
  return {uf, tipo, cte::ArgText(dataVersion), Flag(alternativeFlag), Flag(wholeExchangeFlag)};
}

// A message export: runs the service and keeps its Windows-1252 result in
// this thread's slot until the thread's next call.
const char* MessageExport(Service service, const char* xml, int32_t uf, int32_t tipo, const char* dataVersion,
                          int32_t alternativeFlag, int32_t wholeExchangeFlag) noexcept {
  try {
    // CallService is noexcept and turns every failure into a coded result text, so a failed
    // transmission still comes back as text. Only the steps around it, such as keeping the result,
    // can throw.
    return cte::KeepResult<LibraryTag>(
        CallService(service, cte::ArgText(xml), Args(uf, tipo, dataVersion, alternativeFlag, wholeExchangeFlag)));
  } catch (...) {  // only a result that cannot be kept (memory) gets here
    // A literal has static storage, so this pointer needs no slot and stays valid for good. The
    // caller sees an empty text, which differs from every coded error.
    return "";
  }
}

// A file export.
int32_t FileExport(Service service, const char* inputPath, const char* outputPath, int32_t uf, int32_t tipo,
                   const char* dataVersion, int32_t alternativeFlag, int32_t wholeExchangeFlag) noexcept {
  // There is no try here: CallServiceWithFiles is noexcept and answers -3 for anything it catches,
  // so its code 0, -1, -2 or -3 is returned unchanged.
  return CallServiceWithFiles(service, cte::ArgText(inputPath), cte::ArgText(outputPath),
                              Args(uf, tipo, dataVersion, alternativeFlag, wholeExchangeFlag));
}

}  // namespace
}  // namespace gundabel

using gundabel::FileExport;
using gundabel::MessageExport;
using enum gundabel::Service;

extern "C" {

// The registration entry points have nothing to register and report 0, which is success in HRESULT
// terms.
GUNDABEL_HRESULT DllUnregisterServer(void) { return 0; }
GUNDABEL_HRESULT DllRegisterServer(void) { return 0; }
// Returning 0 (S_OK) tells a COM host the library may be unloaded at any time.
GUNDABEL_HRESULT DllCanUnloadNow(void) { return 0; }

// Offers no class. The out pointer is cleared when one is given, so a host never reads a stale
// value, and CLASS_E_CLASSNOTAVAILABLE is returned for any class and interface asked for.
GUNDABEL_HRESULT DllGetClassObject(const void*, const void*, void** ppv) {
  if (ppv) *ppv = nullptr;
  return cte::CLASS_E_CLASSNOTAVAILABLE;
}

// clang-format off
const char* fncCTeRecepcao(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteRecepcao, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
// Like fncCTeRecepcao above, each message export ignores its unnamed fourth argument and passes
// the rest through in order. Only the Service value differs, and it selects both the endpoint slot
// and the answer tag looked for.
const char* fncCTeCancelamento(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteCancelamento, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
const char* fncCTeConsulta(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteConsulta, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
const char* fncCTeInutilizacao(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteInutilizacao, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
const char* fncCTeRetRecepcao(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteRetRecepcao, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
const char* fncCTeStatusServico(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteStatusServico, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
const char* fncCTeRecepcaoEvento(const char* pXML, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return MessageExport(CteRecepcaoEvento, pXML, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }

// The file exports mirror the message exports with two paths in front, so the ignored argument is
// the fifth. The input path is read as cte::PathToRead takes it and the output path as
// Windows-1252. No export, message or file, exists for CadConsultaCadastro.
int32_t fncCteRecepcaoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteRecepcao, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
int32_t fncCteCancelamentoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteCancelamento, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
int32_t fncCteConsultaPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteConsulta, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
int32_t fncCteInutilizacaoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteInutilizacao, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
int32_t fncCteRetRecepcaoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteRetRecepcao, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
int32_t fncCteStatusServicoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteStatusServico, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
int32_t fncCteRecepcaoEventoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF, int32_t iTipo, int32_t, const char* pVersaoDados, int32_t bEnderecoAlternativo, int32_t bRetornoCompleto) { return FileExport(CteRecepcaoEvento, pArquivoEntrada, pArquivoSaida, iUF, iTipo, pVersaoDados, bEnderecoAlternativo, bRetornoCompleto); }
// clang-format on

}  // extern "C"
