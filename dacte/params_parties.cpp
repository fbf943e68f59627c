/*
 * Sets the DACTE parameters of the parties of a CT-e: the issuer, the sender with its documents,
 * the dispatcher, the receiver and the addressee. Every name carries its party's suffix (_Emi,
 * _Rem, _Exped, _Receb, _Dest), so one party's rows never share a name with another's. Sender,
 * dispatcher, receiver and addressee each put CNPJ or CPF into one CPF_CNPJ name through EITHER.
 * The issuer has CNPJ_Emi only and no CPF row. The sender's invoices take item 0 of their lists
 * under a WHEN, while its other documents go by index under a COUNT. The rest reads single groups
 * with no condition.
 */
#include "dacte/params_parties.h"

#include "dacte/param_rows.h"

namespace dacte {

namespace {

// The issuer's telephone is in its address; the other parties have their own.
constexpr Setting kIssuer[] = {
  VALUE("CNPJ_Emi",    c.Get_Emit(),                 Get_CNPJ()),
  VALUE("IE_Emi",      c.Get_Emit(),                 Get_IE()),
  VALUE("XNome_Emi",   c.Get_Emit(),                 Get_XNome()),
  VALUE("XFant_Emi",   c.Get_Emit(),                 Get_XFant()),
  VALUE("XLgr_Emi",    c.Get_Emit().Get_EnderEmit(), Get_XLgr()),
  VALUE("Nro_Emi",     c.Get_Emit().Get_EnderEmit(), Get_Nro()),
  VALUE("XCpl_Emi",    c.Get_Emit().Get_EnderEmit(), Get_XCpl()),
  VALUE("XBairro_Emi", c.Get_Emit().Get_EnderEmit(), Get_XBairro()),
  VALUE("CMun_Emi",    c.Get_Emit().Get_EnderEmit(), Get_CMun()),
  VALUE("XMun_Emi",    c.Get_Emit().Get_EnderEmit(), Get_XMun()),
  VALUE("UF_Emi",      c.Get_Emit().Get_EnderEmit(), Get_UF()),
  VALUE("CEP_Emi",     c.Get_Emit().Get_EnderEmit(), Get_CEP()),
  VALUE("CPais_Emi",   c.Get_Emit().Get_EnderEmit(), Get_CPais()),
  VALUE("XPais_Emi",   c.Get_Emit().Get_EnderEmit(), Get_XPais()),
  VALUE("Fone_Emi",    c.Get_Emit().Get_EnderEmit(), Get_Fone()),
};

// The sender's telephone is a row of Rem itself, while its address fields come from EnderReme.
// XFant is read for the sender and the issuer, but not for the dispatcher, receiver or addressee.
// Rem and EnderReme are single groups, so the block needs no condition.
constexpr Setting kSender[] = {
  EITHER("CPF_CNPJ_Rem", c.Get_Rem(),                 Get_CNPJ(), Get_CPF()),
  VALUE ("IE_Rem",       c.Get_Rem(),                 Get_IE()),
  VALUE ("XNome_Rem",    c.Get_Rem(),                 Get_XNome()),
  VALUE ("XFant_Rem",    c.Get_Rem(),                 Get_XFant()),
  VALUE ("Fone_Rem",     c.Get_Rem(),                 Get_Fone()),
  VALUE ("XLgr_Rem",     c.Get_Rem().Get_EnderReme(), Get_XLgr()),
  VALUE ("Nro_Rem",      c.Get_Rem().Get_EnderReme(), Get_Nro()),
  VALUE ("XCpl_Rem",     c.Get_Rem().Get_EnderReme(), Get_XCpl()),
  VALUE ("XBairro_Rem",  c.Get_Rem().Get_EnderReme(), Get_XBairro()),
  VALUE ("CMun_Rem",     c.Get_Rem().Get_EnderReme(), Get_CMun()),
  VALUE ("XMun_Rem",     c.Get_Rem().Get_EnderReme(), Get_XMun()),
  VALUE ("CEP_Rem",      c.Get_Rem().Get_EnderReme(), Get_CEP()),
  VALUE ("UF_Rem",       c.Get_Rem().Get_EnderReme(), Get_UF()),
  VALUE ("CPais_Rem",    c.Get_Rem().Get_EnderReme(), Get_CPais()),
  VALUE ("XPais_Rem",    c.Get_Rem().Get_EnderReme(), Get_XPais()),
};

// The first paper invoice; its place of pick-up sets CNPJ and CPF side by side.
constexpr Setting kSenderInvoice[] = {
  VALUE("NRoma_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_NRoma()),
  VALUE("NPed_Rem",           c.Get_Rem().Get_InfNF().Get_Item(0),              Get_NPed()),
  VALUE("Serie_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_Serie()),
  VALUE("NDoc_Rem",           c.Get_Rem().Get_InfNF().Get_Item(0),              Get_NDoc()),
  VALUE("DEmi_Rem",           c.Get_Rem().Get_InfNF().Get_Item(0),              Get_DEmi()),
  VALUE("VBC_Rem",            c.Get_Rem().Get_InfNF().Get_Item(0),              Get_VBC()),
  VALUE("VICMS_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_VICMS()),
  VALUE("VBCST_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_VBCST()),
  VALUE("VST_Rem",            c.Get_Rem().Get_InfNF().Get_Item(0),              Get_VST()),
  VALUE("VProd_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_VProd()),
  VALUE("VNF_Rem",            c.Get_Rem().Get_InfNF().Get_Item(0),              Get_VNF()),
  VALUE("NCFOP_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_NCFOP()),
  VALUE("NPeso_Rem",          c.Get_Rem().Get_InfNF().Get_Item(0),              Get_NPeso()),
  VALUE("PIN_Rem",            c.Get_Rem().Get_InfNF().Get_Item(0),              Get_PIN()),
  VALUE("CNPJ_Rem_LocRet",    c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_CNPJ()),
  VALUE("CPF_Rem_LocRet",     c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_CPF()),
  VALUE("XNome_Rem_LocRet",   c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_XNome()),
  VALUE("XLgr_Rem_LocRet",    c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_XLgr()),
  VALUE("Nro_Rem_LocRet",     c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_Nro()),
  VALUE("XCpl_Rem_LocRet",    c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_XCpl()),
  VALUE("XBairro_Rem_LocRet", c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_XBairro()),
  VALUE("CMun_Rem_LocRet",    c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_CMun()),
  VALUE("XMun_Rem_LocRet",    c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_XMun()),
  VALUE("UF_Rem_LocRet",      c.Get_Rem().Get_InfNF().Get_Item(0).Get_LocRet(), Get_UF()),
};

// The first electronic invoice; its PIN replaces the paper invoice's.
constexpr Setting kSenderElectronicInvoice[] = {
  VALUE("Chave_Rem", c.Get_Rem().Get_InfNFe().Get_Item(0), Get_Chave()),
  VALUE("PIN_Rem",   c.Get_Rem().Get_InfNFe().Get_Item(0), Get_PIN()),
};

// Other documents of the sender, the index appended: TpDoc_Rem0 ... TpDoc_Rem7.
constexpr Setting kSenderOtherDocument[] = {
  VALUE("TpDoc_Rem",      c.Get_Rem().Get_InfOutros().Get_Item(i), Get_TpDoc()),
  VALUE("DescOutros_Rem", c.Get_Rem().Get_InfOutros().Get_Item(i), Get_DescOutros()),
  VALUE("NDoc_Rem",       c.Get_Rem().Get_InfOutros().Get_Item(i), Get_NDoc()),
  VALUE("DEmi_Rem",       c.Get_Rem().Get_InfOutros().Get_Item(i), Get_DEmi()),
  VALUE("VDocFisc_Rem",   c.Get_Rem().Get_InfOutros().Get_Item(i), Get_VDocFisc()),
};

// The dispatcher block has the same rows as kReceiver under the _Exped suffix. Exped and
// EnderExped are single groups, so no row reads a list item and the block has no condition.
constexpr Setting kDispatcher[] = {
  EITHER("CPF_CNPJ_Exped", c.Get_Exped(),                  Get_CNPJ(), Get_CPF()),
  VALUE ("IE_Exped",       c.Get_Exped(),                  Get_IE()),
  VALUE ("XNome_Exped",    c.Get_Exped(),                  Get_XNome()),
  VALUE ("Fone_Exped",     c.Get_Exped(),                  Get_Fone()),
  VALUE ("XLgr_Exped",     c.Get_Exped().Get_EnderExped(), Get_XLgr()),
  VALUE ("Nro_Exped",      c.Get_Exped().Get_EnderExped(), Get_Nro()),
  VALUE ("XCpl_Exped",     c.Get_Exped().Get_EnderExped(), Get_XCpl()),
  VALUE ("XBairro_Exped",  c.Get_Exped().Get_EnderExped(), Get_XBairro()),
  VALUE ("CMun_Exped",     c.Get_Exped().Get_EnderExped(), Get_CMun()),
  VALUE ("XMun_Exped",     c.Get_Exped().Get_EnderExped(), Get_XMun()),
  VALUE ("CEP_Exped",      c.Get_Exped().Get_EnderExped(), Get_CEP()),
  VALUE ("UF_Exped",       c.Get_Exped().Get_EnderExped(), Get_UF()),
  VALUE ("CPais_Exped",    c.Get_Exped().Get_EnderExped(), Get_CPais()),
  VALUE ("XPais_Exped",    c.Get_Exped().Get_EnderExped(), Get_XPais()),
};

// Reads c.Get_Receb() and its EnderReceb under the _Receb suffix. The receiver's telephone sits in
// Receb, as the sender's does, not in the address.
constexpr Setting kReceiver[] = {
  EITHER("CPF_CNPJ_Receb", c.Get_Receb(),                  Get_CNPJ(), Get_CPF()),
  VALUE ("IE_Receb",       c.Get_Receb(),                  Get_IE()),
  VALUE ("XNome_Receb",    c.Get_Receb(),                  Get_XNome()),
  VALUE ("Fone_Receb",     c.Get_Receb(),                  Get_Fone()),
  VALUE ("XLgr_Receb",     c.Get_Receb().Get_EnderReceb(), Get_XLgr()),
  VALUE ("Nro_Receb",      c.Get_Receb().Get_EnderReceb(), Get_Nro()),
  VALUE ("XCpl_Receb",     c.Get_Receb().Get_EnderReceb(), Get_XCpl()),
  VALUE ("XBairro_Receb",  c.Get_Receb().Get_EnderReceb(), Get_XBairro()),
  VALUE ("CMun_Receb",     c.Get_Receb().Get_EnderReceb(), Get_CMun()),
  VALUE ("XMun_Receb",     c.Get_Receb().Get_EnderReceb(), Get_XMun()),
  VALUE ("CEP_Receb",      c.Get_Receb().Get_EnderReceb(), Get_CEP()),
  VALUE ("UF_Receb",       c.Get_Receb().Get_EnderReceb(), Get_UF()),
  VALUE ("CPais_Receb",    c.Get_Receb().Get_EnderReceb(), Get_CPais()),
  VALUE ("XPais_Receb",    c.Get_Receb().Get_EnderReceb(), Get_XPais()),
};

// CNPJ_Dest and CPF_Dest are the delivery place's, set side by side; the
// addressee's own number is in CPF_CNPJ_Dest.
constexpr Setting kAddressee[] = {
  EITHER("CPF_CNPJ_Dest",       c.Get_Dest(),                Get_CNPJ(), Get_CPF()),
  VALUE ("IE_Dest",             c.Get_Dest(),                Get_IE()),
  VALUE ("XNome_Dest",          c.Get_Dest(),                Get_XNome()),
  VALUE ("Fone_Dest",           c.Get_Dest(),                Get_Fone()),
  VALUE ("ISUF_Dest",           c.Get_Dest(),                Get_ISUF()),
  VALUE ("XLgr_Dest",           c.Get_Dest().Get_EnderDest(), Get_XLgr()),
  VALUE ("Nro_Dest",            c.Get_Dest().Get_EnderDest(), Get_Nro()),
  VALUE ("XCpl_Dest",           c.Get_Dest().Get_EnderDest(), Get_XCpl()),
  VALUE ("XBairro_Dest",        c.Get_Dest().Get_EnderDest(), Get_XBairro()),
  VALUE ("CMun_Dest",           c.Get_Dest().Get_EnderDest(), Get_CMun()),
  VALUE ("XMun_Dest",           c.Get_Dest().Get_EnderDest(), Get_XMun()),
  VALUE ("UF_Dest",             c.Get_Dest().Get_EnderDest(), Get_UF()),
  VALUE ("CEP_Dest",            c.Get_Dest().Get_EnderDest(), Get_CEP()),
  VALUE ("CPais_Dest",          c.Get_Dest().Get_EnderDest(), Get_CPais()),
  VALUE ("XPais_Dest",          c.Get_Dest().Get_EnderDest(), Get_XPais()),
  VALUE ("CNPJ_Dest",           c.Get_Dest().Get_LocEnt(),    Get_CNPJ()),
  VALUE ("CPF_Dest",            c.Get_Dest().Get_LocEnt(),    Get_CPF()),
  VALUE ("XNome_Dest_LocEnt",   c.Get_Dest().Get_LocEnt(),    Get_XNome()),
  VALUE ("XLgr_Dest_LocEnt",    c.Get_Dest().Get_LocEnt(),    Get_XLgr()),
  VALUE ("Nro_Dest_LocEnt",     c.Get_Dest().Get_LocEnt(),    Get_Nro()),
  VALUE ("XCpl_Dest_LocEnt",    c.Get_Dest().Get_LocEnt(),    Get_XCpl()),
  VALUE ("XBairro_Dest_LocEnt", c.Get_Dest().Get_LocEnt(),    Get_XBairro()),
  VALUE ("CMun_Dest_LocEnt",    c.Get_Dest().Get_LocEnt(),    Get_CMun()),
  VALUE ("XMun_Dest_LocEnt",    c.Get_Dest().Get_LocEnt(),    Get_XMun()),
  VALUE ("UF_Dest_LocEnt",      c.Get_Dest().Get_LocEnt(),    Get_UF()),
};

// kSenderInvoice and kSenderElectronicInvoice both set PIN_Rem, the electronic one later, so with
// both lists present its PIN is set last. kSenderOtherDocument has no condition (nullptr). The
// COUNT of InfOutros and 8 go with its index i, and 8 matches TpDoc_Rem0 ... TpDoc_Rem7. Its
// NDoc_Rem and DEmi_Rem carry that index, so they stay apart from the invoice rows of the same
// base name. kAddressee reads Dest, EnderDest and LocEnt, none of them a list, and has no
// condition, like the issuer, sender, dispatcher and receiver.
constexpr Block kStep[] = {
  {kIssuer},
  {kSender},
  {kSenderInvoice,           WHEN(Has(c.Get_Rem().Get_InfNF()))},
  {kSenderElectronicInvoice, WHEN(Has(c.Get_Rem().Get_InfNFe()))},
  {kSenderOtherDocument,     nullptr, COUNT(c.Get_Rem().Get_InfOutros()), 8},
  {kDispatcher},
  {kReceiver},
  {kAddressee},
};

}  // namespace

// Returns kStep, the namespace-scope table above.
Step PartiesStep() { return kStep; }

}  // namespace dacte
