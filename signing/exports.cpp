// The registration exports and the check digit: the calling frame that every
// Polvenir export shares.
#include "polvenir.h"

#include "signing/check_digit.h"
#include "signing/exports.h"

using cte::HRESULT;

extern "C" {

HRESULT DllUnregisterServer(void) { return cte::S_OK; }
HRESULT DllRegisterServer(void) { return cte::S_OK; }
HRESULT DllCanUnloadNow(void) { return cte::S_OK; }

HRESULT DllGetClassObject(const void*, const void*, void** ppv) {
  if (ppv) *ppv = nullptr;
  return cte::CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT fncDVCTe(const char* pChave, const char** Retorno) {
  return cte::GuardHResult([&]() -> HRESULT {
    auto dv = polvenir::CheckDigit(cte::ArgText(pChave));
    if (!dv || !Retorno) return cte::E_UNEXPECTED;
    *Retorno = polvenir::KeepText(std::string(1, *dv));
    return cte::S_OK;
  });
}

}  // extern "C"
