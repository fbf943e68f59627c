/*
 * Describes the CT-e form as data. There are 99 blocks, each pairing an editor object name with a
 * group path under the document root; kRows lists every field in the order the walks write it,
 * kPages gives the editors' tab captions, and FormRows turns the rows into editor presets. An
 * editor whose group holds a nested group is split into blocks before and after that group. For
 * example, "ValueListEditor7" writes emit, "ValueListEditor87" writes enderEmit, then
 * "ValueListEditor7" writes CRT, so walking the rows in order follows the nesting of the groups. A
 * [0] in a path names item 0 of a repeated element.
 */
#include "builders/cte/form/field_table.h"

#include <algorithm>

#include "platform/gui/form_kit.h"

namespace mirendal {

namespace {

using cte::gui::FieldBlock;
using cte::gui::FieldRow;
using cte::gui::kAttr;
using cte::gui::kLeaf;
using enum cte::gui::DateKind;
using enum cte::gui::OpenRule;

// The blocks: a run of rows that reads one editor and writes one group.
constexpr FieldBlock B1  { 1, "ValueListEditor8",  "infCte"};
// The ide rows on "ValueListEditor1": thirty fields, from cUF to indIEToma, stopping before the
// taker groups. dhEmi is the only date-time row here; "1.Novo CT-e" writes it even when empty and
// "Abrir CT-e" always converts it.
constexpr FieldBlock B2  { 2, "ValueListEditor1",  "infCte/ide"};
// toma3 holds a single row, toma, with sample "0"; its editor "ValueListEditor5" appears in no
// other block.
constexpr FieldBlock B3  { 3, "ValueListEditor5",  "infCte/ide/toma3"};
// The first of two blocks for toma4 on "ValueListEditor76": toma and the taker's identity rows.
// All are blank in the samples, so "1.Novo CT-e" writes none of them until something is typed.
constexpr FieldBlock B4  { 4, "ValueListEditor76", "infCte/ide/toma4"};
// The taker's address, ten rows on "ValueListEditor77". It sits between the two toma4 blocks, so
// enderToma is written before the taker's email.
constexpr FieldBlock B5  { 5, "ValueListEditor77", "infCte/ide/toma4/enderToma"};
// Back on "ValueListEditor76" for email, the one toma4 row with rule Skip. "Abrir CT-e" leaves it
// out, while "1.Novo CT-e" still writes it when its cleaned text is not empty.
constexpr FieldBlock B6  { 6, "ValueListEditor76", "infCte/ide/toma4"};
// The second ide block on "ValueListEditor1", after toma3 and toma4. "1.Novo CT-e" always writes
// dhCont, as it does dhEmi, and xJust (up to 256) is cleaned like any text row.
constexpr FieldBlock B7  { 7, "ValueListEditor1",  "infCte/ide"};
// compl's leading fields xCaracAd (15), xCaracSer (30) and xEmi (20) from "ValueListEditor6"; the
// same editor resumes in block 18, after fluxo and Entrega.
constexpr FieldBlock B8  { 8, "ValueListEditor6",  "infCte/compl"};
// fluxo's xOrig on "ValueListEditor25". The block is split so that block 10's pass item lands
// between xOrig and xDest.
constexpr FieldBlock B9  { 9, "ValueListEditor25", "infCte/compl/fluxo"};
// pass is repeated: "1.Novo CT-e" appends item 0 before the xPass row, and "Abrir CT-e" expects
// that item in the loaded file.
constexpr FieldBlock B10 {10, "ValueListEditor79", "infCte/compl/fluxo/pass[0]"};
// fluxo resumes on "ValueListEditor25" with xDest and xRota (at most 10) after the pass item.
constexpr FieldBlock B11 {11, "ValueListEditor25", "infCte/compl/fluxo"};
// Entrega is split into six groups, each with its own editor. semData carries tpPer alone, with
// sample "0"; it is the only one of the three period groups whose tpPer has a sample.
constexpr FieldBlock B12 {12, "ValueListEditor78", "infCte/compl/Entrega/semData"};
// comData pairs tpPer with dProg, a Date row. "1.Novo CT-e" writes dProg as YYYY-MM-DD only when
// typed; "Abrir CT-e" always passes it through DateOf.
constexpr FieldBlock B13 {13, "ValueListEditor81", "infCte/compl/Entrega/comData"};
// noPeriodo holds tpPer and the two Date rows dIni and dFim; their samples, 2025-03-11 and
// 2025-03-13, bracket the comData sample 2025-03-12.
constexpr FieldBlock B14 {14, "ValueListEditor82", "infCte/compl/Entrega/noPeriodo"};
// semHora mirrors semData for the time part: a single tpHor with sample "0".
constexpr FieldBlock B15 {15, "ValueListEditor83", "infCte/compl/Entrega/semHora"};
// comHora's hProg is a time kept as text: type 'T', length 8, no date kind. "1.Novo CT-e" cleans
// it like any field, while "Abrir CT-e" always runs it through TimeOf; the sample "14:00:00" fills
// the 8 characters of HH:NN:SS.
constexpr FieldBlock B16 {16, "ValueListEditor84", "infCte/compl/Entrega/comHora"};
// noInter holds tpHor and the window hIni to hFim (samples 08:00:00 to 18:00:00), handled like
// hProg. Its keys start with capitals where the element names do not.
constexpr FieldBlock B17 {17, "ValueListEditor85", "infCte/compl/Entrega/noInter"};
// compl's remaining fields on "ValueListEditor6": origCalc and destCalc (40 each), and xObs, up to
// 2000 characters.
constexpr FieldBlock B18 {18, "ValueListEditor6",  "infCte/compl"};
// ObsCont on "ValueListEditor13": xCampo is written as an attribute of the group and xTexto (160)
// as a leaf.
constexpr FieldBlock B19 {19, "ValueListEditor13", "infCte/compl/ObsCont"};
// ObsFisco has the same two fields as ObsCont, but xTexto is limited to 60.
constexpr FieldBlock B20 {20, "ValueListEditor86", "infCte/compl/ObsFisco"};
// emit's identity on "ValueListEditor7"; IE and IEST are cleaned as 'C', unlike the 'N' rows CNPJ
// and CPF.
constexpr FieldBlock B21 {21, "ValueListEditor7",  "infCte/emit"};
// The issuer's address on "ValueListEditor87": nine rows, with no cPais or xPais. The form shows
// UF before CEP (see kShownBefore), though CEP is written first.
constexpr FieldBlock B22 {22, "ValueListEditor87", "infCte/emit/enderEmit"};
// CRT is the only emit row after the address, back on "ValueListEditor7", with sample "3".
constexpr FieldBlock B23 {23, "ValueListEditor7",  "infCte/emit"};
// rem's identity on "ValueListEditor26", ending with fone; its email follows the address in block
// 26.
constexpr FieldBlock B24 {24, "ValueListEditor26", "infCte/rem"};
// The sender's address on "ValueListEditor9", ten rows. xLgr allows 255 here and in every other
// party address except enderEmit, which allows 60.
constexpr FieldBlock B25 {25, "ValueListEditor9",  "infCte/rem/enderReme"};
// The sender's email, closing rem on "ValueListEditor26".
constexpr FieldBlock B26 {26, "ValueListEditor26", "infCte/rem"};
// exped's identity on "ValueListEditor11": five rows, without xFant, all blank in the samples.
constexpr FieldBlock B27 {27, "ValueListEditor11", "infCte/exped"};
// The dispatcher's address on "ValueListEditor12": the same ten rows as enderReme, all blank.
constexpr FieldBlock B28 {28, "ValueListEditor12", "infCte/exped/enderExped"};
// exped's email, back on "ValueListEditor11" after the address.
constexpr FieldBlock B29 {29, "ValueListEditor11", "infCte/exped"};
// receb on "ValueListEditor14" repeats the exped layout.
constexpr FieldBlock B30 {30, "ValueListEditor14", "infCte/receb"};
// The receiver's address on "ValueListEditor15", blank like enderExped.
constexpr FieldBlock B31 {31, "ValueListEditor15", "infCte/receb/enderReceb"};
// receb's email, after enderReceb.
constexpr FieldBlock B32 {32, "ValueListEditor14", "infCte/receb"};
// dest on "ValueListEditor16": the usual party rows plus ISUF (9 digits).
constexpr FieldBlock B33 {33, "ValueListEditor16", "infCte/dest"};
// The recipient's address on "ValueListEditor17". Its key "XBairro" differs in case from the
// "xBairro" of the other addresses; values are looked up by key, so the editor must use this
// spelling.
constexpr FieldBlock B34 {34, "ValueListEditor17", "infCte/dest/enderDest"};
// dest's email, closing the party blocks.
constexpr FieldBlock B35 {35, "ValueListEditor16", "infCte/dest"};
// vPrest on "ValueListEditor19": vTPrest and vRec, both 1500.00 in the samples.
constexpr FieldBlock B36 {36, "ValueListEditor19", "infCte/vPrest"};
// Comp is repeated, and "1.Novo CT-e" appends item 0 before xNome. The single sample component
// (FRETE PESO, 1500.00) equals vTPrest.
constexpr FieldBlock B37 {37, "ValueListEditor20", "infCte/vPrest/Comp[0]"};
constexpr FieldBlock B38 {38, "ValueListEditor24", "infCte/imp/ICMS/ICMS00"};
// ICMS20 adds pRedBC. Its samples are blank, so by default "1.Novo CT-e" writes none of its rows
// until something is typed.
constexpr FieldBlock B39 {39, "ValueListEditor27", "infCte/imp/ICMS/ICMS20"};
// ICMS45 holds only CST.
constexpr FieldBlock B40 {40, "ValueListEditor28", "infCte/imp/ICMS/ICMS45"};
// ICMS60 is written in the order vBCSTRet, vICMSSTRet, pICMSSTRet, vCred, as in the binding; the
// form shows PICMSSTRet before VICMSSTRet (see kShownBefore).
constexpr FieldBlock B41 {41, "ValueListEditor29", "infCte/imp/ICMS/ICMS60"};
// ICMS90 has ICMS20's fields plus vCred, on "ValueListEditor31".
constexpr FieldBlock B42 {42, "ValueListEditor31", "infCte/imp/ICMS/ICMS90"};
// ICMSOutraUF on "ValueListEditor4": each element carries the suffix OutraUF, and every key except
// CST starts with a capital.
constexpr FieldBlock B43 {43, "ValueListEditor4",  "infCte/imp/ICMS/ICMSOutraUF"};
// ICMSSN holds CST and indSN, a single digit.
constexpr FieldBlock B44 {44, "ValueListEditor21", "infCte/imp/ICMS/ICMSSN"};
// imp's own leaves come after all seven ICMS blocks; the vTotTrib sample, 180.00, matches ICMS00's
// vICMS. "ValueListEditor22" also gets a second VTotTrib and InfAdFisco row from kUnreadRows,
// which lookups never reach.
constexpr FieldBlock B45 {45, "ValueListEditor22", "infCte/imp"};
// ICMSUFFim on "ValueListEditor18": seven rows, with percentages of 5 and values of 15 characters,
// all blank.
constexpr FieldBlock B46 {46, "ValueListEditor18", "infCte/imp/ICMSUFFim"};
// infCarga on "ValueListEditor32": vCarga 25000.00 and the predominant product. vCargaAverb
// follows in block 49, after the infQ item.
constexpr FieldBlock B47 {47, "ValueListEditor32", "infCte/infCTeNorm/infCarga"};
// infQ is repeated. Item 0 gets cUnid "01", tpMed "PESO BRUTO" and qCarga "1200.0000", which has
// four decimals where the other sample values have two.
constexpr FieldBlock B48 {48, "ValueListEditor33", "infCte/infCTeNorm/infCarga/infQ[0]"};
// vCargaAverb closes infCarga; its sample equals vCarga.
constexpr FieldBlock B49 {49, "ValueListEditor32", "infCte/infCTeNorm/infCarga"};
constexpr FieldBlock B50 {50, "ValueListEditor35", "infCte/infCTeNorm/infDoc/infNF[0]"};
// The load unit under infNF, item 0 of infUnidCarga, appended after the infNF item (outer first).
// The block is split so its seal comes before qtdRat.
constexpr FieldBlock B51 {51, "ValueListEditor34", "infCte/infCTeNorm/infDoc/infNF[0]/infUnidCarga[0]"};
// The seal of that load unit on "ValueListEditor40": item 0 of lacUnidCarga, three levels of items
// deep.
constexpr FieldBlock B52 {52, "ValueListEditor40", "infCte/infCTeNorm/infDoc/infNF[0]/infUnidCarga[0]/lacUnidCarga[0]"};
// qtdRat closes infNF's load unit, back on "ValueListEditor34".
constexpr FieldBlock B53 {53, "ValueListEditor34", "infCte/infCTeNorm/infDoc/infNF[0]/infUnidCarga[0]"};
// The transport unit under infNF on "ValueListEditor2", split around its seal and its nested load
// unit; its qtdRat is in block 59.
constexpr FieldBlock B54 {54, "ValueListEditor2",  "infCte/infCTeNorm/infDoc/infNF[0]/infUnidTransp[0]"};
// The seal of the transport unit, on "ValueListEditor3".
constexpr FieldBlock B55 {55, "ValueListEditor3",  "infCte/infCTeNorm/infDoc/infNF[0]/infUnidTransp[0]/lacUnidTransp[0]"};
// The load unit nested in the transport unit, on "ValueListEditor10", split around its own seal.
constexpr FieldBlock B56 {56, "ValueListEditor10", "infCte/infCTeNorm/infDoc/infNF[0]/infUnidTransp[0]/infUnidCarga[0]"};
// That load unit's seal, the fourth level of items under infNF, on "ValueListEditor30".
constexpr FieldBlock B57 {57, "ValueListEditor30", "infCte/infCTeNorm/infDoc/infNF[0]/infUnidTransp[0]/infUnidCarga[0]/lacUnidCarga[0]"};
// qtdRat of the nested load unit, back on "ValueListEditor10".
constexpr FieldBlock B58 {58, "ValueListEditor10", "infCte/infCTeNorm/infDoc/infNF[0]/infUnidTransp[0]/infUnidCarga[0]"};
// qtdRat of the transport unit, the last row written under infNF[0].
constexpr FieldBlock B59 {59, "ValueListEditor2",  "infCte/infCTeNorm/infDoc/infNF[0]/infUnidTransp[0]"};
// infNFe item 0 on "ValueListEditor52": chave (44 digits), PIN, and dPrev, a Date row opened Raw,
// with sample 2025-03-14.
constexpr FieldBlock B60 {60, "ValueListEditor52", "infCte/infCTeNorm/infDoc/infNFe[0]"};
// Blocks 61 to 69 repeat the unit layout of blocks 51 to 59 under infNFe[0], on editors 53 to 58.
constexpr FieldBlock B61 {61, "ValueListEditor53", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidCarga[0]"};
// The seal of infNFe's load unit, on "ValueListEditor54".
constexpr FieldBlock B62 {62, "ValueListEditor54", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidCarga[0]/lacUnidCarga[0]"};
// qtdRat of that load unit, back on "ValueListEditor53".
constexpr FieldBlock B63 {63, "ValueListEditor53", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidCarga[0]"};
// infNFe's transport unit on "ValueListEditor55", split around its seal and nested load unit.
constexpr FieldBlock B64 {64, "ValueListEditor55", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]"};
// The seal of infNFe's transport unit, on "ValueListEditor56".
constexpr FieldBlock B65 {65, "ValueListEditor56", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/lacUnidTransp[0]"};
// The load unit nested in infNFe's transport unit, on "ValueListEditor57".
constexpr FieldBlock B66 {66, "ValueListEditor57", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/infUnidCarga[0]"};
// Its seal, on "ValueListEditor58".
constexpr FieldBlock B67 {67, "ValueListEditor58", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/infUnidCarga[0]/lacUnidCarga[0]"};
// qtdRat of the nested load unit.
constexpr FieldBlock B68 {68, "ValueListEditor57", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/infUnidCarga[0]"};
// qtdRat of the transport unit, closing infNFe[0].
constexpr FieldBlock B69 {69, "ValueListEditor55", "infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]"};
// infOutros item 0 on "ValueListEditor41". Unlike infNF, its dEmi and dPrev are AlwaysDate, so
// "Abrir CT-e" converts them; the samples 2025-03-10 and 2025-03-14 are in ISO form, so a saved
// sample opens again.
constexpr FieldBlock B70 {70, "ValueListEditor41", "infCte/infCTeNorm/infDoc/infOutros[0]"};
// Blocks 71 to 79 repeat the unit layout once more under infOutros[0], on editors 42 to 47.
constexpr FieldBlock B71 {71, "ValueListEditor42", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidCarga[0]"};
// The seal of infOutros' load unit, on "ValueListEditor43".
constexpr FieldBlock B72 {72, "ValueListEditor43", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidCarga[0]/lacUnidCarga[0]"};
// qtdRat of that load unit, back on "ValueListEditor42".
constexpr FieldBlock B73 {73, "ValueListEditor42", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidCarga[0]"};
// infOutros' transport unit on "ValueListEditor44".
constexpr FieldBlock B74 {74, "ValueListEditor44", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidTransp[0]"};
// Its seal, on "ValueListEditor45".
constexpr FieldBlock B75 {75, "ValueListEditor45", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidTransp[0]/lacUnidTransp[0]"};
// The load unit nested in that transport unit, on "ValueListEditor46".
constexpr FieldBlock B76 {76, "ValueListEditor46", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidTransp[0]/infUnidCarga[0]"};
// Its seal, on "ValueListEditor47".
constexpr FieldBlock B77 {77, "ValueListEditor47", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidTransp[0]/infUnidCarga[0]/lacUnidCarga[0]"};
// qtdRat of the nested load unit.
constexpr FieldBlock B78 {78, "ValueListEditor46", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidTransp[0]/infUnidCarga[0]"};
// qtdRat of the transport unit, closing infOutros[0].
constexpr FieldBlock B79 {79, "ValueListEditor44", "infCte/infCTeNorm/infDoc/infOutros[0]/infUnidTransp[0]"};
// emiDocAnt item 0 on "ValueListEditor36"; all five rows are blank.
constexpr FieldBlock B80 {80, "ValueListEditor36", "infCte/infCTeNorm/docAnt/emiDocAnt[0]"};
// The paper previous document. The path opens idDocAnt[0] and then idDocAntPap[0], appended outer
// first before tpDoc. dEmi is a Date row opened Raw.
constexpr FieldBlock B81 {81, "ValueListEditor37", "infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[0]/idDocAntPap[0]"};
// The electronic previous document, under the same idDocAnt[0] as block 81, holding chCTe (44).
constexpr FieldBlock B82 {82, "ValueListEditor39", "infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[0]/idDocAntEle[0]"};
// infModal's versaoModal is an attribute with sample "3.00", like versao in block 1.
constexpr FieldBlock B83 {83, "ValueListEditor23", "infCte/infCTeNorm/infModal"};
// veicNovos item 0: chassi (17), colour, model, and the two values.
constexpr FieldBlock B84 {84, "ValueListEditor74", "infCte/infCTeNorm/veicNovos[0]"};
// fat on "ValueListEditor48": vOrig 1500.00, vDesc blank, vLiq 1500.00.
constexpr FieldBlock B85 {85, "ValueListEditor48", "infCte/infCTeNorm/cobr/fat"};
// dup item 0: nDup "001", dVenc 2025-04-09 (a Date row opened Raw), and vDup 1500.00, equal to
// vOrig.
constexpr FieldBlock B86 {86, "ValueListEditor49", "infCte/infCTeNorm/cobr/dup[0]"};
// infCteSub on "ValueListEditor99", split around tomaICMS; indAlteraToma follows in block 91.
constexpr FieldBlock B87 {87, "ValueListEditor99", "infCte/infCTeNorm/infCteSub"};
// tomaICMS on "ValueListEditor98": refNFe comes before the refNF group, and refCte after it in
// block 90.
constexpr FieldBlock B88 {88, "ValueListEditor98", "infCte/infCTeNorm/infCteSub/tomaICMS"};
// refNF on "ValueListEditor103", eight rows. CPF has rule Skip, and dEmi is a Date row opened Raw.
constexpr FieldBlock B89 {89, "ValueListEditor103", "infCte/infCTeNorm/infCteSub/tomaICMS/refNF"};
// refCte closes tomaICMS, back on "ValueListEditor98".
constexpr FieldBlock B90 {90, "ValueListEditor98", "infCte/infCTeNorm/infCteSub/tomaICMS"};
// indAlteraToma, skipped by "Abrir CT-e", closes infCteSub.
constexpr FieldBlock B91 {91, "ValueListEditor99", "infCte/infCTeNorm/infCteSub"};
// infGlobalizado's xObs, up to 256 characters.
constexpr FieldBlock B92 {92, "ValueListEditor38", "infCte/infCTeNorm/infGlobalizado"};
// infCTeMultimodal item 0, with its 44-digit key.
constexpr FieldBlock B93 {93, "ValueListEditor51", "infCte/infCTeNorm/infServVinc/infCTeMultimodal[0]"};
// infCteComp holds a single 44-digit key.
constexpr FieldBlock B94 {94, "ValueListEditor75", "infCte/infCteComp"};
// infCteAnu: a key plus dEmi, a Date row opened Raw.
constexpr FieldBlock B95 {95, "ValueListEditor97", "infCte/infCteAnu"};
// autXML item 0, with CNPJ and CPF.
constexpr FieldBlock B96 {96, "ValueListEditor50", "infCte/autXML[0]"};
// infRespTec on "ValueListEditor59": six rows; fone allows 12 here, against 14 in the party
// blocks.
constexpr FieldBlock B97 {97, "ValueListEditor59", "infCte/infRespTec"};
// infSolicNFF's xSolic, up to 1000 characters.
constexpr FieldBlock B98 {98, "ValueListEditor61", "infCte/infSolicNFF"};
// The only group outside infCte: infCTeSupl is resolved directly from root. As the last block, its
// number 99 is the upper bound of the second walk in "1.Novo CT-e".
constexpr FieldBlock B99 {99, "ValueListEditor60", "infCTeSupl"};

// Each row: key as the form spells it, element written, attribute or leaf,
// CleanField type and maximum length ('\0' for dates), the date conversion of
// "1.Novo CT-e", what "Abrir CT-e" does with it, and the start value (dates in
// ISO form, shown in the user's locale). The samples make a road CT-e of a
// carrier in São Paulo taking auto parts from Campinas to Belo Horizonte; its
// Id and cDV are the access key of those fields. Every row that "Abrir CT-e"
// always converts holds a date or time, so a saved sample opens again.
constexpr FieldRow kRows[] = {
//   block  key                element            kind   type   len  date      open            start value
    // 1. InfCTe
    {&B1,   "Versao",         "versao",         kAttr, 'N',   -1, None,     Raw,            "3.00"},
    {&B1,   "Id",             "Id",             kAttr, 'C',   47, None,     Raw,            "CTe35250311222333000181570010000012341102938476"},
    // 2. InfCTe › Ide
    {&B2,   "cUF",            "cUF",            kLeaf, 'N',    2, None,     Raw,            "35"},
    {&B2,   "cCT",            "cCT",            kLeaf, 'N',    8, None,     Raw,            "10293847"},
    {&B2,   "CFOP",           "CFOP",           kLeaf, 'N',    4, None,     Raw,            "6352"},
    {&B2,   "natOp",          "natOp",          kLeaf, 'C',   60, None,     Raw,            "PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"},
    {&B2,   "mod",            "mod",            kLeaf, 'C',    2, None,     Raw,            "57"},
    {&B2,   "serie",          "serie",          kLeaf, 'N',    3, None,     Raw,            "1"},
    {&B2,   "nCT",            "nCT",            kLeaf, 'N',    9, None,     Raw,            "1234"},
    {&B2,   "dhEmi",          "dhEmi",          kLeaf, '\0',   -1, DateTime, AlwaysDateTime, "2025-03-10T09:30:00"},
    {&B2,   "tpImp",          "tpImp",          kLeaf, 'N',    1, None,     Raw,            "1"},
    {&B2,   "tpEmis",         "tpEmis",         kLeaf, 'N',    1, None,     Raw,            "1"},
    {&B2,   "cDV",            "cDV",            kLeaf, 'N',    1, None,     Raw,            "6"},
    {&B2,   "tpAmb",          "tpAmb",          kLeaf, 'N',    1, None,     Raw,            "2"},
    {&B2,   "tpCTe",          "tpCTe",          kLeaf, 'N',    1, None,     Raw,            "0"},
    {&B2,   "procEmi",        "procEmi",        kLeaf, 'N',    1, None,     Raw,            "0"},
    {&B2,   "verProc",        "verProc",        kLeaf, 'C',   20, None,     Raw,            "MIRENDAL 1.0"},
    {&B2,   "IndGlobalizado", "indGlobalizado", kLeaf, 'N',    1, None,     Raw,            ""},
    {&B2,   "CMunEnv",        "cMunEnv",        kLeaf, 'N',    7, None,     Raw,            "3550308"},
    {&B2,   "xMunEnv",        "xMunEnv",        kLeaf, 'C',   60, None,     Raw,            "SÃO PAULO"},
    {&B2,   "UFEnv",          "UFEnv",          kLeaf, 'C',    2, None,     Raw,            "SP"},
    {&B2,   "modal",          "modal",          kLeaf, 'N',    2, None,     Raw,            "01"},
    {&B2,   "TpServ",         "tpServ",         kLeaf, 'N',    1, None,     Raw,            "0"},
    {&B2,   "CMunIni",        "cMunIni",        kLeaf, 'N',    7, None,     Raw,            "3509502"},
    {&B2,   "xMunIni",        "xMunIni",        kLeaf, 'C',   60, None,     Raw,            "CAMPINAS"},
    {&B2,   "UFIni",          "UFIni",          kLeaf, 'C',    2, None,     Raw,            "SP"},
    {&B2,   "cMunFim",        "cMunFim",        kLeaf, 'N',    7, None,     Raw,            "3106200"},
    {&B2,   "xMunFim",        "xMunFim",        kLeaf, 'C',   60, None,     Raw,            "BELO HORIZONTE"},
    {&B2,   "UFFim",          "UFFim",          kLeaf, 'C',    2, None,     Raw,            "MG"},
    {&B2,   "Retira",         "retira",         kLeaf, 'N',    1, None,     Raw,            "1"},
    {&B2,   "XDetRetira",     "xDetRetira",     kLeaf, 'C',  160, None,     Raw,            ""},
    {&B2,   "IndIEToma",      "indIEToma",      kLeaf, 'C',    1, None,     Raw,            "1"},
    // 3. InfCTe › Ide › Toma3
    {&B3,   "toma",           "toma",           kLeaf, 'N',    1, None,     Raw,            "0"},
    // 4. InfCTe › Ide › Toma4
    {&B4,   "toma",           "toma",           kLeaf, 'N',    1, None,     Raw,            ""},
    {&B4,   "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            ""},
    {&B4,   "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B4,   "IE",             "IE",             kLeaf, 'N',   14, None,     Raw,            ""},
    {&B4,   "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            ""},
    {&B4,   "xFant",          "xFant",          kLeaf, 'C',   60, None,     Raw,            ""},
    {&B4,   "fone",           "fone",           kLeaf, 'N',   14, None,     Raw,            ""},
    // 5. InfCTe › Ide › Toma4 › EnderToma
    {&B5,   "xLgr",           "xLgr",           kLeaf, 'C',  255, None,     Raw,            ""},
    {&B5,   "nro",            "nro",            kLeaf, 'C',   60, None,     Raw,            ""},
    {&B5,   "xCpl",           "xCpl",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B5,   "xBairro",        "xBairro",        kLeaf, 'C',   60, None,     Raw,            ""},
    {&B5,   "cMun",           "cMun",           kLeaf, 'N',    7, None,     Raw,            ""},
    {&B5,   "xMun",           "xMun",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B5,   "CEP",            "CEP",            kLeaf, 'N',    8, None,     Raw,            ""},
    {&B5,   "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            ""},
    {&B5,   "cPais",          "cPais",          kLeaf, 'N',    4, None,     Raw,            ""},
    {&B5,   "xPais",          "xPais",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 6. InfCTe › Ide › Toma4
    {&B6,   "Email",          "email",          kLeaf, 'C',   60, None,     Skip,           ""},
    // 7. InfCTe › Ide
    {&B7,   "dhCont",         "dhCont",         kLeaf, '\0',   -1, DateTime, AlwaysDateTime, "2025-03-10T09:30:00"},
    {&B7,   "xJust",          "xJust",          kLeaf, 'C',  256, None,     Raw,            "FALHA DE COMUNICACAO COM A SEFAZ AUTORIZADORA"},
    // 8. InfCTe › Compl
    {&B8,   "xCaracAd",       "xCaracAd",       kLeaf, 'C',   15, None,     Raw,            "ENTREGA NORMAL"},
    {&B8,   "xCaracSer",      "xCaracSer",      kLeaf, 'C',   30, None,     Raw,            "RODOVIÁRIO"},
    {&B8,   "xEmi",           "xEmi",           kLeaf, 'C',   20, None,     Raw,            "JOÃO DA SILVA"},
    // 9. InfCTe › Compl › Fluxo
    {&B9,   "xOrig",          "xOrig",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 10. InfCTe › Compl › Fluxo › Pass
    {&B10,  "xPass",          "xPass",          kLeaf, 'C',   15, None,     Raw,            ""},
    // 11. InfCTe › Compl › Fluxo
    {&B11,  "xDest",          "xDest",          kLeaf, 'C',   60, None,     Raw,            ""},
    {&B11,  "xRota",          "xRota",          kLeaf, 'C',   10, None,     Raw,            ""},
    // 12. InfCTe › Compl › Entrega › SemData
    {&B12,  "tpPer",          "tpPer",          kLeaf, 'N',    1, None,     Raw,            "0"},
    // 13. InfCTe › Compl › Entrega › ComData
    {&B13,  "tpPer",          "tpPer",          kLeaf, 'N',    1, None,     Raw,            ""},
    {&B13,  "dProg",          "dProg",          kLeaf, '\0',   -1, Date,     AlwaysDate,     "2025-03-12"},
    // 14. InfCTe › Compl › Entrega › noPeriodo
    {&B14,  "tpPer",          "tpPer",          kLeaf, 'N',    1, None,     Raw,            ""},
    {&B14,  "dIni",           "dIni",           kLeaf, '\0',   -1, Date,     AlwaysDate,     "2025-03-11"},
    {&B14,  "dFim",           "dFim",           kLeaf, '\0',   -1, Date,     AlwaysDate,     "2025-03-13"},
    // 15. InfCTe › Compl › Entrega › semHora
    {&B15,  "tpHor",          "tpHor",          kLeaf, 'N',    1, None,     Raw,            "0"},
    // 16. InfCTe › Compl › Entrega › comHora
    {&B16,  "tpHor",          "tpHor",          kLeaf, 'N',    1, None,     Raw,            ""},
    {&B16,  "hProg",          "hProg",          kLeaf, 'T',    8, None,     AlwaysTime,     "14:00:00"},
    // 17. InfCTe › Compl › Entrega › noInter
    {&B17,  "TpHor",          "tpHor",          kLeaf, 'N',    1, None,     Raw,            ""},
    {&B17,  "HIni",           "hIni",           kLeaf, 'T',    8, None,     AlwaysTime,     "08:00:00"},
    {&B17,  "HFim",           "hFim",           kLeaf, 'T',    8, None,     AlwaysTime,     "18:00:00"},
    // 18. InfCTe › Compl
    {&B18,  "origCalc",       "origCalc",       kLeaf, 'C',   40, None,     Raw,            "CAMPINAS"},
    {&B18,  "destCalc",       "destCalc",       kLeaf, 'C',   40, None,     Raw,            "BELO HORIZONTE"},
    {&B18,  "xObs",           "xObs",           kLeaf, 'C', 2000, None,     Raw,            "CARGA PALETIZADA. MANUSEAR COM CUIDADO."},
    // 19. InfCTe › Compl › ObsCont
    {&B19,  "xCampo",         "xCampo",         kAttr, 'C',   20, None,     Raw,            ""},
    {&B19,  "xTexto",         "xTexto",         kLeaf, 'C',  160, None,     Raw,            ""},
    // 20. InfCTe › Compl › ObsFisco
    {&B20,  "xCampo",         "xCampo",         kAttr, 'C',   20, None,     Raw,            ""},
    {&B20,  "xTexto",         "xTexto",         kLeaf, 'C',   60, None,     Raw,            ""},
    // 21. InfCTe › Emit
    {&B21,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            "11222333000181"},
    {&B21,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B21,  "IE",             "IE",             kLeaf, 'C',   14, None,     Raw,            "111222333444"},
    {&B21,  "IEST",           "IEST",           kLeaf, 'C',   14, None,     Raw,            ""},
    {&B21,  "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            "TRANSPORTADORA EXEMPLO LTDA"},
    {&B21,  "xFant",          "xFant",          kLeaf, 'C',   60, None,     Raw,            "EXEMPLO CARGAS"},
    // 22. InfCTe › Emit › EnderEmit
    {&B22,  "xLgr",           "xLgr",           kLeaf, 'C',   60, None,     Raw,            "AVENIDA PAULISTA"},
    {&B22,  "nro",            "nro",            kLeaf, 'C',   60, None,     Raw,            "1000"},
    {&B22,  "xCpl",           "xCpl",           kLeaf, 'C',   60, None,     Raw,            "SALA 101"},
    {&B22,  "xBairro",        "xBairro",        kLeaf, 'C',   60, None,     Raw,            "BELA VISTA"},
    {&B22,  "cMun",           "cMun",           kLeaf, 'N',    7, None,     Raw,            "3550308"},
    {&B22,  "xMun",           "xMun",           kLeaf, 'C',   60, None,     Raw,            "SÃO PAULO"},
    {&B22,  "CEP",            "CEP",            kLeaf, 'N',    8, None,     Raw,            "01310100"},
    {&B22,  "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            "SP"},
    {&B22,  "fone",           "fone",           kLeaf, 'N',   14, None,     Raw,            "1133334444"},
    // 23. InfCTe › Emit
    {&B23,  "CRT",            "CRT",            kLeaf, 'C',    1, None,     Raw,            "3"},
    // 24. InfCTe › Rem
    {&B24,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            "45123456000187"},
    {&B24,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B24,  "IE",             "IE",             kLeaf, 'C',   14, None,     Raw,            "222333444555"},
    {&B24,  "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            "INDÚSTRIA DE PEÇAS MODELO S.A."},
    {&B24,  "xFant",          "xFant",          kLeaf, 'C',   60, None,     Raw,            "MODELO PEÇAS"},
    {&B24,  "fone",           "fone",           kLeaf, 'N',   14, None,     Raw,            "1932324545"},
    // 25. InfCTe › Rem › EnderReme
    {&B25,  "xLgr",           "xLgr",           kLeaf, 'C',  255, None,     Raw,            "RUA DAS INDÚSTRIAS"},
    {&B25,  "nro",            "nro",            kLeaf, 'C',   60, None,     Raw,            "250"},
    {&B25,  "xCpl",           "xCpl",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B25,  "xBairro",        "xBairro",        kLeaf, 'C',   60, None,     Raw,            "DISTRITO INDUSTRIAL"},
    {&B25,  "cMun",           "cMun",           kLeaf, 'N',    7, None,     Raw,            "3509502"},
    {&B25,  "xMun",           "xMun",           kLeaf, 'C',   60, None,     Raw,            "CAMPINAS"},
    {&B25,  "CEP",            "CEP",            kLeaf, 'N',    8, None,     Raw,            "13054700"},
    {&B25,  "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            "SP"},
    {&B25,  "cPais",          "cPais",          kLeaf, 'N',    4, None,     Raw,            "1058"},
    {&B25,  "xPais",          "xPais",          kLeaf, 'C',   60, None,     Raw,            "BRASIL"},
    // 26. InfCTe › Rem
    {&B26,  "Email",          "email",          kLeaf, 'C',   60, None,     Raw,            "logistica@modelopecas.com.br"},
    // 27. InfCTe › Exped
    {&B27,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            ""},
    {&B27,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B27,  "IE",             "IE",             kLeaf, 'C',   14, None,     Raw,            ""},
    {&B27,  "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            ""},
    {&B27,  "fone",           "fone",           kLeaf, 'N',   14, None,     Raw,            ""},
    // 28. InfCTe › Exped › EnderExped
    {&B28,  "xLgr",           "xLgr",           kLeaf, 'C',  255, None,     Raw,            ""},
    {&B28,  "nro",            "nro",            kLeaf, 'C',   60, None,     Raw,            ""},
    {&B28,  "xCpl",           "xCpl",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B28,  "xBairro",        "xBairro",        kLeaf, 'C',   60, None,     Raw,            ""},
    {&B28,  "cMun",           "cMun",           kLeaf, 'N',    7, None,     Raw,            ""},
    {&B28,  "xMun",           "xMun",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B28,  "CEP",            "CEP",            kLeaf, 'N',    8, None,     Raw,            ""},
    {&B28,  "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            ""},
    {&B28,  "cPais",          "cPais",          kLeaf, 'N',    4, None,     Raw,            ""},
    {&B28,  "xPais",          "xPais",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 29. InfCTe › Exped
    {&B29,  "Email",          "email",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 30. InfCTe › Receb
    {&B30,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            ""},
    {&B30,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B30,  "IE",             "IE",             kLeaf, 'C',   14, None,     Raw,            ""},
    {&B30,  "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            ""},
    {&B30,  "fone",           "fone",           kLeaf, 'N',   14, None,     Raw,            ""},
    // 31. InfCTe › Receb › EnderReceb
    {&B31,  "xLgr",           "xLgr",           kLeaf, 'C',  255, None,     Raw,            ""},
    {&B31,  "nro",            "nro",            kLeaf, 'C',   60, None,     Raw,            ""},
    {&B31,  "xCpl",           "xCpl",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B31,  "xBairro",        "xBairro",        kLeaf, 'C',   60, None,     Raw,            ""},
    {&B31,  "cMun",           "cMun",           kLeaf, 'N',    7, None,     Raw,            ""},
    {&B31,  "xMun",           "xMun",           kLeaf, 'C',   60, None,     Raw,            ""},
    {&B31,  "CEP",            "CEP",            kLeaf, 'N',    8, None,     Raw,            ""},
    {&B31,  "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            ""},
    {&B31,  "cPais",          "cPais",          kLeaf, 'N',    4, None,     Raw,            ""},
    {&B31,  "xPais",          "xPais",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 32. InfCTe › Receb
    {&B32,  "Email",          "email",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 33. InfCTe › Dest
    {&B33,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            "33222111000100"},
    {&B33,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B33,  "IE",             "IE",             kLeaf, 'C',   14, None,     Raw,            "0623456780012"},
    {&B33,  "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            "COMERCIAL DESTINO LTDA"},
    {&B33,  "fone",           "fone",           kLeaf, 'N',   14, None,     Raw,            "3132221100"},
    {&B33,  "ISUF",           "ISUF",           kLeaf, 'N',    9, None,     Raw,            ""},
    // 34. InfCTe › Dest › EnderDest
    {&B34,  "xLgr",           "xLgr",           kLeaf, 'C',  255, None,     Raw,            "AVENIDA AFONSO PENA"},
    {&B34,  "nro",            "nro",            kLeaf, 'C',   60, None,     Raw,            "1500"},
    {&B34,  "xCpl",           "xCpl",           kLeaf, 'C',   60, None,     Raw,            "LOJA 2"},
    {&B34,  "XBairro",        "xBairro",        kLeaf, 'C',   60, None,     Raw,            "CENTRO"},
    {&B34,  "cMun",           "cMun",           kLeaf, 'N',    7, None,     Raw,            "3106200"},
    {&B34,  "xMun",           "xMun",           kLeaf, 'C',   60, None,     Raw,            "BELO HORIZONTE"},
    {&B34,  "CEP",            "CEP",            kLeaf, 'N',    8, None,     Raw,            "30130005"},
    {&B34,  "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            "MG"},
    {&B34,  "cPais",          "cPais",          kLeaf, 'N',    4, None,     Raw,            "1058"},
    {&B34,  "xPais",          "xPais",          kLeaf, 'C',   60, None,     Raw,            "BRASIL"},
    // 35. InfCTe › Dest
    {&B35,  "Email",          "email",          kLeaf, 'C',   60, None,     Raw,            "compras@comercialdestino.com.br"},
    // 36. InfCTe › VPrest
    {&B36,  "vTPrest",        "vTPrest",        kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    {&B36,  "vRec",           "vRec",           kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    // 37. InfCTe › VPrest › Comp
    {&B37,  "xNome",          "xNome",          kLeaf, 'C',   15, None,     Raw,            "FRETE PESO"},
    {&B37,  "vComp",          "vComp",          kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    // 38. InfCTe › Imp › ICMS › ICMS00
    {&B38,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            "00"},
    {&B38,  "vBC",            "vBC",            kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    {&B38,  "pICMS",          "pICMS",          kLeaf, 'N',    5, None,     Raw,            "12.00"},
    {&B38,  "vICMS",          "vICMS",          kLeaf, 'N',   15, None,     Raw,            "180.00"},
    // 39. InfCTe › Imp › ICMS › ICMS20
    {&B39,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            ""},
    {&B39,  "pRedBC",         "pRedBC",         kLeaf, 'N',    5, None,     Raw,            ""},
    {&B39,  "vBC",            "vBC",            kLeaf, 'N',   15, None,     Raw,            ""},
    {&B39,  "pICMS",          "pICMS",          kLeaf, 'N',    5, None,     Raw,            ""},
    {&B39,  "vICMS",          "vICMS",          kLeaf, 'N',   15, None,     Raw,            ""},
    // 40. InfCTe › Imp › ICMS › ICMS45
    {&B40,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            ""},
    // 41. InfCTe › Imp › ICMS › ICMS60
    {&B41,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            ""},
    {&B41,  "VBCSTRet",       "vBCSTRet",       kLeaf, 'N',   15, None,     Raw,            ""},
    {&B41,  "VICMSSTRet",     "vICMSSTRet",     kLeaf, 'N',   15, None,     Raw,            ""},
    {&B41,  "PICMSSTRet",     "pICMSSTRet",     kLeaf, 'N',    5, None,     Raw,            ""},
    {&B41,  "VCred",          "vCred",          kLeaf, 'N',   15, None,     Raw,            ""},
    // 42. InfCTe › Imp › ICMS › ICMS90
    {&B42,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            ""},
    {&B42,  "pRedBC",         "pRedBC",         kLeaf, 'N',    5, None,     Raw,            ""},
    {&B42,  "vBC",            "vBC",            kLeaf, 'N',   15, None,     Raw,            ""},
    {&B42,  "pICMS",          "pICMS",          kLeaf, 'N',    5, None,     Raw,            ""},
    {&B42,  "vICMS",          "vICMS",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B42,  "vCred",          "vCred",          kLeaf, 'N',   15, None,     Raw,            ""},
    // 43. InfCTe › Imp › ICMS › ICMSOutraUF
    {&B43,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            ""},
    {&B43,  "PRedBCOutraUF",  "pRedBCOutraUF",  kLeaf, 'N',    5, None,     Raw,            ""},
    {&B43,  "VBCOutraUF",     "vBCOutraUF",     kLeaf, 'N',   15, None,     Raw,            ""},
    {&B43,  "PICMSOutraUF",   "pICMSOutraUF",   kLeaf, 'N',    5, None,     Raw,            ""},
    {&B43,  "VICMSOutraUF",   "vICMSOutraUF",   kLeaf, 'N',   15, None,     Raw,            ""},
    // 44. InfCTe › Imp › ICMS › ICMSSN
    {&B44,  "CST",            "CST",            kLeaf, 'N',    2, None,     Raw,            ""},
    {&B44,  "IndSN",          "indSN",          kLeaf, 'N',    1, None,     Raw,            ""},
    // 45. InfCTe › Imp
    {&B45,  "VTotTrib",       "vTotTrib",       kLeaf, 'N',   15, None,     Raw,            "180.00"},
    {&B45,  "InfAdFisco",     "infAdFisco",     kLeaf, 'C', 2000, None,     Raw,            ""},
    // 46. InfCTe › Imp › ICMSUFFim
    {&B46,  "vBCUFFim",       "vBCUFFim",       kLeaf, 'N',   15, None,     Raw,            ""},
    {&B46,  "PFCPUFFim",      "pFCPUFFim",      kLeaf, 'N',    5, None,     Raw,            ""},
    {&B46,  "PICMSUFFim",     "pICMSUFFim",     kLeaf, 'N',    5, None,     Raw,            ""},
    {&B46,  "PICMSInter",     "pICMSInter",     kLeaf, 'N',    5, None,     Raw,            ""},
    {&B46,  "vFCPUFFim",      "vFCPUFFim",      kLeaf, 'N',   15, None,     Raw,            ""},
    {&B46,  "VICMSUFFim",     "vICMSUFFim",     kLeaf, 'N',   15, None,     Raw,            ""},
    {&B46,  "vICMSUFIni",     "vICMSUFIni",     kLeaf, 'N',   15, None,     Raw,            ""},
    // 47. InfCTe › InfCTeNorm › InfCarga
    {&B47,  "VCarga",         "vCarga",         kLeaf, 'N',   15, None,     Raw,            "25000.00"},
    {&B47,  "proPred",        "proPred",        kLeaf, 'C',   60, None,     Raw,            "PEÇAS AUTOMOTIVAS"},
    {&B47,  "xOutCat",        "xOutCat",        kLeaf, 'C',   30, None,     Raw,            ""},
    // 48. InfCTe › InfCTeNorm › InfCarga › InfQ
    {&B48,  "cUnid",          "cUnid",          kLeaf, 'N',    2, None,     Raw,            "01"},
    {&B48,  "tpMed",          "tpMed",          kLeaf, 'C',   20, None,     Raw,            "PESO BRUTO"},
    {&B48,  "qCarga",         "qCarga",         kLeaf, 'N',   15, None,     Raw,            "1200.0000"},
    // 49. InfCTe › InfCTeNorm › InfCarga
    {&B49,  "VCargaAverb",    "vCargaAverb",    kLeaf, 'N',   15, None,     Raw,            "25000.00"},
    // 50. InfCTe › InfCTeNorm › InfDoc › InfNF
    {&B50,  "NRoma",          "nRoma",          kLeaf, 'N',   20, None,     Raw,            ""},
    {&B50,  "NPed",           "nPed",           kLeaf, 'N',   20, None,     Raw,            ""},
    {&B50,  "Mod_",           "mod",            kLeaf, 'N',    2, None,     Raw,            ""},
    {&B50,  "Serie",          "serie",          kLeaf, 'N',    3, None,     Raw,            ""},
    {&B50,  "NDoc",           "nDoc",           kLeaf, 'N',   20, None,     Raw,            ""},
    {&B50,  "DEmi",           "dEmi",           kLeaf, '\0',   -1, Date,     Raw,            ""},
    {&B50,  "VBC",            "vBC",            kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "VICMS",          "vICMS",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "VBCST",          "vBCST",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "VST",            "vST",            kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "VProd",          "vProd",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "VNF",            "vNF",            kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "NCFOP",          "nCFOP",          kLeaf, 'N',    4, None,     Raw,            ""},
    {&B50,  "NPeso",          "nPeso",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B50,  "PIN",            "PIN",            kLeaf, 'N',    9, None,     Raw,            ""},
    {&B50,  "DPrev",          "dPrev",          kLeaf, '\0',   -1, Date,     Raw,            ""},
    // 51. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidCarga
    {&B51,  "TpUnidCarga",    "tpUnidCarga",    kLeaf, 'N',    1, None,     Raw,            ""},
    {&B51,  "IdUnidCarga",    "idUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    // 52. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidCarga › LacUnidTransp
    {&B52,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 53. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidCarga
    {&B53,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 54. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidTransp
    {&B54,  "TpUnidTransp",   "tpUnidTransp",   kLeaf, 'N',    1, None,     Raw,            ""},
    {&B54,  "IdUnidTransp",   "idUnidTransp",   kLeaf, 'C',   20, None,     Raw,            ""},
    // 55. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidTransp › LacUnidTransp
    {&B55,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 56. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidTransp › InfUnidCarga
    {&B56,  "TpUnidCarga",    "tpUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    {&B56,  "IdUnidCarga",    "idUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    // 57. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidTransp › InfUnidCarga › LacUnidCarga
    {&B57,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 58. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidTransp › InfUnidCarga
    {&B58,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 59. InfCTe › InfCTeNorm › InfDoc › InfNF › InfUnidTransp
    {&B59,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 60. InfCTe › InfCTeNorm › InfDoc › InfNFe
    {&B60,  "Chave",          "chave",          kLeaf, 'N',   44, None,     Raw,            "35250345123456000187550010000043211123456780"},
    {&B60,  "PIN",            "PIN",            kLeaf, 'N',    9, None,     Raw,            ""},
    {&B60,  "DPrev",          "dPrev",          kLeaf, '\0',   -1, Date,     Raw,            "2025-03-14"},
    // 61. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidCarga
    {&B61,  "TpUnidCarga",    "tpUnidCarga",    kLeaf, 'N',    1, None,     Raw,            ""},
    {&B61,  "IdUnidCarga",    "idUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    // 62. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidCarga › LacUnidCarga
    {&B62,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 63. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidCarga
    {&B63,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 64. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidTransp
    {&B64,  "TpUnidTransp",   "tpUnidTransp",   kLeaf, 'N',    1, None,     Raw,            ""},
    {&B64,  "IdUnidTransp",   "idUnidTransp",   kLeaf, 'C',   20, None,     Raw,            ""},
    // 65. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidTransp › LacUnidTransp
    {&B65,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 66. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidTransp › InfUnidCarga
    {&B66,  "TpUnidCarga",    "tpUnidCarga",    kLeaf, 'N',    1, None,     Raw,            ""},
    {&B66,  "IdUnidCarga",    "idUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    // 67. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidTransp › InfUnidCarga › LacUnidCarga
    {&B67,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 68. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidTransp › InfUnidCarga
    {&B68,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 69. InfCTe › InfCTeNorm › InfDoc › InfNFe › InfUnidTransp
    {&B69,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 70. InfCTe › InfCTeNorm › InfDoc › InfOutros
    {&B70,  "TpDoc",          "tpDoc",          kLeaf, 'N',    2, None,     Raw,            ""},
    {&B70,  "DescOutros",     "descOutros",     kLeaf, 'C',  100, None,     Raw,            ""},
    {&B70,  "NDoc",           "nDoc",           kLeaf, 'C',   20, None,     Raw,            ""},
    {&B70,  "DEmi",           "dEmi",           kLeaf, '\0',   -1, Date,     AlwaysDate,     "2025-03-10"},
    {&B70,  "VDocFisc",       "vDocFisc",       kLeaf, 'N',   15, None,     Raw,            ""},
    {&B70,  "DPrev",          "dPrev",          kLeaf, '\0',   -1, Date,     AlwaysDate,     "2025-03-14"},
    // 71. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidCarga
    {&B71,  "TpUnidCarga",    "tpUnidCarga",    kLeaf, 'N',    1, None,     Raw,            ""},
    {&B71,  "IdUnidCarga",    "idUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    // 72. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidCarga › LacUnidTransp
    {&B72,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 73. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidCarga
    {&B73,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 74. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidTransp
    {&B74,  "TpUnidTransp",   "tpUnidTransp",   kLeaf, 'N',    1, None,     Raw,            ""},
    {&B74,  "IdUnidTransp",   "idUnidTransp",   kLeaf, 'C',   20, None,     Raw,            ""},
    // 75. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidTransp › LacUnidTransp
    {&B75,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 76. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidTransp › InfUnidCarga
    {&B76,  "TpUnidCarga",    "tpUnidCarga",    kLeaf, 'N',    1, None,     Raw,            ""},
    {&B76,  "IdUnidCarga",    "idUnidCarga",    kLeaf, 'C',   20, None,     Raw,            ""},
    // 77. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidTransp › InfUnidCarga › LacUnidCarga
    {&B77,  "NLacre",         "nLacre",         kLeaf, 'C',   20, None,     Raw,            ""},
    // 78. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidTransp › InfUnidCarga
    {&B78,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 79. InfCTe › InfCTeNorm › InfDoc › InfOutros › InfUnidTransp
    {&B79,  "QtdRat",         "qtdRat",         kLeaf, 'N',    5, None,     Raw,            ""},
    // 80. InfCTe › InfCTeNorm › DocAnt › EmiDocAnt
    {&B80,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            ""},
    {&B80,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    {&B80,  "IE",             "IE",             kLeaf, 'C',   14, None,     Raw,            ""},
    {&B80,  "UF",             "UF",             kLeaf, 'C',    2, None,     Raw,            ""},
    {&B80,  "xNome",          "xNome",          kLeaf, 'C',   60, None,     Raw,            ""},
    // 81. InfCTe › InfCTeNorm › DocAnt › EmiDocAnt › IdDocAnt › IdDocAntPap
    {&B81,  "tpDoc",          "tpDoc",          kLeaf, 'N',    2, None,     Raw,            ""},
    {&B81,  "serie",          "serie",          kLeaf, 'C',    3, None,     Raw,            ""},
    {&B81,  "subser",         "subser",         kLeaf, 'C',    2, None,     Raw,            ""},
    {&B81,  "nDoc",           "nDoc",           kLeaf, 'N',   20, None,     Raw,            ""},
    {&B81,  "dEmi",           "dEmi",           kLeaf, '\0',   -1, Date,     Raw,            ""},
    // 82. InfCTe › InfCTeNorm › DocAnt › EmiDocAnt › IdDocAnt › IdDocAntEle
    {&B82,  "ChCTe",          "chCTe",          kLeaf, 'N',   44, None,     Raw,            ""},
    // 83. InfCTe › InfCTeNorm › InfModal
    {&B83,  "VersaoModal",    "versaoModal",    kAttr, 'N',    4, None,     Raw,            "3.00"},
    // 84. InfCTe › InfCTeNorm › VeicNovos
    {&B84,  "chassi",         "chassi",         kLeaf, 'C',   17, None,     Raw,            ""},
    {&B84,  "cCor",           "cCor",           kLeaf, 'C',    4, None,     Raw,            ""},
    {&B84,  "xCor",           "xCor",           kLeaf, 'C',   40, None,     Raw,            ""},
    {&B84,  "cMod",           "cMod",           kLeaf, 'C',    6, None,     Raw,            ""},
    {&B84,  "vUnit",          "vUnit",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B84,  "vFrete",         "vFrete",         kLeaf, 'N',   15, None,     Raw,            ""},
    // 85. InfCTe › InfCTeNorm › Cobr › Fat
    {&B85,  "NFat",           "nFat",           kLeaf, 'C',   60, None,     Raw,            "1234"},
    {&B85,  "VOrig",          "vOrig",          kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    {&B85,  "VDesc",          "vDesc",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B85,  "VLiq",           "vLiq",           kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    // 86. InfCTe › InfCTeNorm › Cobr › Dup
    {&B86,  "NDup",           "nDup",           kLeaf, 'C',   60, None,     Raw,            "001"},
    {&B86,  "DVenc",          "dVenc",          kLeaf, '\0',   -1, Date,     Raw,            "2025-04-09"},
    {&B86,  "VDup",           "vDup",           kLeaf, 'N',   15, None,     Raw,            "1500.00"},
    // 87. InfCTe › InfCTeNorm › InfCteSub
    {&B87,  "chCte",          "chCte",          kLeaf, 'N',   44, None,     Raw,            ""},
    {&B87,  "RefCteAnu",      "refCteAnu",      kLeaf, 'N',   44, None,     Raw,            ""},
    // 88. InfCTe › InfCTeNorm › InfCteSub › TomaICMS
    {&B88,  "RefNFe",         "refNFe",         kLeaf, 'N',   44, None,     Raw,            ""},
    // 89. InfCTe › InfCTeNorm › InfCteSub › TomaICMS › refNF
    {&B89,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            ""},
    {&B89,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Skip,           ""},
    {&B89,  "mod",            "mod",            kLeaf, 'C',    2, None,     Raw,            ""},
    {&B89,  "serie",          "serie",          kLeaf, 'N',    3, None,     Raw,            ""},
    {&B89,  "subserie",       "subserie",       kLeaf, 'N',    3, None,     Raw,            ""},
    {&B89,  "nro",            "nro",            kLeaf, 'N',    6, None,     Raw,            ""},
    {&B89,  "valor",          "valor",          kLeaf, 'N',   15, None,     Raw,            ""},
    {&B89,  "dEmi",           "dEmi",           kLeaf, '\0',   -1, Date,     Raw,            ""},
    // 90. InfCTe › InfCTeNorm › InfCteSub › TomaICMS
    {&B90,  "RefCte",         "refCte",         kLeaf, 'N',   44, None,     Raw,            ""},
    // 91. InfCTe › InfCTeNorm › InfCteSub
    {&B91,  "IndAlteraToma",  "indAlteraToma",  kLeaf, 'N',    1, None,     Skip,           ""},
    // 92. InfCTe › InfCTeNorm › InfGlobalizado
    {&B92,  "XObs",           "xObs",           kLeaf, 'C',  256, None,     Raw,            ""},
    // 93. InfCTe › InfCTeNorm › InfServVinc › InfCTeMultimodal
    {&B93,  "ChCTeMultimodal", "chCTeMultimodal", kLeaf, 'N',   44, None,     Raw,            ""},
    // 94. InfCTe › InfCteComp
    {&B94,  "ChCTe",          "chCTe",          kLeaf, 'N',   44, None,     Raw,            ""},
    // 95. InfCTe › InfCteAnu
    {&B95,  "ChCte",          "chCte",          kLeaf, 'N',   44, None,     Raw,            ""},
    {&B95,  "dEmi",           "dEmi",           kLeaf, '\0',   -1, Date,     Raw,            ""},
    // 96. InfCTe › AutXML
    {&B96,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            ""},
    {&B96,  "CPF",            "CPF",            kLeaf, 'N',   11, None,     Raw,            ""},
    // 97. InfCTe › InfRespTec
    {&B97,  "CNPJ",           "CNPJ",           kLeaf, 'N',   14, None,     Raw,            "22333444000181"},
    {&B97,  "XContato",       "xContato",       kLeaf, 'C',   60, None,     Raw,            "SUPORTE MIRENDAL"},
    {&B97,  "Email",          "email",          kLeaf, 'C',   60, None,     Raw,            "suporte@exemplo.com.br"},
    {&B97,  "Fone",           "fone",           kLeaf, 'N',   12, None,     Raw,            "1140041234"},
    {&B97,  "IdCSRT",         "idCSRT",         kLeaf, 'N',    3, None,     Raw,            ""},
    {&B97,  "HashCSRT",       "hashCSRT",       kLeaf, 'C',   28, None,     Raw,            ""},
    // 98. InfCTe › InfSolicNFF
    {&B98,  "XSolic",         "xSolic",         kLeaf, 'C', 1000, None,     Raw,            ""},
    // 99. InfCTeSupl
    {&B99,  "QrCodCTe",       "qrCodCTe",       kLeaf, 'C', 1000, None,     Raw,            ""},
};

// The tab tree, one entry per editor rather than per block: "ValueListEditor76" appears once
// although blocks 4 and 6 use it. Entries with a null editor are captions only, such as Entrega,
// ICMS and "Funções Diversas". Captions are spelled differently from group paths ("InfCTe/Ide"
// against "infCte/ide"), so one cannot stand for the other.
constexpr cte::gui::PageEntry kPages[] = {
//   captions from "Cte" down                                        editor                start page
    {"InfCTe",                                                      "ValueListEditor8",   true},
    {"InfCTe/Ide",                                                  "ValueListEditor1",   false},
    {"InfCTe/Ide/Toma3",                                            "ValueListEditor5",   true},
    {"InfCTe/Ide/Toma4",                                            "ValueListEditor76",  false},
    {"InfCTe/Ide/Toma4/EnderToma",                                  "ValueListEditor77",  true},
    {"InfCTe/Compl",                                                "ValueListEditor6",   false},
    {"InfCTe/Compl/Fluxo",                                          "ValueListEditor25",  true},
    {"InfCTe/Compl/Fluxo/Pass",                                     "ValueListEditor79",  true},
    {"InfCTe/Compl/Entrega",                                        nullptr,              false},
    {"InfCTe/Compl/Entrega/SemData",                                "ValueListEditor78",  true},
    {"InfCTe/Compl/Entrega/ComData",                                "ValueListEditor81",  false},
    {"InfCTe/Compl/Entrega/noPeriodo",                              "ValueListEditor82",  false},
    {"InfCTe/Compl/Entrega/semHora",                                "ValueListEditor83",  false},
    {"InfCTe/Compl/Entrega/comHora",                                "ValueListEditor84",  false},
    {"InfCTe/Compl/Entrega/noInter",                                "ValueListEditor85",  false},
    {"InfCTe/Compl/ObsCont",                                        "ValueListEditor13",  false},
    {"InfCTe/Compl/ObsFisco",                                       "ValueListEditor86",  false},
    {"InfCTe/Emit",                                                 "ValueListEditor7",   true},
    {"InfCTe/Emit/EnderEmit",                                       "ValueListEditor87",  true},
    {"InfCTe/Rem",                                                  "ValueListEditor26",  false},
    {"InfCTe/Rem/EnderReme",                                        "ValueListEditor9",   true},
    {"InfCTe/Exped",                                                "ValueListEditor11",  false},
    {"InfCTe/Exped/EnderExped",                                     "ValueListEditor12",  true},
    {"InfCTe/Receb",                                                "ValueListEditor14",  false},
    {"InfCTe/Receb/EnderReceb",                                     "ValueListEditor15",  true},
    {"InfCTe/Dest",                                                 "ValueListEditor16",  false},
    {"InfCTe/Dest/EnderDest",                                       "ValueListEditor17",  true},
    {"InfCTe/VPrest",                                               "ValueListEditor19",  false},
    {"InfCTe/VPrest/Comp",                                          "ValueListEditor20",  true},
    {"InfCTe/Imp",                                                  "ValueListEditor22",  false},
    {"InfCTe/Imp/ICMS",                                             nullptr,              false},
    {"InfCTe/Imp/ICMS/ICMS00",                                      "ValueListEditor24",  true},
    {"InfCTe/Imp/ICMS/ICMS20",                                      "ValueListEditor27",  false},
    {"InfCTe/Imp/ICMS/ICMS45",                                      "ValueListEditor28",  false},
    {"InfCTe/Imp/ICMS/ICMS60",                                      "ValueListEditor29",  false},
    {"InfCTe/Imp/ICMS/ICMS90",                                      "ValueListEditor31",  false},
    {"InfCTe/Imp/ICMS/ICMSOutraUF",                                 "ValueListEditor4",   false},
    {"InfCTe/Imp/ICMS/ICMSSN",                                      "ValueListEditor21",  false},
    {"InfCTe/Imp/ICMSUFFim",                                        "ValueListEditor18",  true},
    {"InfCTe/InfCTeNorm",                                           nullptr,              false},
    {"InfCTe/InfCTeNorm/InfCarga",                                  "ValueListEditor32",  false},
    {"InfCTe/InfCTeNorm/InfCarga/InfQ",                             "ValueListEditor33",  true},
    {"InfCTe/InfCTeNorm/InfDoc",                                    nullptr,              false},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF",                              "ValueListEditor35",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidCarga",                 "ValueListEditor34",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidCarga/LacUnidTransp",   "ValueListEditor40",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidTransp",                "ValueListEditor2",   false},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidTransp/LacUnidTransp",  "ValueListEditor3",   true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidTransp/InfUnidCarga",   "ValueListEditor10",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidTransp/InfUnidCarga/LacUnidCarga", "ValueListEditor30",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe",                             "ValueListEditor52",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe/InfUnidCarga",                "ValueListEditor53",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe/InfUnidCarga/LacUnidCarga",   "ValueListEditor54",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe/InfUnidTransp",               "ValueListEditor55",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe/InfUnidTransp/LacUnidTransp", "ValueListEditor56",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe/InfUnidTransp/InfUnidCarga",  "ValueListEditor57",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfNFe/InfUnidTransp/InfUnidCarga/LacUnidCarga", "ValueListEditor58",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros",                          "ValueListEditor41",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros/InfUnidCarga",             "ValueListEditor42",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros/InfUnidCarga/LacUnidTransp", "ValueListEditor43",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros/InfUnidTransp",            "ValueListEditor44",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros/InfUnidTransp/LacUnidTransp", "ValueListEditor45",  true},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros/InfUnidTransp/InfUnidCarga", "ValueListEditor46",  false},
    {"InfCTe/InfCTeNorm/InfDoc/InfOutros/InfUnidTransp/InfUnidCarga/LacUnidCarga", "ValueListEditor47",  true},
    {"InfCTe/InfCTeNorm/DocAnt",                                    nullptr,              false},
    {"InfCTe/InfCTeNorm/DocAnt/EmiDocAnt",                          "ValueListEditor36",  true},
    {"InfCTe/InfCTeNorm/DocAnt/EmiDocAnt/IdDocAnt",                 nullptr,              true},
    {"InfCTe/InfCTeNorm/DocAnt/EmiDocAnt/IdDocAnt/IdDocAntPap",     "ValueListEditor37",  false},
    {"InfCTe/InfCTeNorm/DocAnt/EmiDocAnt/IdDocAnt/IdDocAntEle",     "ValueListEditor39",  true},
    {"InfCTe/InfCTeNorm/InfModal",                                  "ValueListEditor23",  false},
    {"InfCTe/InfCTeNorm/VeicNovos",                                 "ValueListEditor74",  false},
    {"InfCTe/InfCTeNorm/Cobr",                                      nullptr,              false},
    {"InfCTe/InfCTeNorm/Cobr/Fat",                                  "ValueListEditor48",  true},
    {"InfCTe/InfCTeNorm/Cobr/Dup",                                  "ValueListEditor49",  false},
    {"InfCTe/InfCTeNorm/InfCteSub",                                 "ValueListEditor99",  true},
    {"InfCTe/InfCTeNorm/InfCteSub/TomaICMS",                        "ValueListEditor98",  true},
    {"InfCTe/InfCTeNorm/InfCteSub/TomaICMS/refNF",                  "ValueListEditor103", true},
    {"InfCTe/InfCTeNorm/InfGlobalizado",                            "ValueListEditor38",  false},
    {"InfCTe/InfCTeNorm/InfServVinc",                               nullptr,              false},
    {"InfCTe/InfCTeNorm/InfServVinc/InfCTeMultimodal",              "ValueListEditor51",  true},
    {"InfCTe/InfCteComp",                                           "ValueListEditor75",  false},
    {"InfCTe/InfCteAnu",                                            "ValueListEditor97",  false},
    {"InfCTe/AutXML",                                               "ValueListEditor50",  false},
    {"InfCTe/InfRespTec",                                           "ValueListEditor59",  false},
    {"InfCTe/InfSolicNFF",                                          "ValueListEditor61",  false},
    {"InfCTeSupl",                                                  "ValueListEditor60",  false},
    {"Funções Diversas",                                            nullptr,              false},
};

// Rows the form shows in another order than the walk writes them.
struct ShownBefore {
  // Object name of the editor whose rows are reordered.
  const char* editor;
  const char* key;     // shown ...
  const char* before;  // ... just before this row
};
// For "ValueListEditor87", the table order xLgr, nro, xCpl, xBairro, cMun, xMun, CEP, UF, fone is
// shown as xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, fone. For "ValueListEditor29", CST,
// VBCSTRet, VICMSSTRet, PICMSSTRet, VCred is shown as CST, VBCSTRet, PICMSSTRet, VICMSSTRet,
// VCred. Both keys of an entry must be rows of that editor.
constexpr ShownBefore kShownBefore[] = {
    {"ValueListEditor87", "UF", "CEP"},
    {"ValueListEditor29", "PICMSSTRet", "VICMSSTRet"},
};

// Rows at the end of an editor that no handler reads: lookups find the first
// row of a key, so a repeated key is never reached.
constexpr struct {
  // Editor that receives the extra row.
  const char* editor;
  // Key of the extra row; FormRows gives it empty text.
  const char* key;
} kUnreadRows[] = {
    {"ValueListEditor22", "VTotTrib"},
    {"ValueListEditor22", "InfAdFisco"},
    {"ValueListEditor103", "refCte"},
};

}  // namespace

// A span over the constexpr array, valid for the whole program, in walk order. The per-row item
// lists of the walk are indexed by the same positions, so the order here and the order those lists
// are built from are one and the same.
std::span<const FieldRow> FieldTable() { return kRows; }

// A span over kPages, in caption order.
std::span<const cte::gui::PageEntry> PageTree() { return kPages; }

// Linear scan in kPages order that returns the caption path of the first entry whose editor
// matches; for example, "ValueListEditor24" gives "InfCTe/Imp/ICMS/ICMS00". The view points into a
// string literal.
std::string_view EditorTabPath(std::string_view editor) {
  // Caption-only entries have a null editor and are skipped before the comparison.
  for (const auto& page : kPages)
    if (page.editor && editor == page.editor) return page.path;
  // An editor not in the tree gives an empty view.
  return {};
}

// Builds the preset rows of every editor: one row per table field, reordered for display, plus the
// unread extras.
std::vector<cte::gui::EditorRow> FormRows(const QLocale& locale) {
  std::vector<cte::gui::EditorRow> rows;
  // Rows come out in table order, so an editor shared by split blocks gets its rows block by
  // block; "ValueListEditor1", for example, gets block 2's rows and then dhCont and xJust.
  // PresetText shows the start value in the locale's form.
  for (const FieldRow& row : kRows)
    rows.push_back({row.block->editor, row.key, cte::gui::PresetText(row, locale).toStdString()});
  for (const ShownBefore& s : kShownBefore) {
    // Finds the first row with this editor and key in the current vector, or end() when there is
    // none.
    auto find = [&](const char* key) {
      return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.editor == s.editor && r.key == key; });
    };
    // Relies on the key being present; for example, "UF" in "ValueListEditor87".
    auto moved = find(s.key);
    // Copied before the erase, which destroys the element moved points to.
    cte::gui::EditorRow row = *moved;
    // Erasing invalidates iterators at and after moved, so the target is searched for again only
    // after this.
    rows.erase(moved);
    // Inserted just before the target row, which ends up one place later.
    rows.insert(find(s.before), row);
  }
  // Pushed after every table row, with empty text.
  for (const auto& extra : kUnreadRows) rows.push_back({extra.editor, extra.key, ""});
  return rows;
}

}  // namespace mirendal
