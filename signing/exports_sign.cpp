// The signing exports: a document held in the host's string list, or a file
// signed in place. Each drives one hidden signing form and frees it.
#include "polvenir.h"

#include <memory>

#include "platform/boundary.h"
#include "signing/signing_form.h"

using cte::HRESULT;

extern "C" HRESULT fncAssinarXML(polvenir::TStrings* XML, std::string* Retorno) {
  return cte::GuardHResult([&]() -> HRESULT {
    if (!Retorno) return cte::E_UNEXPECTED;
    Retorno->clear();
    if (!XML) return cte::E_UNEXPECTED;
    auto form = std::make_unique<polvenir::TfrmMain>();
    form->SignStrings(*XML, *Retorno);
    return cte::S_OK;
  });
}

extern "C" HRESULT fncAssinarXML_(const char* pArquivo, int32_t* Retorno) {
  return cte::GuardHResult([&]() -> HRESULT {
    if (!Retorno) return cte::E_UNEXPECTED;
    auto form = std::make_unique<polvenir::TfrmMain>();
    *Retorno = form->SignFile(cte::PathToRead(cte::ArgText(pArquivo)));
    return cte::S_OK;
  });
}
