/*
 * Polvenir: the CT-e signing library. Access keys and their check digit,
 * enveloped XML signature of a document, DACTE printing.
 *
 * Every function below returns an HRESULT: 0 (S_OK) when it ran to its end,
 * 0x8000FFFF (E_UNEXPECTED) when a failure escaped it; then Retorno is not
 * written unless the function says otherwise. Texts are zero-terminated
 * Windows-1252. A text handed back in *Retorno belongs to the library and
 * stays valid until the same thread calls into the library again: copy it
 * before the next call, never free it. A null text argument reads as "".
 *
 * Every text at this boundary is Windows-1252, paths included: a host on
 * Linux that holds its paths as UTF-8 converts them first. A path the
 * library reads that is given as UTF-8 is still used when its Windows-1252
 * reading names no file and only the bytes as given do.
 */
#ifndef POLVENIR_H
#define POLVENIR_H

#include <stdint.h>

#if defined(__GNUC__)
#define POLVENIR_API __attribute__((visibility("default")))
#else
#define POLVENIR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t POLVENIR_HRESULT;

/* Registration functions of an in-process server with no class behind them. */
POLVENIR_API POLVENIR_HRESULT DllUnregisterServer(void);
POLVENIR_API POLVENIR_HRESULT DllRegisterServer(void);
POLVENIR_API POLVENIR_HRESULT DllCanUnloadNow(void);
/* Clears *ppv (when not null) and answers CLASS_E_CLASSNOTAVAILABLE. */
POLVENIR_API POLVENIR_HRESULT DllGetClassObject(const void* rclsid, const void* riid, void** ppv);

/* Modulo-11 check digit of the digit text pChave ("0".."9"). A non-digit
 * anywhere gives E_UNEXPECTED and leaves *Retorno as it was. */
POLVENIR_API POLVENIR_HRESULT fncDVCTe(const char* pChave, const char** Retorno);

/* Access key of the current layout: the eight fields joined in order, plus
 * the check digit when IncluiDV (low byte) is not 0; or an error text that
 * begins with a negative code. S_OK for every such outcome. */
POLVENIR_API POLVENIR_HRESULT fncGeraChave_v104(const char* cUF, const char* AAMM, const char* CNPJ,
                                                const char* mod, const char* serie, const char* nCT,
                                                const char* tpEmis, const char* cCT, int32_t IncluiDV,
                                                const char** Retorno);

/* Access key of the older layout (no issue form); as fncGeraChave_v104. */
POLVENIR_API POLVENIR_HRESULT fncGeraChave(const char* cUF, const char* AAMM, const char* CNPJ,
                                           const char* mod, const char* serie, const char* nCT,
                                           const char* cCT, int32_t IncluiDV, const char** Retorno);

/* Signs the XML file at pArquivo in place. *Retorno: 0 signed, -1 cancelled
 * or failed (the file then keeps its bytes; the reason is shown in the
 * library's error box). The caller's own file with one link is replaced
 * whole; any other is written over in place, with a copy of its original
 * beside it until the write is done, and a write broken off is settled by
 * the next call that reads or writes the file (see the README). */
POLVENIR_API POLVENIR_HRESULT fncAssinarXML_(const char* pArquivo, int32_t* Retorno);

/* Prints the DACTE of the CT-e file pArquivoXML (layout before 2.00): the
 * report project "DACTE_Retrato.rav" (Paisagem 0) or "DACTE_Paisagem.rav"
 * (any other value) in the host program's folder receives the document's
 * values, the logo path pFoto and the seven header texts, and report
 * "Report1" runs in its own modal windows (printer, preview or PDF file) on
 * the calling thread, which must be the host's GUI thread. The call returns
 * when the person is done. *Retorno receives "" when the report ran, else a
 * text beginning with "-2" (no file at the path) or "-1" (a failure while
 * loading, filling or running the report, no display or another thread
 * included); the text belongs to the library (see above). Every such
 * outcome is S_OK; a null Retorno gives E_UNEXPECTED and prints nothing. */
POLVENIR_API POLVENIR_HRESULT fncImprimeDacte(const char* pArquivoXML, const char* pFoto, const char* Nome,
                                              const char* End, const char* Bairro, const char* Mun,
                                              const char* UF, const char* Telefone, const char* CEP,
                                              int32_t Paisagem, const char** Retorno);

#ifdef __cplusplus
}  /* extern "C" */

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace polvenir {

/* An ordered list of 8-bit text lines: what the host hands fncAssinarXML.
 * Defined here, inline, so host and library share one definition (the host
 * must use the same C++ runtime as the library). Reading splits lines at
 * CR LF, LF or CR; writing ends every line with CR LF. */
class TStrings {
 public:
  std::vector<std::string> Lines;

  void Clear() { Lines.clear(); }
  void Add(const std::string& line) { Lines.push_back(line); }
  int Count() const { return static_cast<int>(Lines.size()); }

  /* Every line followed by CR LF. */
  std::string Text() const {
    std::string t;
    for (const auto& l : Lines) t += l + "\r\n";
    return t;
  }
  /* Replaces the lines by those of t; a final line break adds no empty line. */
  void SetText(const std::string& t) {
    Lines.clear();
    std::string line;
    for (size_t i = 0; i < t.size(); ++i) {
      char c = t[i];
      if (c == '\r' || c == '\n') {
        Lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      } else {
        line += c;
      }
    }
    if (!line.empty()) Lines.push_back(line);
  }
  /* False when the file cannot be read or written, or holds more than
   * 64 MiB: far more than any document, and the library's own bound. */
  bool LoadFromFile(const std::string& path) {
    const size_t limit = size_t{64} << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string all;
    std::vector<char> chunk(65536);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      all.append(chunk.data(), static_cast<size_t>(in.gcount()));
      if (all.size() > limit) return false;
    }
    if (in.bad()) return false;
    SetText(all);
    return true;
  }
  bool SaveToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Text();
    return static_cast<bool>(out.flush());
  }
};

}  // namespace polvenir

/* Signs the document held in *XML (the bytes of its UTF-8 file, line by
 * line). Signed: *XML holds the signed document and *Retorno its text, every
 * line followed by CR LF. Cancelled: *XML holds the one line
 * "-2  Usuário cancelou a operação de assinatura" (Windows-1252) and
 * *Retorno that line
 * and CR LF. Failed: *XML unchanged, *Retorno "-1  Erro durante assinatura da
 * CTe". The caller owns both objects; the library only fills them.
 * Unmangled (C linkage), so a host finds it as "fncAssinarXML"; its
 * arguments are C++ objects all the same. */
extern "C" POLVENIR_API POLVENIR_HRESULT fncAssinarXML(polvenir::TStrings* XML, std::string* Retorno);
#endif /* __cplusplus */

#endif /* POLVENIR_H */
