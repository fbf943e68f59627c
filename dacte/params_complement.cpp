/*
 * Builds the parameter table for the complement, annulment and substitution groups of a CT-e. Each
 * Setting pairs a parameter name with a path into the TXMLInfCte c and the getter read at the end
 * of that path. kStep lists the tables in the order they are set. Comp and ICMSComp shorten the
 * paths into the complement group. Only the component table reads a list item, so it alone carries
 * a WHEN. The tax table lists six CST groups under shared names, and only the one the document
 * holds gives values.
 */
#include "dacte/params_complement.h"

#include "dacte/param_rows.h"

namespace dacte {

namespace {

using cte_v102::TXMLInfCte;

// Each row of the first three tables starts from Comp, either directly or through ICMSComp.
auto Comp(const TXMLInfCte& c) { return c.Get_InfCteComp(); }
// The path into the ICMS part of the complement's tax group, used by every row of kComplementTaxes
// except InfAdFisco. InfAdFisco reads the tax group itself through Comp.
auto ICMSComp(const TXMLInfCte& c) { return Comp(c).Get_ImpComp().Get_ICMSComp(); }

// VTPrest replaces the service total of the values step.
constexpr Setting kComplement[] = {
  VALUE("Chave",   Comp(c),                  Get_Chave()),
  VALUE("VTPrest", Comp(c).Get_VPresComp(),  Get_VTPrest()),
};

// The first complemented component only; its XNome is the last of the print.
constexpr Setting kComplementComponent[] = {
  VALUE("XNome", Comp(c).Get_VPresComp().Get_CompComp().Get_Item(0), Get_XNome()),
  VALUE("VComp", Comp(c).Get_VPresComp().Get_CompComp().Get_Item(0), Get_VComp()),
};

// The six groups share their names; the group the document holds is the one
// that is set. VRec and InfAdFisco replace those of the values step.
constexpr Setting kComplementTaxes[] = {
  VALUE("CST",        ICMSComp(c).Get_CST00Comp(), Get_CST()),
  VALUE("VBC",        ICMSComp(c).Get_CST00Comp(), Get_VBC()),
  VALUE("PICMS",      ICMSComp(c).Get_CST00Comp(), Get_PICMS()),
  VALUE("VICMS",      ICMSComp(c).Get_CST00Comp(), Get_VICMS()),
  VALUE("CST",        ICMSComp(c).Get_CST20Comp(), Get_CST()),
  VALUE("PRedBC",     ICMSComp(c).Get_CST20Comp(), Get_PRedBC()),
  VALUE("VBC",        ICMSComp(c).Get_CST20Comp(), Get_VBC()),
  VALUE("PICMS",      ICMSComp(c).Get_CST20Comp(), Get_PICMS()),
  VALUE("VICMS",      ICMSComp(c).Get_CST20Comp(), Get_VICMS()),
  VALUE("CST",        ICMSComp(c).Get_CST45Comp(), Get_CST()),
  VALUE("CST",        ICMSComp(c).Get_CST80Comp(), Get_CST()),
  VALUE("VBC",        ICMSComp(c).Get_CST80Comp(), Get_VBC()),
  VALUE("PICMS",      ICMSComp(c).Get_CST80Comp(), Get_PICMS()),
  VALUE("VICMS",      ICMSComp(c).Get_CST80Comp(), Get_VICMS()),
  VALUE("VRec",       ICMSComp(c).Get_CST80Comp(), Get_VRec()),
  VALUE("CST",        ICMSComp(c).Get_CST81Comp(), Get_CST()),
  VALUE("PRedBC",     ICMSComp(c).Get_CST81Comp(), Get_PRedBC()),
  VALUE("VBC",        ICMSComp(c).Get_CST81Comp(), Get_VBC()),
  VALUE("PICMS",      ICMSComp(c).Get_CST81Comp(), Get_PICMS()),
  VALUE("VICMS",      ICMSComp(c).Get_CST81Comp(), Get_VICMS()),
  VALUE("CST",        ICMSComp(c).Get_CST90Comp(), Get_CST()),
  VALUE("PRedBC",     ICMSComp(c).Get_CST90Comp(), Get_PRedBC()),
  VALUE("VBC",        ICMSComp(c).Get_CST90Comp(), Get_VBC()),
  VALUE("PICMS",      ICMSComp(c).Get_CST90Comp(), Get_PICMS()),
  VALUE("VICMS",      ICMSComp(c).Get_CST90Comp(), Get_VICMS()),
  VALUE("VCred",      ICMSComp(c).Get_CST90Comp(), Get_VCred()),
  VALUE("InfAdFisco", Comp(c).Get_ImpComp(),       Get_InfAdFisco()),
};

// The annulled CT-e's key is read from chCte, the substitute's from chCTe:
// the two blocks spell it differently.
constexpr Setting kAnnulment[] = {
  VALUE("ChCte", c.Get_InfCteAnuEnt(), Get_ChCte()),
  VALUE("DEmi",  c.Get_InfCteAnuEnt(), Get_DEmi()),
};

// kSubstitution follows kAnnulment in kStep, so a document with both groups has ChCte set last
// from the substitute. RefCte_RefNF and RefNFe_RefNF carry the _RefNF suffix but read InfAdCteSub
// itself. Only the rows from CNPJ_RefNF down read its RefNF group.
constexpr Setting kSubstitution[] = {
  VALUE("ChCte",          c.Get_InfAdCteSub(),             Get_ChCTe()),
  VALUE("RefCte_RefNF",   c.Get_InfAdCteSub(),             Get_RefCte()),
  VALUE("RefNFe_RefNF",   c.Get_InfAdCteSub(),             Get_RefNFe()),
  VALUE("CNPJ_RefNF",     c.Get_InfAdCteSub().Get_RefNF(), Get_CNPJ()),
  VALUE("Mod_RefNF",      c.Get_InfAdCteSub().Get_RefNF(), Get_Mod()),
  VALUE("Serie_RefNF",    c.Get_InfAdCteSub().Get_RefNF(), Get_Serie()),
  VALUE("Subserie_RefNF", c.Get_InfAdCteSub().Get_RefNF(), Get_Subserie()),
  VALUE("Nro_RefNF",      c.Get_InfAdCteSub().Get_RefNF(), Get_Nro()),
  VALUE("Valor_RefNF",    c.Get_InfAdCteSub().Get_RefNF(), Get_Valor()),
  VALUE("DEmi_RefNF",     c.Get_InfAdCteSub().Get_RefNF(), Get_DEmi()),
};

// Only kComplementComponent has a WHEN. It reads item 0 of the CompComp list, so Has on that list
// decides whether it is set. The other four tables read no list item and carry no condition.
constexpr Block kStep[] = {
  {kComplement},
  {kComplementComponent, WHEN(Has(Comp(c).Get_VPresComp().Get_CompComp()))},
  {kComplementTaxes},
  {kAnnulment},
  {kSubstitution},
};

}  // namespace

// Returns kStep, the namespace-scope table above, which lasts for the whole run of the program.
Step ComplementStep() { return kStep; }

}  // namespace dacte
