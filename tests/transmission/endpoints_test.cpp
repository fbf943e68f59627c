// The endpoint table: addresses by state group and environment, the order of
// the -5, -3 and -4 checks, and what the slots keep between calls.
#include <gtest/gtest.h>

#include "transmission/endpoints.h"

namespace gundabel {
namespace {

using enum Service;

// Reads the address the last SelectServiceEndpoints call left in the service's slot. The slots are
// shared state, so each read depends on the selection made just before it.
std::string Url(Service s) { return SlotOf(s).ServiceUrl; }

// Tipo 1 picks production hosts and tipo 2 homologation hosts, as the expected addresses show. An
// empty want means the table holds no address for that service in that state group.
TEST(SelectServiceEndpoints, AddressesByStateAndEnvironment) {
  struct Case {
    int32_t uf, tipo;
    Service service;
    const char* want;
  } cases[] = {
      {35, 1, CteConsulta, "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteConsulta.asmx"},
      {35, 2, CteConsulta, "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/CteConsulta.asmx"},
      {35, 2, CteStatusServico, "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/CteStatusServico.asmx"},
      // events of 31, without "Cte": production stays on the production host
      // (cancelling is an event), homologation on the test host
      {31, 1, CteRecepcaoEvento, "https://cte.fazenda.mg.gov.br/cte/services/RecepcaoEvento"},
      {31, 2, CteRecepcaoEvento, "https://hcte.fazenda.mg.gov.br/cte/services/RecepcaoEvento"},
      {31, 1, CteRecepcao, "https://cte.fazenda.mg.gov.br/cte/services/CteRecepcao"},
      // group 0: hosts of 35, other letter case, gaps
      {0, 1, CteRecepcao, "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteRecepcao.asmx"},
      {0, 1, CteInutilizacao, ""},
      {0, 1, CteRecepcaoEvento, ""},
      {0, 2, CteRecepcaoEvento, "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/CteRecepcaoEvento.asmx"},
      {41, 1, CteStatusServico, "https://cte.fazenda.pr.gov.br/cte/CteStatusServico?wsdl"},
      {41, 1, CteConsulta, "https://cte.fazenda.pr.gov.br/cte/CteConsulta"},
      {41, 2, CteRecepcao, "https://homologacao.cte.fazenda.pr.gov.br/cte/CteRecepcao"},
      {43, 1, CteCancelamento, ""},
      {43, 2, CteInutilizacao, "https://cte-homologacao.svrs.rs.gov.br/ws/cteinutilizacao/cteinutilizacao.asmx"},
      {-3, 1, CteRetRecepcao, "https://cte.svrs.rs.gov.br/ws/cteretrecepcao/cteRetRecepcao.asmx"},
      {50, 1, CadConsultaCadastro, "https://producao.cte.ms.gov.br/cteWEB/CadConsultaCadastro.asmx"},
      {50, 2, CteStatusServico, "https://homologacao.cte.ms.gov.br/cteWEB/CteStatusServico.asmx"},
      {51, 1, CteRecepcaoEvento, ""},
      {51, 2, CteRecepcaoEvento, "https://homologacao.sefaz.mt.gov.br/ctews2/services/CteRecepcaoEvento?wsdl"},
      {51, 1, CteConsulta, "https://cte.sefaz.mt.gov.br/ctews/services/CteConsulta"},
  };
  for (const auto& c : cases) {
    // Selects again for every case so one case's addresses cannot carry into the next. ASSERT
    // stops at a refused selection, since reading the slots after it would check addresses left by
    // an earlier case.
    ASSERT_EQ(SelectServiceEndpoints(c.uf, c.tipo, 0), 0) << c.uf;
    EXPECT_EQ(Url(c.service), c.want) << "iUF " << c.uf << " iTipo " << c.tipo << " slot " << int(c.service);
  }
}

// Group 43's addresses are the reference for each environment. Every listed code, the group code
// -3 among them, must then produce the same address in every slot.
TEST(SelectServiceEndpoints, SharedGroupGetsTheAddressesOf43) {
  for (int32_t tipo : {1, 2}) {
    ASSERT_EQ(SelectServiceEndpoints(43, tipo, 0), 0);
    // Taken once per environment, right after selecting 43, before the loop selects the other
    // codes.
    auto of43 = ServiceSlots();
    for (int32_t uf : {-3, 11, 12, 13, 15, 17, 21, 22, 23, 24, 25, 27, 28, 29, 32, 33, 42, 52, 53}) {
      ASSERT_EQ(SelectServiceEndpoints(uf, tipo, 0), 0) << uf;
      for (int i = 0; i < kServiceCount; ++i) EXPECT_EQ(ServiceSlots()[i].ServiceUrl, of43[i].ServiceUrl) << uf;
    }
  }
}

// Going by the cases, tipo 0 or 3 gives -3 even with the flag set, as in {35, 3, 1}. Otherwise a
// nonzero flag gives -5, even for a state that alone gets -4, as in {26, 2, 0x80}. The states -1
// and -2 also give -5.
TEST(SelectServiceEndpoints, RefusalsInTheOrderFlagEnvironmentState) {
  struct Case {
    int32_t uf, tipo;
    uint8_t alternative;
    int32_t want;
  } cases[] = {
      {14, 1, 0, -4}, {16, 1, 0, -4}, {26, 1, 0, -4}, {54, 2, 0, -4}, {-4, 1, 0, -4}, {1, 1, 0, -4},
      {-1, 1, 0, -5}, {-2, 2, 0, -5},
      {35, 0, 0, -3}, {35, 3, 0, -3}, {26, 3, 0, -3},  // environment before state
      {35, 1, 1, -5}, {26, 2, 0x80, -5},               // flag before anything
      {35, 3, 1, -3},                                  // flag with an unknown environment
  };
  // EXPECT rather than ASSERT, so every refusal code is reported even when an early one differs.
  for (const auto& c : cases)
    EXPECT_EQ(SelectServiceEndpoints(c.uf, c.tipo, c.alternative), c.want)
        << "iUF " << c.uf << " iTipo " << c.tipo << " flag " << int(c.alternative);
}

// After a good selection, a refused one (-5) must leave every address as it was. It must still
// rewrite the namespaces and actions: a namespace set by hand comes back as the service's own, and
// the CadConsultaCadastro slot gets an empty namespace and action.
TEST(SelectServiceEndpoints, RefusalKeepsAddressesAndRewritesNamesAndActions) {
  ASSERT_EQ(SelectServiceEndpoints(35, 1, 0), 0);
  auto before = ServiceSlots();
  // Spoiling one namespace by hand shows the refused call writes names. If it did not, "stale"
  // would survive and the check on CteRecepcao would fail.
  ServiceSlots()[0].ServiceNamespace = "stale";
  EXPECT_EQ(SelectServiceEndpoints(35, 1, 1), -5);
  for (int i = 0; i < kServiceCount; ++i) EXPECT_EQ(ServiceSlots()[i].ServiceUrl, before[i].ServiceUrl);
  EXPECT_EQ(SlotOf(CteRecepcao).ServiceNamespace, "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao");
  EXPECT_EQ(SlotOf(CadConsultaCadastro).ServiceNamespace, "");
  EXPECT_EQ(SlotOf(CadConsultaCadastro).ServiceSoapAction, "");

  // A later selection writes every address, the empty ones too.
  ASSERT_EQ(SelectServiceEndpoints(43, 1, 0), 0);
  // The table gives 43 no production address for CteCancelamento, while 35 had one. An empty slot
  // here shows the empty value overwrote the address 35 left.
  EXPECT_EQ(Url(CteCancelamento), "");
}

TEST(SelectServiceEndpoints, NamespacesAndActions) {
  // The return value is not checked. As the test above shows, names and actions are written
  // whether a selection is taken or refused.
  SelectServiceEndpoints(99, 1, 0);
  struct Case {
    Service service;
    const char* action;
  } cases[] = {
      {CteRecepcao, "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao/cteRecepcaoLote"},
      {CteCancelamento, "http://www.portalfiscal.inf.br/cte/wsdl/CteCancelamento/cteCancelamentoCT"},
      {CteConsulta, "http://www.portalfiscal.inf.br/cte/wsdl/CteConsulta/cteConsultaCT"},
      {CteInutilizacao, "http://www.portalfiscal.inf.br/cte/wsdl/CteInutilizacao/cteInutilizacaoCT"},
      {CteRetRecepcao, "http://www.portalfiscal.inf.br/cte/wsdl/CteRetRecepcao/cteRetRecepcao"},
      {CteStatusServico, "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT"},
      {CteRecepcaoEvento, "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento/cteRecepcaoEvento"},
  };
  // Each namespace is its action cut at the last slash. For example, the status action ends in
  // "/cteStatusServicoCT", and its namespace is everything before that slash.
  for (const auto& c : cases) {
    std::string action = c.action;
    EXPECT_EQ(SlotOf(c.service).ServiceSoapAction, action);
    EXPECT_EQ(SlotOf(c.service).ServiceNamespace, action.substr(0, action.rfind('/')));
  }
}

}  // namespace
}  // namespace gundabel
