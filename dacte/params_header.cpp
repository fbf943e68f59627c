/*
 * Sets the DACTE parameters of the header, identification, service taker and complement groups of
 * a CT-e. kHeader reads the Id twice: whole as chave_acesso, and through AfterThirdCharacter as
 * Barcode. It then takes the host's texts with HEADER rows. The other three tables read
 * c.Get_Ide() and c.Get_Compl() through VALUE and EITHER rows. kStep sets the four tables in
 * order, and within a table rows go top to bottom. That order decides which value is set last
 * where a name repeats, as with XCampo and XTexto.
 */
#include "dacte/params_header.h"

#include <algorithm>

#include "common/text/utf8.h"
#include "dacte/param_rows.h"

namespace dacte {

namespace {

// The Id without its first three characters ("CTe"): the key alone.
std::string AfterThirdCharacter(const std::string& id) {
  // pos is a byte offset into id. The loop counts characters rather than bytes, so a prefix
  // character that takes several bytes in UTF-8 is skipped whole.
  size_t pos = 0;
  // The loop stops after three characters or at the end of id, whichever comes first. std::max
  // keeps each step at least one byte, so pos grows on every pass even when Utf8CharLength returns
  // 0. For "CTe" followed by the key, three one-byte characters move pos from 0 to 1, 2, then 3.
  for (int chars = 0; chars < 3 && pos < id.size(); ++chars)
    pos += std::max<size_t>(cte::Utf8CharLength(id, pos), 1);  // a stray byte counts as a character
  // In that example substr(3) yields the key alone. An id of three or fewer one-byte characters
  // leaves pos equal to id.size(), which yields an empty string.
  return id.substr(pos);
}

// The host's texts are set after the key; UF and CEP may be set again by
// later steps from the document.
constexpr Setting kHeader[] = {
  VALUE ("chave_acesso", c, Get_Id()),
  MAPPED("Barcode",      c, Get_Id(), AfterThirdCharacter),
  HEADER("Nome",         Nome),
  HEADER("End",          End),
  HEADER("Bairro",       Bairro),
  HEADER("Mun",          Mun),
  HEADER("UF",           UF),
  HEADER("Telefone",     Telefone),
  HEADER("CEP",          CEP),
  HEADER("pFoto",        pFoto),
};

// Every row reads one field of the Ide group straight into a parameter of its own. No value is
// mapped and no list is read, so the block has no condition.
constexpr Setting kIdentification[] = {
  VALUE("CUF",        c.Get_Ide(), Get_CUF()),
  VALUE("CCT",        c.Get_Ide(), Get_CCT()),
  VALUE("CFOP",       c.Get_Ide(), Get_CFOP()),
  VALUE("natOp",      c.Get_Ide(), Get_NatOp()),
  VALUE("ForPag",     c.Get_Ide(), Get_ForPag()),
  VALUE("Mod_",       c.Get_Ide(), Get_Mod()),
  VALUE("Serie",      c.Get_Ide(), Get_Serie()),
  VALUE("NCT",        c.Get_Ide(), Get_NCT()),
  VALUE("DhEmi",      c.Get_Ide(), Get_DhEmi()),
  VALUE("TpImp",      c.Get_Ide(), Get_TpImp()),
  VALUE("TpEmis",     c.Get_Ide(), Get_TpEmis()),
  VALUE("CDV",        c.Get_Ide(), Get_CDV()),
  VALUE("TpAmb",      c.Get_Ide(), Get_TpAmb()),
  VALUE("TpCTe",      c.Get_Ide(), Get_TpCTe()),
  VALUE("ProcEmi",    c.Get_Ide(), Get_ProcEmi()),
  VALUE("VerProc",    c.Get_Ide(), Get_VerProc()),
  VALUE("RefCTE",     c.Get_Ide(), Get_RefCTE()),
  VALUE("CMunEmi",    c.Get_Ide(), Get_CMunEmi()),
  VALUE("XMunEmi",    c.Get_Ide(), Get_XMunEmi()),
  VALUE("UFEmi",      c.Get_Ide(), Get_UFEmi()),
  VALUE("Modal",      c.Get_Ide(), Get_Modal()),
  VALUE("TpServ",     c.Get_Ide(), Get_TpServ()),
  VALUE("cMunIni",    c.Get_Ide(), Get_CMunIni()),
  VALUE("XMunIni",    c.Get_Ide(), Get_XMunIni()),
  VALUE("UFIni",      c.Get_Ide(), Get_UFIni()),
  VALUE("CMunFim",    c.Get_Ide(), Get_CMunFim()),
  VALUE("XMunFim",    c.Get_Ide(), Get_XMunFim()),
  VALUE("UFFim",      c.Get_Ide(), Get_UFFim()),
  VALUE("Retira",     c.Get_Ide(), Get_Retira()),
  VALUE("Xdetretira", c.Get_Ide(), Get_XDetRetira()),
};

// Both taker groups are read; the one the document lacks sets nothing.
constexpr Setting kTaker[] = {
  VALUE ("Tomador03",    c.Get_Ide().Get_Toma03(),                Get_Toma()),
  VALUE ("TOM_SERV",     c.Get_Ide().Get_Toma4(),                 Get_Toma()),
  EITHER("CPF_CNPJ_TOM", c.Get_Ide().Get_Toma4(),                 Get_CNPJ(), Get_CPF()),
  VALUE ("IE_TOM",       c.Get_Ide().Get_Toma4(),                 Get_IE()),
  VALUE ("XNome_TOM",    c.Get_Ide().Get_Toma4(),                 Get_XNome()),
  VALUE ("XFant_TOM",    c.Get_Ide().Get_Toma4(),                 Get_XFant()),
  VALUE ("Fone_TOM",     c.Get_Ide().Get_Toma4(),                 Get_Fone()),
  VALUE ("XLgr_TOM",     c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_XLgr()),
  VALUE ("Nro_TOM",      c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_Nro()),
  VALUE ("XCpl_TOM",     c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_XCpl()),
  VALUE ("XBairro_TOM",  c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_XBairro()),
  VALUE ("CMun_TOM",     c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_CMun()),
  VALUE ("XMun_TOM",     c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_XMun()),
  VALUE ("CEP_TOM",      c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_CEP()),
  VALUE ("UF_TOM",       c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_UF()),
  VALUE ("CPais_TOM",    c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_CPais()),
  VALUE ("XPais_TOM",    c.Get_Ide().Get_Toma4().Get_EnderToma(), Get_XPais()),
};

// The fiscal observation comes last, so its XCampo and XTexto win over the
// contributor's when the document has both.
constexpr Setting kComplement[] = {
  VALUE("XCaracAd",        c.Get_Compl(),                            Get_XCaracAd()),
  VALUE("XCaracSer",       c.Get_Compl(),                            Get_XCaracSer()),
  VALUE("XEmi",            c.Get_Compl(),                            Get_XEmi()),
  VALUE("OrigCalc",        c.Get_Compl(),                            Get_OrigCalc()),
  VALUE("DestCalc",        c.Get_Compl(),                            Get_DestCalc()),
  VALUE("XObs",            c.Get_Compl(),                            Get_XObs()),
  VALUE("xOrig",           c.Get_Compl().Get_Fluxo(),                Get_XOrig()),
  VALUE("XDest",           c.Get_Compl().Get_Fluxo(),                Get_XDest()),
  VALUE("XRota",           c.Get_Compl().Get_Fluxo(),                Get_XRota()),
  VALUE("TpPer_Sem",       c.Get_Compl().Get_Entrega().Get_SemData(),   Get_TpPer()),
  VALUE("TpPer_Com",       c.Get_Compl().Get_Entrega().Get_ComData(),   Get_TpPer()),
  VALUE("DProg",           c.Get_Compl().Get_Entrega().Get_ComData(),   Get_DProg()),
  VALUE("TpPer_NoPeriodo", c.Get_Compl().Get_Entrega().Get_NoPeriodo(), Get_TpPer()),
  VALUE("DIni",            c.Get_Compl().Get_Entrega().Get_NoPeriodo(), Get_DIni()),
  VALUE("DFim",            c.Get_Compl().Get_Entrega().Get_NoPeriodo(), Get_DFim()),
  VALUE("TpHor_Sem",       c.Get_Compl().Get_Entrega().Get_SemHora(),   Get_TpHor()),
  VALUE("TpHor_Com",       c.Get_Compl().Get_Entrega().Get_ComHora(),   Get_TpHor()),
  VALUE("HProg",           c.Get_Compl().Get_Entrega().Get_ComHora(),   Get_HProg()),
  VALUE("Tphor",           c.Get_Compl().Get_Entrega().Get_NoInter(),   Get_Tphor()),
  VALUE("HIni",            c.Get_Compl().Get_Entrega().Get_NoInter(),   Get_HIni()),
  VALUE("HFim",            c.Get_Compl().Get_Entrega().Get_NoInter(),   Get_HFim()),
  VALUE("XCampo",          c.Get_Compl().Get_ObsCont(),              Get_XCampo()),
  VALUE("XTexto",          c.Get_Compl().Get_ObsCont(),              Get_XTexto()),
  VALUE("XCampo",          c.Get_Compl().Get_ObsFisco(),             Get_XCampo()),
  VALUE("XTexto",          c.Get_Compl().Get_ObsFisco(),             Get_XTexto()),
};

// No block here has a WHEN or a count, because none of the four tables reads a list item. kTaker
// sets Tomador03 from Toma03 and TOM_SERV from Toma4 under separate names, so both can be filled
// at once. In kComplement each delivery date or time group gets its own TpPer or TpHor name, so
// the groups never share one. Tphor, from NoInter, is spelled apart from TpHor_Sem and TpHor_Com.
constexpr Block kStep[] = {
  {kHeader},
  {kIdentification},
  {kTaker},
  {kComplement},
};

}  // namespace

// Returns kStep, the namespace-scope table above.
Step HeaderStep() { return kStep; }

}  // namespace dacte
