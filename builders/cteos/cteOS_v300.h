// The CT-e OS binding, layout 3.00 (unit cteOS_v300): the document root
// CTeOS, its information group infCte with identification, complement,
// issuer, service taker and service value, and the root functions. The tax
// groups live in cteOS_v300_tax.h and the normal-document and closing groups
// in cteOS_v300_normal.h; this header brings in the whole unit.
//
// Like-named classes of cte_v300 are other types with other members (toma
// here is the only taker; autXML is a single child), so code that meets both
// units qualifies the names.
#pragma once

#include <string>

#include "builders/cteos/cteOS_v300_normal.h"
#include "builders/cteos/cteOS_v300_tax.h"
#include "common/xml/binding_begin.h"

namespace cteOS_v300 {

#include "common/xml/signature_family.inc"

DECLARE(TCTeOS) DECLARE(InfCte) DECLARE(Ide) DECLARE(InfPercurso) DECLARE(Compl)
DECLARE(ObsCont) DECLARE(ObsFisco) DECLARE(Emit) DECLARE(TEndeEmi) DECLARE(Toma)
DECLARE(TEndereco) DECLARE(VPrest)
DECLARE_LIST(InfPercurso)

// ATTR(accessor suffix, attribute)    LEAF(accessor suffix, element)
// CHILD(accessor suffix, element, class)   LIST(accessor suffix, item element, item class)

CLASS(TCTeOS)
  ATTR (Versao,     "versao")
  CHILD(InfCte,     "infCte",     InfCte)
  CHILD(InfCTeSupl, "infCTeSupl", InfCTeSupl)
  CHILD(Signature,  "Signature",  SignatureType)
END_CLASS

CLASS(InfCte)
  ATTR (Versao,     "versao")
  ATTR (Id,         "Id")
  CHILD(Ide,        "ide",        Ide)
  CHILD(Compl,      "compl",      Compl)
  CHILD(Emit,       "emit",       Emit)
  CHILD(Toma,       "toma",       Toma)
  CHILD(VPrest,     "vPrest",     VPrest)
  CHILD(Imp,        "imp",        Imp)
  CHILD(InfCTeNorm, "infCTeNorm", InfCTeNorm)
  CHILD(InfCteComp, "infCteComp", InfCteComp)
  CHILD(InfCteAnu,  "infCteAnu",  InfCteAnu)
  CHILD(AutXML,     "autXML",     AutXML)
  CHILD(InfRespTec, "infRespTec", TRespTec)
END_CLASS

CLASS(Ide)
  LEAF(CUF,         "cUF")
  LEAF(CCT,         "cCT")
  LEAF(CFOP,        "CFOP")
  LEAF(NatOp,       "natOp")
  LEAF(Mod_,        "mod")
  LEAF(Serie,       "serie")
  LEAF(NCT,         "nCT")
  LEAF(DhEmi,       "dhEmi")
  LEAF(TpImp,       "tpImp")
  LEAF(TpEmis,      "tpEmis")
  LEAF(CDV,         "cDV")
  LEAF(TpAmb,       "tpAmb")
  LEAF(TpCTe,       "tpCTe")
  LEAF(ProcEmi,     "procEmi")
  LEAF(VerProc,     "verProc")
  LEAF(CMunEnv,     "cMunEnv")
  LEAF(XMunEnv,     "xMunEnv")
  LEAF(UFEnv,       "UFEnv")
  LEAF(Modal,       "modal")
  LEAF(TpServ,      "tpServ")
  LEAF(IndIEToma,   "indIEToma")
  LEAF(CMunIni,     "cMunIni")
  LEAF(XMunIni,     "xMunIni")
  LEAF(UFIni,       "UFIni")
  LEAF(CMunFim,     "cMunFim")
  LEAF(XMunFim,     "xMunFim")
  LEAF(UFFim,       "UFFim")
  LIST(InfPercurso, "infPercurso", InfPercurso)
  LEAF(DhCont,      "dhCont")
  LEAF(XJust,       "xJust")
END_CLASS

CLASS(InfPercurso)
  LEAF(UFPer, "UFPer")
END_CLASS

CLASS(Compl)
  LEAF (XCaracAd,  "xCaracAd")
  LEAF (XCaracSer, "xCaracSer")
  LEAF (XEmi,      "xEmi")
  LEAF (XObs,      "xObs")
  CHILD(ObsCont,   "ObsCont",  ObsCont)
  CHILD(ObsFisco,  "ObsFisco", ObsFisco)
END_CLASS

CLASS(ObsCont)
  ATTR(XCampo, "xCampo")
  LEAF(XTexto, "xTexto")
END_CLASS

CLASS(ObsFisco)
  ATTR(XCampo, "xCampo")
  LEAF(XTexto, "xTexto")
END_CLASS

CLASS(Emit)
  LEAF (CNPJ,      "CNPJ")
  LEAF (IE,        "IE")
  LEAF (IEST,      "IEST")
  LEAF (XNome,     "xNome")
  LEAF (XFant,     "xFant")
  CHILD(EnderEmit, "enderEmit", TEndeEmi)
  LEAF (CRT,       "CRT")
END_CLASS

// The issuer's address: ends with fone, has no country.
CLASS(TEndeEmi)
  LEAF(XLgr,    "xLgr")
  LEAF(Nro,     "nro")
  LEAF(XCpl,    "xCpl")
  LEAF(XBairro, "xBairro")
  LEAF(CMun,    "cMun")
  LEAF(XMun,    "xMun")
  LEAF(CEP,     "CEP")
  LEAF(UF,      "UF")
  LEAF(Fone,    "fone")
END_CLASS

CLASS(Toma)
  LEAF (CNPJ,      "CNPJ")
  LEAF (CPF,       "CPF")
  LEAF (IE,        "IE")
  LEAF (XNome,     "xNome")
  LEAF (XFant,     "xFant")
  LEAF (Fone,      "fone")
  CHILD(EnderToma, "enderToma", TEndereco)
  LEAF (Email,     "email")
END_CLASS

// The taker's address: no fone, ends with the country.
CLASS(TEndereco)
  LEAF(XLgr,    "xLgr")
  LEAF(Nro,     "nro")
  LEAF(XCpl,    "xCpl")
  LEAF(XBairro, "xBairro")
  LEAF(CMun,    "cMun")
  LEAF(XMun,    "xMun")
  LEAF(CEP,     "CEP")
  LEAF(UF,      "UF")
  LEAF(CPais,   "cPais")
  LEAF(XPais,   "xPais")
END_CLASS

CLASS(VPrest)
  LEAF(VTPrest, "vTPrest")
  LEAF(VRec,    "vRec")
  LIST(Comp,    "Comp", Comp)
END_CLASS

// Opens the file and binds its root CTeOS in the CT-e namespace; throws the
// parser's error, or "Interface not supported" for another root.
inline TXMLTCTeOS LoadCTeOS(const std::string& FileName) {
  return ::xmlb::LoadRoot<TXMLTCTeOS>(FileName, "CTeOS");
}
// A new document (XML version "1.0") holding only the empty root CTeOS.
inline TXMLTCTeOS NewCTeOS() { return ::xmlb::NewRoot<TXMLTCTeOS>("CTeOS"); }

}  // namespace cteOS_v300

#include "common/xml/binding_end.h"
