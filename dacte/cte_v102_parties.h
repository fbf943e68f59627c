// cte_v102, header 2 of 7: the issuer emit and the parties rem, exped, receb
// and dest, with their addresses, the sender's documents (infNF with its
// pick-up place, infNFe, infOutros) and the addressee's delivery place.
//
// In this layout the documents hang under rem; the sender's address is
// enderReme; the issuer's phone is a leaf of enderEmit. CNPJ and CPF are
// independent leaves wherever both occur. Include dacte/cte_v102.h.
#pragma once

#include "common/xml/binding_begin.h"

namespace cte_v102 {

DECLARE(Emit) DECLARE(TEndeEmi) DECLARE(Rem)
DECLARE(InfNF) DECLARE_LIST(InfNF) DECLARE(TEndReEnt)
DECLARE(InfNFe) DECLARE_LIST(InfNFe) DECLARE(InfOutros) DECLARE_LIST(InfOutros)
DECLARE(Exped) DECLARE(Receb) DECLARE(Dest)
DECLARE(TEndereco)  // cte_v102_document.h

// LEAF(suffix, element)  CHILD(suffix, element, class)
// LIST(suffix, item element, item class)

CLASS(Emit)
  LEAF (CNPJ,      "CNPJ")
  LEAF (IE,        "IE")
  LEAF (XNome,     "xNome")
  LEAF (XFant,     "xFant")
  CHILD(EnderEmit, "enderEmit", TEndeEmi)
END_CLASS

// The issuer's address: TEndereco's members plus the issuer's phone.
CLASS(TEndeEmi)
  LEAF (XLgr,    "xLgr")
  LEAF (Nro,     "nro")
  LEAF (XCpl,    "xCpl")
  LEAF (XBairro, "xBairro")
  LEAF (CMun,    "cMun")
  LEAF (XMun,    "xMun")
  LEAF (CEP,     "CEP")
  LEAF (UF,      "UF")
  LEAF (CPais,   "cPais")
  LEAF (XPais,   "xPais")
  LEAF (Fone,    "fone")
END_CLASS

CLASS(Rem)
  LEAF (CNPJ,      "CNPJ")
  LEAF (CPF,       "CPF")
  LEAF (IE,        "IE")
  LEAF (XNome,     "xNome")
  LEAF (XFant,     "xFant")
  LEAF (Fone,      "fone")
  CHILD(EnderReme, "enderReme", TEndereco)
  LIST (InfNF,     "infNF",     InfNF)
  LIST (InfNFe,    "infNFe",    InfNFe)
  LIST (InfOutros, "infOutros", InfOutros)
END_CLASS

CLASS(InfNF)
  LEAF (NRoma,  "nRoma")
  LEAF (NPed,   "nPed")
  LEAF (Serie,  "serie")
  LEAF (NDoc,   "nDoc")
  LEAF (DEmi,   "dEmi")
  LEAF (VBC,    "vBC")
  LEAF (VICMS,  "vICMS")
  LEAF (VBCST,  "vBCST")
  LEAF (VST,    "vST")
  LEAF (VProd,  "vProd")
  LEAF (VNF,    "vNF")
  LEAF (NCFOP,  "nCFOP")
  LEAF (NPeso,  "nPeso")
  LEAF (PIN,    "PIN")
  CHILD(LocRet, "locRet", TEndReEnt)
END_CLASS

// A place of pick-up (locRet) or delivery (locEnt).
CLASS(TEndReEnt)
  LEAF (CNPJ,    "CNPJ")
  LEAF (CPF,     "CPF")
  LEAF (XNome,   "xNome")
  LEAF (XLgr,    "xLgr")
  LEAF (Nro,     "nro")
  LEAF (XCpl,    "xCpl")
  LEAF (XBairro, "xBairro")
  LEAF (CMun,    "cMun")
  LEAF (XMun,    "xMun")
  LEAF (UF,      "UF")
END_CLASS

CLASS(InfNFe)
  LEAF (Chave, "chave")
  LEAF (PIN,   "PIN")
END_CLASS

CLASS(InfOutros)
  LEAF (TpDoc,      "tpDoc")
  LEAF (DescOutros, "descOutros")
  LEAF (NDoc,       "nDoc")
  LEAF (DEmi,       "dEmi")
  LEAF (VDocFisc,   "vDocFisc")
END_CLASS

CLASS(Exped)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  LEAF (Fone,       "fone")
  CHILD(EnderExped, "enderExped", TEndereco)
END_CLASS

CLASS(Receb)
  LEAF (CNPJ,       "CNPJ")
  LEAF (CPF,        "CPF")
  LEAF (IE,         "IE")
  LEAF (XNome,      "xNome")
  LEAF (Fone,       "fone")
  CHILD(EnderReceb, "enderReceb", TEndereco)
END_CLASS

CLASS(Dest)
  LEAF (CNPJ,      "CNPJ")
  LEAF (CPF,       "CPF")
  LEAF (IE,        "IE")
  LEAF (XNome,     "xNome")
  LEAF (Fone,      "fone")
  LEAF (ISUF,      "ISUF")
  CHILD(EnderDest, "enderDest", TEndereco)
  CHILD(LocEnt,    "locEnt",    TEndReEnt)
END_CLASS

}  // namespace cte_v102

#include "common/xml/binding_end.h"
