/* Compiled as C by a test: the public header must stand on its own in C,
 * pedantic and warning-free, and declare what hosts call. */
#include "gundabel.h"

typedef const char* (*MessageFunction)(const char*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t);
typedef int32_t (*FileFunction)(const char*, const char*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t);

static const MessageFunction message_functions[] = {
    fncCTeRecepcao, fncCTeCancelamento, fncCTeConsulta, fncCTeInutilizacao,
    fncCTeRetRecepcao, fncCTeStatusServico, fncCTeRecepcaoEvento,
};
static const FileFunction file_functions[] = {
    fncCteRecepcaoPath, fncCteCancelamentoPath, fncCteConsultaPath, fncCteInutilizacaoPath,
    fncCteRetRecepcaoPath, fncCteStatusServicoPath, fncCteRecepcaoEventoPath,
};

int gundabel_header_declares_all(void);
int gundabel_header_declares_all(void) {
  GUNDABEL_HRESULT (*registration[])(void) = {DllRegisterServer, DllUnregisterServer, DllCanUnloadNow};
  GUNDABEL_HRESULT (*class_object)(const void*, const void*, void**) = DllGetClassObject;
  return (int)(sizeof message_functions + sizeof file_functions + sizeof registration) + (class_object != 0);
}
