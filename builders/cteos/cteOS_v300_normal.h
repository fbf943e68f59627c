// The normal-document and closing groups of the CT-e OS binding (unit
// cteOS_v300): infCTeNorm and all below it, infCteComp, infCteAnu, autXML,
// infRespTec and infCTeSupl, and the Comp items that vPrest shares with
// infGTVe. Included by builders/cteos/cteOS_v300.h.
//
// Departures from the schema, kept on purpose: infModal binds only its
// attribute (the road-modal group is a document of its own, see
// cteModalRodoviarioOS_v300.h); autXML is one child, not a list; mod of refNF
// is reached as Mod_.
#pragma once

#include "common/xml/binding_begin.h"

namespace cteOS_v300 {

DECLARE(InfCTeNorm) DECLARE(InfServico) DECLARE(InfQ) DECLARE(InfDocRef) DECLARE(Seg)
DECLARE(InfModal) DECLARE(InfCteSub) DECLARE(TomaICMS) DECLARE(RefNF) DECLARE(Cobr)
DECLARE(Fat) DECLARE(Dup) DECLARE(InfGTVe) DECLARE(Comp) DECLARE(InfCteComp)
DECLARE(InfCteAnu) DECLARE(AutXML) DECLARE(TRespTec) DECLARE(InfCTeSupl)
DECLARE_LIST(InfDocRef) DECLARE_LIST(Seg) DECLARE_LIST(Dup) DECLARE_LIST(InfGTVe) DECLARE_LIST(Comp)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)
// CHILD(accessor suffix, element, class)   LIST(accessor suffix, item element, item class)

CLASS(InfCTeNorm)
  CHILD(InfServico, "infServico", InfServico)
  LIST (InfDocRef,  "infDocRef",  InfDocRef)
  LIST (Seg,        "seg",        Seg)
  CHILD(InfModal,   "infModal",   InfModal)
  CHILD(InfCteSub,  "infCteSub",  InfCteSub)
  LEAF (RefCTeCanc, "refCTeCanc")
  CHILD(Cobr,       "cobr",       Cobr)
  LIST (InfGTVe,    "infGTVe",    InfGTVe)
END_CLASS

CLASS(InfServico)
  LEAF (XDescServ, "xDescServ")
  CHILD(InfQ,      "infQ", InfQ)
END_CLASS

CLASS(InfQ)
  LEAF(QCarga, "qCarga")
END_CLASS

CLASS(InfDocRef)
  LEAF(NDoc,     "nDoc")
  LEAF(Serie,    "serie")
  LEAF(Subserie, "subserie")
  LEAF(DEmi,     "dEmi")
  LEAF(VDoc,     "vDoc")
  LEAF(ChBPe,    "chBPe")
END_CLASS

CLASS(Seg)
  LEAF(RespSeg, "respSeg")
  LEAF(XSeg,    "xSeg")
  LEAF(NApol,   "nApol")
END_CLASS

CLASS(InfModal)
  ATTR(VersaoModal, "versaoModal")
END_CLASS

CLASS(InfCteSub)
  LEAF (ChCte,     "chCte")
  LEAF (RefCteAnu, "refCteAnu")
  CHILD(TomaICMS,  "tomaICMS", TomaICMS)
END_CLASS

CLASS(TomaICMS)
  LEAF (RefNFe, "refNFe")
  CHILD(RefNF,  "refNF", RefNF)
  LEAF (RefCte, "refCte")
END_CLASS

CLASS(RefNF)
  LEAF(CNPJ,     "CNPJ")
  LEAF(CPF,      "CPF")
  LEAF(Mod_,     "mod")
  LEAF(Serie,    "serie")
  LEAF(Subserie, "subserie")
  LEAF(Nro,      "nro")
  LEAF(Valor,    "valor")
  LEAF(DEmi,     "dEmi")
END_CLASS

CLASS(Cobr)
  CHILD(Fat, "fat", Fat)
  LIST (Dup, "dup", Dup)
END_CLASS

CLASS(Fat)
  LEAF(NFat,  "nFat")
  LEAF(VOrig, "vOrig")
  LEAF(VDesc, "vDesc")
  LEAF(VLiq,  "vLiq")
END_CLASS

CLASS(Dup)
  LEAF(NDup,  "nDup")
  LEAF(DVenc, "dVenc")
  LEAF(VDup,  "vDup")
END_CLASS

CLASS(InfGTVe)
  LEAF(ChCTe, "chCTe")
  LIST(Comp,  "Comp", Comp)
END_CLASS

CLASS(Comp)
  LEAF(XNome, "xNome")
  LEAF(VComp, "vComp")
END_CLASS

CLASS(InfCteComp)
  LEAF(ChCTe, "chCTe")
END_CLASS

CLASS(InfCteAnu)
  LEAF(ChCte, "chCte")
  LEAF(DEmi,  "dEmi")
END_CLASS

CLASS(AutXML)
  LEAF(CNPJ, "CNPJ")
  LEAF(CPF,  "CPF")
END_CLASS

CLASS(TRespTec)
  LEAF(CNPJ,     "CNPJ")
  LEAF(XContato, "xContato")
  LEAF(Email,    "email")
  LEAF(Fone,     "fone")
  LEAF(IdCSRT,   "idCSRT")
  LEAF(HashCSRT, "hashCSRT")
END_CLASS

CLASS(InfCTeSupl)
  LEAF(QrCodCTe, "qrCodCTe")
END_CLASS

}  // namespace cteOS_v300

#include "common/xml/binding_end.h"
