// The export fncImprimeDacte: Windows-1252 texts in and out around the DACTE
// print core (print_dacte.h).
#include "dacte/print_dacte.h"
#include "polvenir.h"
#include "signing/exports.h"

using cte::HRESULT;

extern "C" HRESULT fncImprimeDacte(const char* pArquivoXML, const char* pFoto, const char* Nome, const char* End,
                                   const char* Bairro, const char* Mun, const char* UF, const char* Telefone,
                                   const char* CEP, int32_t Paisagem, const char** Retorno) {
  return cte::GuardHResult([&]() -> HRESULT {
    if (!Retorno) return cte::E_UNEXPECTED;
    // Paths to read: a Linux host may pass them in UTF-8.
    dacte::HostHeader header{cte::PathToRead(cte::ArgText(pFoto)), cte::Cp1252ToUtf8(Nome),
                             cte::Cp1252ToUtf8(End),      cte::Cp1252ToUtf8(Bairro),
                             cte::Cp1252ToUtf8(Mun),      cte::Cp1252ToUtf8(UF),
                             cte::Cp1252ToUtf8(Telefone), cte::Cp1252ToUtf8(CEP)};
    std::string result = dacte::ImprimeDacte(cte::PathToRead(cte::ArgText(pArquivoXML)), header, Paisagem != 0);
    *Retorno = polvenir::KeepText(result);
    return cte::S_OK;
  });
}
