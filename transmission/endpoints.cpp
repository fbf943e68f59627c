/*
 * Chooses the web-service addresses for a state code and an environment type. It writes them, with
 * each service's namespace and SOAP action, into a per-thread array of slots that the caller reads
 * after SelectServiceEndpoints returns. A state code is mapped through kStateGroups to a group.
 * Every row of kAddresses with that group gives one service's production or homologation address,
 * which is built into a URL from a host index and a path. Namespaces and actions come from
 * kServiceNames and are rebuilt on every call before any argument is checked. On a negative return
 * the URLs are left unwritten.
 */
#include "transmission/endpoints.h"

#include <algorithm>
#include <iterator>

namespace gundabel {

namespace {

using enum Service;

// The authorities' published CT-e hosts, production (P) and homologation (H).
enum Host { P31, H31, P35, H35, P41, H41, P43, H43, P50, H50, P51, H51, NoHost };
// Names are paired with the Host enumerators by position: for each code, the production host comes
// first and the homologation host second. The trailing number is the group the pair serves, so a
// reordered enum silently points rows at the wrong host.
constexpr const char* kHostNames[] = {
    "cte.fazenda.mg.gov.br",  "hcte.fazenda.mg.gov.br",              // 31
    "nfe.fazenda.sp.gov.br",  "homologacao.nfe.fazenda.sp.gov.br",   // 35
    "cte.fazenda.pr.gov.br",  "homologacao.cte.fazenda.pr.gov.br",   // 41
    "cte.svrs.rs.gov.br",     "cte-homologacao.svrs.rs.gov.br",      // 43
    "producao.cte.ms.gov.br", "homologacao.cte.ms.gov.br",           // 50
    "cte.sefaz.mt.gov.br",    "homologacao.sefaz.mt.gov.br",         // 51
};
// Compilation fails if a host is added to the enum without a name, or the reverse. NoHost must
// stay last because it doubles as the count and is never used as an index.
static_assert(std::size(kHostNames) == NoHost);

struct Address {
  Host host;
  const char* path;
};
// The address of a service a group does not offer. Its NoHost makes UrlOf return an empty string,
// so that service's slot gets an empty URL.
constexpr Address None{NoHost, ""};

// One service of one group. The group matches the group column of kStateGroups, not the caller's
// code, so group 43's rows also serve every code mapped to kSharedGroup.
struct Row {
  int group;
  Service service;
  Address production;    // iTipo 1
  Address homologation;  // iTipo 2
};

// Paths are exact as the authorities publish them: letter case and "?wsdl"
// endings included.
constexpr Row kAddresses[] = {
    // group  service               production                                               homologation
    {31, CteRecepcao,         {P31, "/cte/services/CteRecepcao"},                     {H31, "/cte/services/CteRecepcao"}},
    {31, CteCancelamento,     {P31, "/cte/services/CteCancelamento"},                 {H31, "/cte/services/CteCancelamento"}},
    {31, CteConsulta,         {P31, "/cte/services/CteConsulta"},                     {H31, "/cte/services/CteConsulta"}},
    {31, CteInutilizacao,     {P31, "/cte/services/CteInutilizacao"},                 {H31, "/cte/services/CteInutilizacao"}},
    {31, CteRetRecepcao,      {P31, "/cte/services/CteRetRecepcao"},                  {H31, "/cte/services/CteRetRecepcao"}},
    {31, CteStatusServico,    {P31, "/cte/services/CteStatusServico"},                {H31, "/cte/services/CteStatusServico"}},
    {31, CadConsultaCadastro, None,                                                   None},
    {31, CteRecepcaoEvento,   {P31, "/cte/services/RecepcaoEvento"},                  {H31, "/cte/services/RecepcaoEvento"}},

    {35, CteRecepcao,         {P35, "/cteWEB/services/CteRecepcao.asmx"},             {H35, "/cteWEB/services/CteRecepcao.asmx"}},
    {35, CteCancelamento,     {P35, "/cteWEB/services/cteCancelamento.asmx"},         {H35, "/cteWEB/services/cteCancelamento.asmx"}},
    {35, CteConsulta,         {P35, "/cteWEB/services/cteConsulta.asmx"},             {H35, "/cteWEB/services/CteConsulta.asmx"}},
    {35, CteInutilizacao,     {P35, "/cteWEB/services/cteInutilizacao.asmx"},         {H35, "/cteWEB/services/cteInutilizacao.asmx"}},
    {35, CteRetRecepcao,      {P35, "/cteWEB/services/CteRetRecepcao.asmx"},          {H35, "/cteWEB/services/CteRetRecepcao.asmx"}},
    {35, CteStatusServico,    {P35, "/cteWEB/services/cteStatusServico.asmx"},        {H35, "/cteWEB/services/CteStatusServico.asmx"}},
    {35, CadConsultaCadastro, None,                                                   None},
    {35, CteRecepcaoEvento,   {P35, "/cteWEB/services/CteRecepcaoEvento.asmx"},       {H35, "/cteWEB/services/CteRecepcaoEvento.asmx"}},

    {0,  CteRecepcao,         {P35, "/cteWEB/services/cteRecepcao.asmx"},             {H35, "/cteWEB/services/CteRecepcao.asmx"}},
    {0,  CteCancelamento,     {P35, "/cteWEB/services/CteCancelamento.asmx"},         {H35, "/cteWEB/services/CteCancelamento.asmx"}},
    {0,  CteConsulta,         {P35, "/cteWEB/services/CteConsulta.asmx"},             {H35, "/cteWEB/services/CteConsulta.asmx"}},
    {0,  CteInutilizacao,     None,                                                   None},
    {0,  CteRetRecepcao,      {P35, "/cteWEB/services/CteRetRecepcao.asmx"},          {H35, "/cteWEB/services/CteRetRecepcao.asmx"}},
    {0,  CteStatusServico,    {P35, "/cteWEB/services/CteStatusServico.asmx"},        {H35, "/cteWEB/services/CteStatusServico.asmx"}},
    {0,  CadConsultaCadastro, None,                                                   None},
    {0,  CteRecepcaoEvento,   None,                                                   {H35, "/cteWEB/services/CteRecepcaoEvento.asmx"}},

    {41, CteRecepcao,         {P41, "/cte/CteRecepcao?wsdl"},                         {H41, "/cte/CteRecepcao"}},
    {41, CteCancelamento,     {P41, "/cte/CteCancelamento?wsdl"},                     {H41, "/cte/CteCancelamento"}},
    {41, CteConsulta,         {P41, "/cte/CteConsulta"},                              {H41, "/cte/CteConsulta"}},
    {41, CteInutilizacao,     {P41, "/cte/CteInutilizacao?wsdl"},                     {H41, "/cte/CteInutilizacao"}},
    {41, CteRetRecepcao,      {P41, "/cte/CteRetRecepcao?wsdl"},                      {H41, "/cte/CteRetRecepcao"}},
    {41, CteStatusServico,    {P41, "/cte/CteStatusServico?wsdl"},                    {H41, "/cte/CteStatusServico"}},
    {41, CadConsultaCadastro, None,                                                   None},
    {41, CteRecepcaoEvento,   {P41, "/cte/CteRecepcaoEvento"},                        {H41, "/cte/CteRecepcaoEvento"}},

    {43, CteRecepcao,         {P43, "/ws/cterecepcao/CteRecepcao.asmx"},              {H43, "/ws/cterecepcao/CteRecepcao.asmx"}},
    {43, CteCancelamento,     None,                                                   None},
    {43, CteConsulta,         {P43, "/ws/cteconsulta/CteConsulta.asmx"},              {H43, "/ws/cteconsulta/CteConsulta.asmx"}},
    {43, CteInutilizacao,     {P43, "/ws/cteinutilizacao/cteinutilizacao.asmx"},      {H43, "/ws/cteinutilizacao/cteinutilizacao.asmx"}},
    {43, CteRetRecepcao,      {P43, "/ws/cteretrecepcao/cteRetRecepcao.asmx"},        {H43, "/ws/cteretrecepcao/cteRetRecepcao.asmx"}},
    {43, CteStatusServico,    {P43, "/ws/ctestatusservico/CteStatusServico.asmx"},    {H43, "/ws/ctestatusservico/CteStatusServico.asmx"}},
    {43, CadConsultaCadastro, None,                                                   None},
    {43, CteRecepcaoEvento,   {P43, "/ws/cterecepcaoevento/cterecepcaoevento.asmx"},  {H43, "/ws/cterecepcaoevento/cterecepcaoevento.asmx"}},

    {50, CteRecepcao,         {P50, "/cteWEB/CteRecepcao.asmx"},                      {H50, "/cteWEB/CteRecepcao.asmx"}},
    {50, CteCancelamento,     {P50, "/cteWEB/CteCancelamento.asmx"},                  {H50, "/cteWEB/CteCancelamento.asmx"}},
    {50, CteConsulta,         {P50, "/cteWEB/CteConsulta.asmx"},                      {H50, "/cteWEB/CteConsulta.asmx"}},
    {50, CteInutilizacao,     {P50, "/cteWEB/CteInutilizacao.asmx"},                  {H50, "/cteWEB/CteInutilizacao.asmx"}},
    {50, CteRetRecepcao,      {P50, "/cteWEB/CteRetRecepcao.asmx"},                   {H50, "/cteWEB/CteRetRecepcao.asmx"}},
    {50, CteStatusServico,    {P50, "/cteWEB/CteStatusServico.asmx"},                 {H50, "/cteWEB/CteStatusServico.asmx"}},
    {50, CadConsultaCadastro, {P50, "/cteWEB/CadConsultaCadastro.asmx"},              {H50, "/cteWEB/CadConsultaCadastro.asmx"}},
    {50, CteRecepcaoEvento,   {P50, "/cteWEB/CteRecepcaoEvento.asmx"},                {H50, "/cteWEB/CteRecepcaoEvento.asmx"}},

    {51, CteRecepcao,         {P51, "/ctews/services/CteRecepcao"},                   {H51, "/ctews/services/CteRecepcao"}},
    {51, CteCancelamento,     {P51, "/ctews/services/CteCancelamento"},               {H51, "/ctews/services/CteCancelamento"}},
    {51, CteConsulta,         {P51, "/ctews/services/CteConsulta"},                   {H51, "/ctews/services/CteConsulta"}},
    {51, CteInutilizacao,     {P51, "/ctews/services/CteInutilizacao"},               {H51, "/ctews/services/CteInutilizacao"}},
    {51, CteRetRecepcao,      {P51, "/ctews/services/CteRetRecepcao"},                {H51, "/ctews/services/CteRetRecepcao"}},
    {51, CteStatusServico,    {P51, "/ctews/services/CteStatusServico"},              {H51, "/ctews/services/CteStatusServico"}},
    {51, CadConsultaCadastro, None,                                                   None},
    {51, CteRecepcaoEvento,   None,                                                   {H51, "/ctews2/services/CteRecepcaoEvento?wsdl"}},
};

// State codes and the group whose addresses they get. The shared group
// (the states served by the authority of 43, and -3) uses group 43's rows.
constexpr int kSharedGroup = 43;
// One code the caller may pass and the group of kAddresses rows it reads.
struct StateGroup {
  int32_t code;
  int group;
};
constexpr StateGroup kStateGroups[] = {
    {31, 31}, {35, 35}, {0, 0}, {41, 41}, {43, 43}, {50, 50}, {51, 51},
    {-3, kSharedGroup}, {11, kSharedGroup}, {12, kSharedGroup}, {13, kSharedGroup}, {15, kSharedGroup},
    {17, kSharedGroup}, {21, kSharedGroup}, {22, kSharedGroup}, {23, kSharedGroup}, {24, kSharedGroup},
    {25, kSharedGroup}, {27, kSharedGroup}, {28, kSharedGroup}, {29, kSharedGroup}, {32, kSharedGroup},
    {33, kSharedGroup}, {42, kSharedGroup}, {52, kSharedGroup}, {53, kSharedGroup},
};
// Codes the table knows but has no addresses for.
constexpr int32_t kCodesWithoutAddresses[] = {-1, -2};

// A service's name and its SOAP operation, used to build the namespace and action strings.
struct ServiceNames {
  const char* name;
  const char* operation;  // of the SOAP action; null: no namespace, no action
};
// Position i indexes both this array and the slots, and rows index slots by their Service value.
// The order here therefore has to follow the Service enum's order.
constexpr ServiceNames kServiceNames[kServiceCount] = {
    {"CteRecepcao", "cteRecepcaoLote"},     {"CteCancelamento", "cteCancelamentoCT"},
    {"CteConsulta", "cteConsultaCT"},       {"CteInutilizacao", "cteInutilizacaoCT"},
    {"CteRetRecepcao", "cteRetRecepcao"},   {"CteStatusServico", "cteStatusServicoCT"},
    {"CadConsultaCadastro", nullptr},       {"CteRecepcaoEvento", "cteRecepcaoEvento"},
};

std::string UrlOf(const Address& a) {
  if (a.host == NoHost) return "";
  return std::string("https://") + kHostNames[a.host] + a.path;
}

}  // namespace

// Each thread has its own slots, so a selection made on one thread is seen only by reads on that
// same thread.
std::array<ServiceSlot, kServiceCount>& ServiceSlots() {
  thread_local std::array<ServiceSlot, kServiceCount> slots;
  return slots;
}

// The checks run in a fixed order. Setting bEnderecoAlternativo with iTipo 1 or 2 gives -5. Any
// other iTipo gives -3 whatever the flag. Codes -1 and -2 give -5, and a code missing from
// kStateGroups gives -4. Otherwise it returns 0.
int32_t SelectServiceEndpoints(int32_t iUF, int32_t iTipo, uint8_t bEnderecoAlternativo) {
  auto& slots = ServiceSlots();
  for (int i = 0; i < kServiceCount; ++i) {
    const ServiceNames& s = kServiceNames[i];
    // The namespace is kWsdlNamespaceRoot, "/", then the service name, and the action appends "/"
    // and the operation. A null operation, as for CadConsultaCadastro, leaves both empty.
    slots[i].ServiceNamespace = s.operation ? std::string(kWsdlNamespaceRoot) + "/" + s.name : "";
    slots[i].ServiceSoapAction = s.operation ? slots[i].ServiceNamespace + "/" + s.operation : "";
  }

  const bool knownTipo = iTipo == 1 || iTipo == 2;
  // Only a known iTipo reaches -5 here, which is why an unknown iTipo with the flag set still
  // gives -3 below.
  if (bEnderecoAlternativo != 0 && knownTipo) return -5;  // no alternative addresses exist
  if (!knownTipo) return -3;
  // Codes -1 and -2 are listed nowhere in kStateGroups, so without this check they would give -4
  // instead of -5.
  if (std::ranges::find(kCodesWithoutAddresses, iUF) != std::end(kCodesWithoutAddresses)) return -5;
  auto state = std::ranges::find(kStateGroups, iUF, &StateGroup::code);
  if (state == std::end(kStateGroups)) return -4;

  // Each group in the table has one row for each of the eight services. A success therefore
  // overwrites every slot's URL, and a None address writes an empty one.
  for (const Row& row : kAddresses) {
    if (row.group != state->group) continue;
    slots[static_cast<int>(row.service)].ServiceUrl = UrlOf(iTipo == 1 ? row.production : row.homologation);
  }
  return 0;
}

}  // namespace gundabel
