// Every class and list class of the CT-e 3.00 binding, declared before any is
// defined so that each group header can name the classes of the others. The
// lines follow the document from the root down; the list classes come last.
#pragma once

#include "common/xml/node.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

// The root and identification groups.
DECLARE(TCTe) DECLARE(InfCte) DECLARE(Ide) DECLARE(Toma3) DECLARE(Toma4) DECLARE(TEndereco)
// The complement group.
DECLARE(Compl) DECLARE(Fluxo) DECLARE(Pass) DECLARE(Entrega)
DECLARE(SemData) DECLARE(ComData) DECLARE(NoPeriodo) DECLARE(SemHora) DECLARE(ComHora) DECLARE(NoInter)
DECLARE(ObsCont) DECLARE(ObsFisco)
// The parties.
DECLARE(Emit) DECLARE(TEndeEmi) DECLARE(Rem) DECLARE(Exped) DECLARE(Receb) DECLARE(Dest)
// The value of the service and its taxes.
DECLARE(VPrest) DECLARE(Comp) DECLARE(Imp) DECLARE(TImp)
DECLARE(ICMS00) DECLARE(ICMS20) DECLARE(ICMS45) DECLARE(ICMS60) DECLARE(ICMS90)
DECLARE(ICMSOutraUF) DECLARE(ICMSSN) DECLARE(ICMSUFFim)
// The normal CT-e: cargo and documents carried.
DECLARE(InfCTeNorm) DECLARE(InfCarga) DECLARE(InfQ) DECLARE(InfDoc)
DECLARE(InfNF) DECLARE(InfNFe) DECLARE(InfOutros)
DECLARE(TUnidCarga) DECLARE(LacUnidCarga) DECLARE(TUnidadeTransp) DECLARE(LacUnidTransp)
// Previous documents, modal and new vehicles.
DECLARE(DocAnt) DECLARE(EmiDocAnt) DECLARE(IdDocAnt) DECLARE(IdDocAntPap) DECLARE(IdDocAntEle)
DECLARE(InfModal) DECLARE(VeicNovos)
// Billing, substitution, globalized and linked services.
DECLARE(Cobr) DECLARE(Fat) DECLARE(Dup) DECLARE(InfCteSub) DECLARE(TomaICMS) DECLARE(RefNF)
DECLARE(InfGlobalizado) DECLARE(InfServVinc) DECLARE(InfCTeMultimodal)
// Complement, annulment and the small groups of infCte and CTe.
DECLARE(InfCteComp) DECLARE(InfCteAnu) DECLARE(AutXML) DECLARE(TRespTec) DECLARE(InfSolicNFF)
DECLARE(InfCTeSupl)

// The Signature of CTe: the shared XML-signature family, whose classes
// cte_v300_signature.h brings into this unit.
DECLARE(SignatureType)

// List classes: the items of one repeated child element below its holder.
DECLARE_LIST(AutXML)
DECLARE_LIST(Pass)
DECLARE_LIST(Comp)
DECLARE_LIST(InfQ)
DECLARE_LIST(InfNF) DECLARE_LIST(InfNFe) DECLARE_LIST(InfOutros)
DECLARE_LIST(TUnidCarga) DECLARE_LIST(TUnidadeTransp)
DECLARE_LIST(LacUnidCarga) DECLARE_LIST(LacUnidTransp)
DECLARE_LIST(IdDocAnt) DECLARE_LIST(IdDocAntPap) DECLARE_LIST(IdDocAntEle)
DECLARE_LIST(VeicNovos)
DECLARE_LIST(Dup)

}  // namespace cte_v300

#include "common/xml/binding_end.h"
