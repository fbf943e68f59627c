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

#ifdef __cplusplus
}
#endif

#endif /* POLVENIR_H */
