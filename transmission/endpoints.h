// The service slots: for each of the eight CT-e services, the address, the
// WSDL namespace and the SOAP action that the next request uses, chosen by
// state code and environment from the table built into the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gundabel {

// Slot order is fixed; CadConsultaCadastro has addresses but no export.
enum class Service : int {
  CteRecepcao = 0,
  CteCancelamento = 1,
  CteConsulta = 2,
  CteInutilizacao = 3,
  CteRetRecepcao = 4,
  CteStatusServico = 5,
  CadConsultaCadastro = 6,
  CteRecepcaoEvento = 7,
};
inline constexpr int kServiceCount = 8;

inline constexpr const char* kWsdlNamespaceRoot = "http://www.portalfiscal.inf.br/cte/wsdl";

struct ServiceSlot {
  std::string ServiceUrl;
  std::string ServiceNamespace;
  std::string ServiceSoapAction;
};

// The calling thread's slots: empty at first, written only by
// SelectServiceEndpoints, read by the export that called it right after.
std::array<ServiceSlot, kServiceCount>& ServiceSlots();
inline ServiceSlot& SlotOf(Service s) { return ServiceSlots()[static_cast<int>(s)]; }

// Writes every slot's namespace and action, then, for a known state and
// environment, all eight addresses (empty ones included). Returns 0, or -5
// when bEnderecoAlternativo is set with iTipo 1 or 2 or iUF is -1 or -2, -3
// for an iTipo other than 1 or 2, -4 for an iUF of no state group; checked in
// that order, and no address is written unless the result is 0.
int32_t SelectServiceEndpoints(int32_t iUF, int32_t iTipo, uint8_t bEnderecoAlternativo);

}  // namespace gundabel
