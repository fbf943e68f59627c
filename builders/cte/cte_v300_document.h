// CT-e 3.00 binding: the root CTe, the signed group infCte and the
// identification group ide with its takers and the general address type.
// The other groups of infCte have headers of their own (cte_v300.h lists
// them); the signature is the shared XML-signature family.
//
// Members are listed in schema order, one line each:
//   ATTR(accessor suffix, attribute)   LEAF(accessor suffix, element)
//   CHILD(accessor suffix, element, class)   LIST(accessor suffix, element, item class)
#pragma once

#include "builders/cte/cte_v300_types.h"

#include "common/xml/binding_begin.h"

namespace cte_v300 {

CLASS(TCTe)  // CTe, schema type TCTe
  CHILD(InfCte,     "infCte",     InfCte)
  CHILD(InfCTeSupl, "infCTeSupl", InfCTeSupl)
  CHILD(Signature,  "Signature",  SignatureType)
END_CLASS

// infCTeNorm, infCteComp and infCteAnu are a choice in the schema; all three
// are plain children here and whichever the caller reaches is written.
CLASS(InfCte)
  ATTR (Versao,         "versao")
  ATTR (Id,             "Id")
  CHILD(Ide,            "ide",            Ide)
  CHILD(Compl,          "compl",          Compl)
  CHILD(Emit,           "emit",           Emit)
  CHILD(Rem,            "rem",            Rem)
  CHILD(Exped,          "exped",          Exped)
  CHILD(Receb,          "receb",          Receb)
  CHILD(Dest,           "dest",           Dest)
  CHILD(VPrest,         "vPrest",         VPrest)
  CHILD(Imp,            "imp",            Imp)
  CHILD(InfCTeNorm,     "infCTeNorm",     InfCTeNorm)
  CHILD(InfCteComp,     "infCteComp",     InfCteComp)
  CHILD(InfCteAnu,      "infCteAnu",      InfCteAnu)
  LIST (AutXML,         "autXML",         AutXML)
  CHILD(InfRespTec,     "infRespTec",     TRespTec)
  CHILD(InfSolicNFF,    "infSolicNFF",    InfSolicNFF)
END_CLASS

// toma3 and toma4 are a choice in the schema, two plain children here.
CLASS(Ide)
  LEAF (CUF,            "cUF")
  LEAF (CCT,            "cCT")
  LEAF (CFOP,           "CFOP")
  LEAF (NatOp,          "natOp")
  LEAF (Mod,            "mod")
  LEAF (Serie,          "serie")
  LEAF (NCT,            "nCT")
  LEAF (DhEmi,          "dhEmi")
  LEAF (TpImp,          "tpImp")
  LEAF (TpEmis,         "tpEmis")
  LEAF (CDV,            "cDV")
  LEAF (TpAmb,          "tpAmb")
  LEAF (TpCTe,          "tpCTe")
  LEAF (ProcEmi,        "procEmi")
  LEAF (VerProc,        "verProc")
  LEAF (IndGlobalizado, "indGlobalizado")
  LEAF (CMunEnv,        "cMunEnv")
  LEAF (XMunEnv,        "xMunEnv")
  LEAF (UFEnv,          "UFEnv")
  LEAF (Modal,          "modal")
  LEAF (TpServ,         "tpServ")
  LEAF (CMunIni,        "cMunIni")
  LEAF (XMunIni,        "xMunIni")
  LEAF (UFIni,          "UFIni")
  LEAF (CMunFim,        "cMunFim")
  LEAF (XMunFim,        "xMunFim")
  LEAF (UFFim,          "UFFim")
  LEAF (Retira,         "retira")
  LEAF (XDetRetira,     "xDetRetira")
  LEAF (IndIEToma,      "indIEToma")
  CHILD(Toma3,          "toma3",          Toma3)
  CHILD(Toma4,          "toma4",          Toma4)
  LEAF (DhCont,         "dhCont")
  LEAF (XJust,          "xJust")
END_CLASS

CLASS(Toma3)
  LEAF (Toma,           "toma")
END_CLASS

CLASS(Toma4)
  LEAF (Toma,           "toma")
  LEAF (CNPJ,           "CNPJ")
  LEAF (CPF,            "CPF")
  LEAF (IE,             "IE")
  LEAF (XNome,          "xNome")
  LEAF (XFant,          "xFant")
  LEAF (Fone,           "fone")
  CHILD(EnderToma,      "enderToma",      TEndereco)
  LEAF (Email,          "email")
END_CLASS

// Schema type TEndereco: enderToma here, and the addresses of the sender,
// dispatcher, receiver and addressee.
CLASS(TEndereco)
  LEAF (XLgr,           "xLgr")
  LEAF (Nro,            "nro")
  LEAF (XCpl,           "xCpl")
  LEAF (XBairro,        "xBairro")
  LEAF (CMun,           "cMun")
  LEAF (XMun,           "xMun")
  LEAF (CEP,            "CEP")
  LEAF (UF,             "UF")
  LEAF (CPais,          "cPais")
  LEAF (XPais,          "xPais")
END_CLASS

}  // namespace cte_v300

#include "common/xml/binding_end.h"
