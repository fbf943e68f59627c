/*
 * Sets the DACTE parameters of the normal CT-e's cargo, quantities, containers, previous documents
 * and insurance. Blocks that read a list item carry a WHEN with Has on that list. kQuantity is
 * instead indexed by i under a COUNT. FirstPreviousDocument and HasPreviousDocument work as a
 * pair: the helper takes a first item at two levels, and the test checks both levels first.
 */
#include "dacte/params_norm.h"

#include "dacte/param_rows.h"

namespace dacte {

namespace {

using cte_v102::TXMLInfCte;

auto Norm(const TXMLInfCte& c) { return c.Get_InfCTeNorm(); }
// The first identified document of the first previous issuer. The helper makes no check of its
// own, and each block using it tests HasPreviousDocument first.
auto FirstPreviousDocument(const TXMLInfCte& c) { return Norm(c).Get_DocAnt().Get_EmiDocAnt(0).Get_IdDocAnt().Get_Item(0); }

// VMerc is set again from the first insurance record, when there is one.
constexpr Setting kCargo[] = {
  VALUE("VMerc",   Norm(c).Get_InfCarga(), Get_VMerc()),
  VALUE("ProPred", Norm(c).Get_InfCarga(), Get_ProPred()),
  VALUE("XOutCat", Norm(c).Get_InfCarga(), Get_XOutCat()),
};

// Quantities, the index appended: CUnid0 ... CUnid5.
constexpr Setting kQuantity[] = {
  VALUE("CUnid",  Norm(c).Get_InfCarga().Get_InfQ().Get_Item(i), Get_CUnid()),
  VALUE("TpMed",  Norm(c).Get_InfCarga().Get_InfQ().Get_Item(i), Get_TpMed()),
  VALUE("QCarga", Norm(c).Get_InfCarga().Get_InfQ().Get_Item(i), Get_QCarga()),
};

constexpr Setting kContainer[] = {
  VALUE("NCont", Norm(c).Get_ContQt().Get_Item(0), Get_NCont()),
  VALUE("dPrev", Norm(c).Get_ContQt().Get_Item(0), Get_DPrev()),
};

// The first seal of the first container, so kStep tests both ContQt and its LacContQt list.
constexpr Setting kContainerSeal[] = {
  VALUE("NLacre", Norm(c).Get_ContQt().Get_Item(0).Get_LacContQt().Get_Item(0), Get_NLacre()),
};

// CNPJ and CPF side by side, whichever the document holds.
constexpr Setting kPreviousIssuer[] = {
  VALUE("CNPJ",  Norm(c).Get_DocAnt().Get_EmiDocAnt(0), Get_CNPJ()),
  VALUE("CPF",   Norm(c).Get_DocAnt().Get_EmiDocAnt(0), Get_CPF()),
  VALUE("IE",    Norm(c).Get_DocAnt().Get_EmiDocAnt(0), Get_IE()),
  VALUE("UF",    Norm(c).Get_DocAnt().Get_EmiDocAnt(0), Get_UF()),
  VALUE("XNome", Norm(c).Get_DocAnt().Get_EmiDocAnt(0), Get_XNome()),
};

// The first paper document. Every name has the _DocAnt suffix.
constexpr Setting kPreviousPaper[] = {
  VALUE("TpDoc_DocAnt",  FirstPreviousDocument(c).Get_IdDocAntPap().Get_Item(0), Get_TpDoc()),
  VALUE("Serie_DocAnt",  FirstPreviousDocument(c).Get_IdDocAntPap().Get_Item(0), Get_Serie()),
  VALUE("Subser_DocAnt", FirstPreviousDocument(c).Get_IdDocAntPap().Get_Item(0), Get_Subser()),
  VALUE("NDoc_DocAnt",   FirstPreviousDocument(c).Get_IdDocAntPap().Get_Item(0), Get_NDoc()),
  VALUE("DEmi_DocAnt",   FirstPreviousDocument(c).Get_IdDocAntPap().Get_Item(0), Get_DEmi()),
};

constexpr Setting kPreviousElectronic[] = {
  VALUE("Chave_DocAnt", FirstPreviousDocument(c).Get_IdDocAntEle().Get_Item(0), Get_Chave()),
};

// The first insurance record. Its VMerc follows kCargo's in kStep.
constexpr Setting kInsurance[] = {
  VALUE("RespSeg", Norm(c).Get_Seg().Get_Item(0), Get_RespSeg()),
  VALUE("XSeg",    Norm(c).Get_Seg().Get_Item(0), Get_XSeg()),
  VALUE("NApol",   Norm(c).Get_Seg().Get_Item(0), Get_NApol()),
  VALUE("NAver",   Norm(c).Get_Seg().Get_Item(0), Get_NAver()),
  VALUE("VMerc",   Norm(c).Get_Seg().Get_Item(0), Get_VMerc()),
};

bool HasPreviousDocument(const TXMLInfCte& c) {
  // && reads EmiDocAnt(0) only after Has reports the DocAnt group.
  return Has(Norm(c).Get_DocAnt()) && Has(Norm(c).Get_DocAnt().Get_EmiDocAnt(0).Get_IdDocAnt());
}

// kQuantity has no condition (nullptr). The COUNT of the infQ list and 6 go with the index i of
// its rows, and 6 matches CUnid0 ... CUnid5.
constexpr Block kStep[] = {
  {kCargo},
  {kQuantity,           nullptr, COUNT(Norm(c).Get_InfCarga().Get_InfQ()), 6},
  {kContainer,          WHEN(Has(Norm(c).Get_ContQt()))},
  {kContainerSeal,      WHEN(Has(Norm(c).Get_ContQt()) && Has(Norm(c).Get_ContQt().Get_Item(0).Get_LacContQt()))},
  {kPreviousIssuer,     WHEN(Has(Norm(c).Get_DocAnt()))},
  {kPreviousPaper,      WHEN(HasPreviousDocument(c) && Has(FirstPreviousDocument(c).Get_IdDocAntPap()))},
  {kPreviousElectronic, WHEN(HasPreviousDocument(c) && Has(FirstPreviousDocument(c).Get_IdDocAntEle()))},
  {kInsurance,          WHEN(Has(Norm(c).Get_Seg()))},
};

}  // namespace

// Returns kStep, the namespace-scope table above.
Step NormStep() { return kStep; }

}  // namespace dacte
