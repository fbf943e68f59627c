// The registration exports and the check digit: the calling frame that every
// Polvenir export shares.
#include "polvenir.h"

#include "signing/access_key.h"
#include "signing/check_digit.h"
#include "signing/exports.h"

using cte::HRESULT;

extern "C" {

// The three registration exports do no work and report success; no class object is ever handed
// out.
HRESULT DllUnregisterServer(void) { return cte::S_OK; }
HRESULT DllRegisterServer(void) { return cte::S_OK; }
HRESULT DllCanUnloadNow(void) { return cte::S_OK; }

// The out pointer is cleared only when one is given, and the answer is CLASS_E_CLASSNOTAVAILABLE
// whatever is asked.
HRESULT DllGetClassObject(const void*, const void*, void** ppv) {
  if (ppv) *ppv = nullptr;
  return cte::CLASS_E_CLASSNOTAVAILABLE;
}

// A null key is read through cte::ArgText like any other text. The digit is computed before
// Retorno is checked, and E_UNEXPECTED covers both a key with no digit and a null Retorno. The
// one-character result is converted to Windows-1252 by KeepText and returned from this thread's
// slot.
HRESULT fncDVCTe(const char* pChave, const char** Retorno) {
  return cte::GuardHResult([&]() -> HRESULT {
    auto dv = polvenir::CheckDigit(cte::ArgText(pChave));
    if (!dv || !Retorno) return cte::E_UNEXPECTED;
    *Retorno = polvenir::KeepText(std::string(1, *dv));
    return cte::S_OK;
  });
}

namespace {

// Both key exports: the flag is read from its low byte only; a null field
// reads as the empty text.
HRESULT KeyExport(polvenir::KeyFields fields, int32_t IncluiDV, const char** Retorno) {
  // A null Retorno is answered before the key is composed.
  return cte::GuardHResult([&]() -> HRESULT {
    if (!Retorno) return cte::E_UNEXPECTED;
    // Only the low byte counts. IncluiDV 0x100 gives false, 0x101 gives true, and -1 gives true.
    // Unlike the check digit, the composed key goes to the slot through KeepResult with no
    // Windows-1252 conversion.
    bool includeDV = (static_cast<uint32_t>(IncluiDV) & 0xFFu) != 0;
    *Retorno = cte::KeepResult<polvenir::LibraryTag>(polvenir::ComposeAccessKey(fields, includeDV));
    return cte::S_OK;
  });
}

// Copies each argument into its own string, so KeyFields holds no pointer into the caller's texts.
std::string Field(const char* text) { return std::string(cte::ArgText(text)); }

}  // namespace

// Passes tpEmis as the seventh field, between nCT and cCT.
HRESULT fncGeraChave_v104(const char* cUF, const char* AAMM, const char* CNPJ, const char* mod, const char* serie,
                          const char* nCT, const char* tpEmis, const char* cCT, int32_t IncluiDV,
                          const char** Retorno) {
  return KeyExport({Field(cUF), Field(AAMM), Field(CNPJ), Field(mod), Field(serie), Field(nCT), Field(tpEmis),
                    Field(cCT)},
                   IncluiDV, Retorno);
}

// Without tpEmis, std::nullopt takes its seventh slot, so KeyFields sees the field as absent
// rather than empty.
HRESULT fncGeraChave(const char* cUF, const char* AAMM, const char* CNPJ, const char* mod, const char* serie,
                     const char* nCT, const char* cCT, int32_t IncluiDV, const char** Retorno) {
  return KeyExport({Field(cUF), Field(AAMM), Field(CNPJ), Field(mod), Field(serie), Field(nCT), std::nullopt,
                    Field(cCT)},
                   IncluiDV, Retorno);
}

}  // extern "C"
