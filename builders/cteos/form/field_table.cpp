/*
 * Supplies the form of the CT-e OS document with its data. Blocks tie each editor to a group path
 * below the root. Rows give each field's key, element or attribute name, cleaning type, maximum
 * length, date kind, "Abrir" rule and start value, and a page tree lists the tabs. The document
 * walks go through FieldTable in order, so row order is the order in which elements are reached.
 * Splitting a block in two, as with ide or emit, lets a child group's rows fall between the
 * halves, matching the binding's order. PageTree, EditorTabPath and FormRows serve the editors,
 * and StartText turns date presets into locale text for them.
 */
#include "builders/cteos/form/field_table.h"

#include <QDateTime>

#include "platform/gui/locale_dates.h"

namespace oskatel {

namespace {

using cte::gui::FieldBlock;
using cte::gui::FieldRow;
using cte::gui::kAttr;
using cte::gui::kLeaf;
using enum cte::gui::DateKind;
using enum cte::gui::OpenRule;

// The blocks, numbered as the lines of the mapping; the list steps (4, 17,
// 30, 32, 42) and the road-modal step (35) have no rows of their own: a walk
// opens item 0 of a list just before the first row that reaches it.
constexpr FieldBlock B1  { 1, "ValueListEditor1",  ""};
// Groups are paths below the root element CTeOS: the empty group of B1 is the root itself, and
// B2's "infCte" is its child. The walks compare the block number, not the editor name, with
// kLastBlockBeforeRoadModal.
constexpr FieldBlock B2  { 2, "ValueListEditor2",  "infCte"};
// ide is split into B3 and B6 on the same editor. This way the infPercurso item of B5 is reached
// after UFFim and before dhCont, which is where Ide binds the list.
constexpr FieldBlock B3  { 3, "ValueListEditor3",  "infCte/ide"};
// "[0]" names item 0 of the list. There is no block 4: list step 4 only opens this item, just
// before UFPer, the first row that reaches it.
constexpr FieldBlock B5  { 5, "ValueListEditor4",  "infCte/ide/infPercurso[0]"};
constexpr FieldBlock B6  { 6, "ValueListEditor3",  "infCte/ide"};
constexpr FieldBlock B7  { 7, "ValueListEditor5",  "infCte/compl"};
// compl has four plain texts, then ObsCont and ObsFisco in blocks of their own. Both are bound as
// single children, so their paths carry no item index.
constexpr FieldBlock B8  { 8, "ValueListEditor6",  "infCte/compl/ObsCont"};
// ObsCont and ObsFisco bind the same attribute and leaf. Their rows use the same keys, XCampo and
// XTexto, and are told apart only by their editors.
constexpr FieldBlock B9  { 9, "ValueListEditor7",  "infCte/compl/ObsFisco"};
// emit is split into B10 and B12 on ValueListEditor8 because CRT follows enderEmit in Emit. B12's
// only row, CRT, is Skip, so "Abrir" never writes it.
constexpr FieldBlock B10 {10, "ValueListEditor8",  "infCte/emit"};
// B11's rows end with fone and have no cPais or xPais, matching TEndeEmi. B14 below has the
// reverse.
constexpr FieldBlock B11 {11, "ValueListEditor9",  "infCte/emit/enderEmit"};
constexpr FieldBlock B12 {12, "ValueListEditor8",  "infCte/emit"};
// toma is split the same way: email follows enderToma in Toma, so B15 holds only that row, placed
// after the address of B14.
constexpr FieldBlock B13 {13, "ValueListEditor10", "infCte/toma"};
// B14 writes cPais and xPais but no fone; the taker's fone is a row of B13.
constexpr FieldBlock B14 {14, "ValueListEditor11", "infCte/toma/enderToma"};
constexpr FieldBlock B15 {15, "ValueListEditor10", "infCte/toma"};
// vPrest's totals come before its Comp list. B18 writes item 0 of Comp, which list step 17 opens
// just before its first row.
constexpr FieldBlock B16 {16, "ValueListEditor12", "infCte/vPrest"};
constexpr FieldBlock B18 {18, "ValueListEditor13", "infCte/vPrest/Comp[0]"};
// Each of the six ICMS alternatives has its own block and editor. Editor names do not follow block
// numbers (ICMS20 uses ValueListEditor37), and every lookup goes by name.
constexpr FieldBlock B19 {19, "ValueListEditor15", "infCte/imp/ICMS/ICMS00"};
constexpr FieldBlock B20 {20, "ValueListEditor37", "infCte/imp/ICMS/ICMS20"};
constexpr FieldBlock B21 {21, "ValueListEditor16", "infCte/imp/ICMS/ICMS45"};
constexpr FieldBlock B22 {22, "ValueListEditor17", "infCte/imp/ICMS/ICMS90"};
constexpr FieldBlock B23 {23, "ValueListEditor18", "infCte/imp/ICMS/ICMSOutraUF"};
// ICMSSN is the only ICMS group with start values (CST and indSN). So in "2. Novo" with untouched
// start values, it is the only one of the six that receives a value.
constexpr FieldBlock B24 {24, "ValueListEditor19", "infCte/imp/ICMS/ICMSSN"};
// B25 comes after the ICMS groups because vTotTrib and infAdFisco follow ICMS in Imp. ICMSUFFim
// and infTribFed then follow in blocks of their own.
constexpr FieldBlock B25 {25, "ValueListEditor14", "infCte/imp"};
// ICMSUFFim and infTribFed have no start values, so a new document gets values there only when
// someone types them in.
constexpr FieldBlock B26 {26, "ValueListEditor20", "infCte/imp/ICMSUFFim"};
constexpr FieldBlock B27 {27, "ValueListEditor21", "infCte/imp/infTribFed"};
// infCTeNorm's own leaf refCTeCanc is not here but in B40, since it follows infCteSub in the
// binding. The blocks of infCTeNorm run from 28 to 43.
constexpr FieldBlock B28 {28, "ValueListEditor22", "infCte/infCTeNorm/infServico"};
// infQ is a single child of infServico, so its path needs no index. Its start value qCarga is
// written with four decimals.
constexpr FieldBlock B29 {29, "ValueListEditor23", "infCte/infCTeNorm/infServico/infQ"};
// infDocRef and seg are lists. Steps 30 and 32 open item 0 of each just before its first row.
constexpr FieldBlock B31 {31, "ValueListEditor24", "infCte/infCTeNorm/infDocRef[0]"};
// Of seg's rows only respSeg has a start value. Item 0 is still opened before respSeg whatever the
// rows hold.
constexpr FieldBlock B33 {33, "ValueListEditor25", "infCte/infCTeNorm/seg[0]"};
// infModal binds only versaoModal. The road-modal document is written by the separate road-modal
// step 35, which has no block here.
constexpr FieldBlock B34 {34, "ValueListEditor26", "infCte/infCTeNorm/infModal"};
// infCteSub and every block below it have empty start values, so "2. Novo" writes none of them
// unless something is typed.
constexpr FieldBlock B36 {36, "ValueListEditor27", "infCte/infCTeNorm/infCteSub"};
// tomaICMS is split into B37 and B39 on ValueListEditor28 so that refNF of B38 falls between
// refNFe and refCte, as TomaICMS binds them.
constexpr FieldBlock B37 {37, "ValueListEditor28", "infCte/infCTeNorm/infCteSub/tomaICMS"};
constexpr FieldBlock B38 {38, "ValueListEditor29", "infCte/infCTeNorm/infCteSub/tomaICMS/refNF"};
constexpr FieldBlock B39 {39, "ValueListEditor28", "infCte/infCTeNorm/infCteSub/tomaICMS"};
// All rows of B40 to B43 are Skip. "Abrir" leaves refCTeCanc, fat and dup untouched, while "2.
// Novo" ignores the rule and writes them when filled.
constexpr FieldBlock B40 {40, "ValueListEditor33", "infCte/infCTeNorm"};
constexpr FieldBlock B41 {41, "ValueListEditor34", "infCte/infCTeNorm/cobr/fat"};
// dup is a list, so step 42 opens item 0 before nDup. fat is a single child and needs no step.
constexpr FieldBlock B43 {43, "ValueListEditor35", "infCte/infCTeNorm/cobr/dup[0]"};
// The closing groups follow the order in which InfCte binds them: infCteComp, infCteAnu, autXML,
// infRespTec. All of their rows start empty.
constexpr FieldBlock B44 {44, "ValueListEditor30", "infCte/infCteComp"};
constexpr FieldBlock B45 {45, "ValueListEditor31", "infCte/infCteAnu"};
constexpr FieldBlock B46 {46, "ValueListEditor32", "infCte/autXML"};
constexpr FieldBlock B47 {47, "ValueListEditor36", "infCte/infRespTec"};

// The start values describe one trip of a chartered bus from Salvador (BA)
// to Recife (PE) through Sergipe, issued in the test environment by a
// company under the simplified tax regime. "Id" holds the bare access key
// these values make (cUF, year and month of dhEmi, CNPJ, mod, serie, nCT,
// tpEmis, cCT, cDV): "1. Calcular Id" puts "CTe" in front of it, so that the
// numbered buttons followed in order save a valid Id. The amounts and the quantity are typed with a full stop,
// as the schema writes them; a person may type a decimal comma instead
// ("4.800,00"), which cleaning reads as the decimal separator.
//
// block, key, element, attribute?, type, max length, date kind, "Abrir", start value
constexpr FieldRow kRows[] = {
  {&B1,  "Versao",        "versao",        kAttr, 'N',    4, None,     Raw,  "3.00"},
  {&B2,  "Versao",        "versao",        kAttr, 'N',    4, None,     Raw,  "3.00"},
  {&B2,  "Id",            "Id",            kAttr, 'C',   50, None,     Raw,  "29250311222333000181670010000012341102030402"},
  {&B3,  "CUF",           "cUF",           kLeaf, 'N',    2, None,     Raw,  "29"},
  {&B3,  "CCT",           "cCT",           kLeaf, 'N',    8, None,     Raw,  "10203040"},
  {&B3,  "CFOP",          "CFOP",          kLeaf, 'N',    4, None,     Raw,  "6357"},
  {&B3,  "NatOp",         "natOp",         kLeaf, 'C',   60, None,     Raw,  "PRESTAÇÃO DE SERVIÇO DE TRANSPORTE DE PESSOAS"},
  {&B3,  "Mod_",          "mod",           kLeaf, 'N',    2, None,     Raw,  "67"},
  {&B3,  "Serie",         "serie",         kLeaf, 'N',    3, None,     Raw,  "1"},
  {&B3,  "NCT",           "nCT",           kLeaf, 'N',    9, None,     Raw,  "1234"},
  {&B3,  "DhEmi",         "dhEmi",         kLeaf, '\0',  -1, DateTime, Raw,  "2025-03-10T09:30:00"},
  {&B3,  "TpImp",         "tpImp",         kLeaf, 'N',    1, None,     Raw,  "1"},
  {&B3,  "TpEmis",        "tpEmis",        kLeaf, 'N',    1, None,     Raw,  "1"},
  {&B3,  "CDV",           "cDV",           kLeaf, 'N',    1, None,     Raw,  "2"},
  {&B3,  "TpAmb",         "tpAmb",         kLeaf, 'N',    1, None,     Raw,  "2"},
  {&B3,  "TpCTe",         "tpCTe",         kLeaf, 'N',    1, None,     Raw,  "0"},
  {&B3,  "ProcEmi",       "procEmi",       kLeaf, 'N',    1, None,     Raw,  "0"},
  {&B3,  "VerProc",       "verProc",       kLeaf, 'C',   20, None,     Raw,  "Oskatel 1.0"},
  {&B3,  "CMunEnv",       "cMunEnv",       kLeaf, 'N',    7, None,     Raw,  "2927408"},
  {&B3,  "XMunEnv",       "xMunEnv",       kLeaf, 'C',   60, None,     Raw,  "SALVADOR"},
  {&B3,  "UFEnv",         "UFEnv",         kLeaf, 'C',    2, None,     Raw,  "BA"},
  {&B3,  "Modal",         "modal",         kLeaf, 'N',    2, None,     Raw,  "01"},
  {&B3,  "TpServ",        "tpServ",        kLeaf, 'N',    1, None,     Raw,  "6"},
  {&B3,  "IndIEToma",     "indIEToma",     kLeaf, 'N',    1, None,     Raw,  "1"},
  {&B3,  "CMunIni",       "cMunIni",       kLeaf, 'N',    7, None,     Raw,  "2927408"},
  {&B3,  "XMunIni",       "xMunIni",       kLeaf, 'C',   60, None,     Raw,  "SALVADOR"},
  {&B3,  "UFIni",         "UFIni",         kLeaf, 'C',    2, None,     Raw,  "BA"},
  {&B3,  "CMunFim",       "cMunFim",       kLeaf, 'C',    7, None,     Raw,  "2611606"},
  {&B3,  "XMunFim",       "xMunFim",       kLeaf, 'C',   60, None,     Raw,  "RECIFE"},
  {&B3,  "UFFim",         "UFFim",         kLeaf, 'C',    2, None,     Raw,  "PE"},
  {&B5,  "UFPer",         "UFPer",         kLeaf, 'C',    2, None,     Raw,  "SE"},
  {&B6,  "DhCont",        "dhCont",        kLeaf, '\0',  -1, DateTime, Raw,  "2025-03-10T08:15:00"},
  {&B6,  "XJust",         "xJust",         kLeaf, 'C',  256, None,     Raw,  "FALHA DE COMUNICAÇÃO COM A SEFAZ AUTORIZADORA"},
  {&B7,  "XCaracAd",      "xCaracAd",      kLeaf, 'C',   15, None,     Raw,  "EXECUTIVO ÚNICO"},
  {&B7,  "XCaracSer",     "xCaracSer",     kLeaf, 'C',   30, None,     Raw,  "FRETAMENTO TURÍSTICO EVENTUAL"},
  {&B7,  "XEmi",          "xEmi",          kLeaf, 'C',   20, None,     Raw,  ""},
  {&B7,  "XObs",          "xObs",          kLeaf, 'C', 2000, None,     Raw,  ""},
  {&B8,  "XCampo",        "xCampo",        kAttr, 'C',   20, None,     Raw,  ""},
  {&B8,  "XTexto",        "xTexto",        kLeaf, 'C',  160, None,     Raw,  ""},
  {&B9,  "XCampo",        "xCampo",        kAttr, 'C',   20, None,     Raw,  ""},
  {&B9,  "XTexto",        "xTexto",        kLeaf, 'C',  160, None,     Raw,  ""},
  {&B10, "CNPJ",          "CNPJ",          kLeaf, 'N',   14, None,     Raw,  "11222333000181"},
  {&B10, "IE",            "IE",            kLeaf, 'N',   14, None,     Raw,  "123456789"},
  {&B10, "IEST",          "IEST",          kLeaf, 'N',   14, None,     Raw,  "987654321"},
  {&B10, "XNome",         "xNome",         kLeaf, 'C',   60, None,     Raw,  "VIAÇÃO LITORAL NORDESTE LTDA"},
  {&B10, "XFant",         "xFant",         kLeaf, 'C',   60, None,     Raw,  ""},
  {&B11, "XLgr",          "xLgr",          kLeaf, 'C',   60, None,     Raw,  "AVENIDA SETE DE SETEMBRO "},
  {&B11, "Nro",           "nro",           kLeaf, 'C',   60, None,     Raw,  "1000\t"},
  {&B11, "XCpl",          "xCpl",          kLeaf, 'C',   60, None,     Raw,  "SALA 12 "},
  {&B11, "XBairro",       "xBairro",       kLeaf, 'C',   60, None,     Raw,  "CENTRO "},
  {&B11, "CMun",          "cMun",          kLeaf, 'N',    7, None,     Raw,  "2927408"},
  {&B11, "XMun",          "xMun",          kLeaf, 'C',   60, None,     Raw,  "SALVADOR\t"},
  {&B11, "CEP",           "CEP",           kLeaf, 'N',    8, None,     Raw,  "40060000"},
  {&B11, "UF",            "UF",            kLeaf, 'C',    2, None,     Raw,  "BA"},
  {&B11, "Fone",          "fone",          kLeaf, 'N',   14, None,     Raw,  "7133334444"},
  {&B12, "CRT",           "CRT",           kLeaf, 'C',    1, None,     Skip, "1"},
  {&B13, "CNPJ",          "CNPJ",          kLeaf, 'N',   14, None,     Raw,  "11444777000161"},
  {&B13, "CPF",           "CPF",           kLeaf, 'N',   11, None,     Raw,  ""},
  {&B13, "IE",            "IE",            kLeaf, 'C',   14, None,     Raw,  ""},
  {&B13, "XNome",         "xNome",         kLeaf, 'C',   60, None,     Raw,  "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
  {&B13, "XFant",         "xFant",         kLeaf, 'C',   60, None,     Raw,  ""},
  {&B13, "Fone",          "fone",          kLeaf, 'N',   14, None,     Raw,  ""},
  {&B14, "XLgr",          "xLgr",          kLeaf, 'C',  255, None,     Raw,  " RUA DA AURORA"},
  {&B14, "Nro",           "nro",           kLeaf, 'C',   60, None,     Raw,  "250"},
  {&B14, "XCpl",          "xCpl",          kLeaf, 'C',   60, None,     Raw,  ""},
  {&B14, "XBairro",       "xBairro",       kLeaf, 'C',   60, None,     Raw,  "BOA VISTA"},
  {&B14, "CMun",          "cMun",          kLeaf, 'N',    7, None,     Raw,  "2611606"},
  {&B14, "XMun",          "xMun",          kLeaf, 'C',   60, None,     Raw,  "RECIFE"},
  {&B14, "CEP",           "CEP",           kLeaf, 'N',    8, None,     Raw,  "50050000"},
  {&B14, "UF",            "UF",            kLeaf, 'C',    2, None,     Raw,  "PE"},
  {&B14, "CPais",         "cPais",         kLeaf, 'N',    4, None,     Raw,  ""},
  {&B14, "XPais",         "xPais",         kLeaf, 'C',   60, None,     Raw,  "BRASIL"},
  {&B15, "Email",         "email",         kLeaf, 'C',   60, None,     Raw,  "fretamento@exemplo.com.br"},
  {&B16, "VTPrest",       "vTPrest",       kLeaf, 'N',   15, None,     Raw,  "4800.00"},
  {&B16, "VRec",          "vRec",          kLeaf, 'N',   15, None,     Raw,  "4800.00"},
  {&B18, "XNome",         "xNome",         kLeaf, 'C',   15, None,     Raw,  "FRETE"},
  {&B18, "VComp",         "vComp",         kLeaf, 'N',   15, None,     Raw,  "4800.00"},
  {&B19, "CST",           "CST",           kLeaf, 'N',    2, None,     Raw,  ""},
  {&B19, "VBC",           "vBC",           kLeaf, 'N',   15, None,     Raw,  ""},
  {&B19, "PICMS",         "pICMS",         kLeaf, 'N',    5, None,     Raw,  ""},
  {&B19, "VICMS",         "vICMS",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B20, "CST",           "CST",           kLeaf, 'N',    2, None,     Raw,  ""},
  {&B20, "PRedBC",        "pRedBC",        kLeaf, 'N',    5, None,     Raw,  ""},
  {&B20, "VBC",           "vBC",           kLeaf, 'N',   15, None,     Raw,  ""},
  {&B20, "PICMS",         "pICMS",         kLeaf, 'N',    5, None,     Raw,  ""},
  {&B20, "VICMS",         "vICMS",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B21, "CST",           "CST",           kLeaf, 'C',   60, None,     Raw,  ""},
  {&B22, "CST",           "CST",           kLeaf, 'N',    2, None,     Raw,  ""},
  {&B22, "PRedBC",        "pRedBC",        kLeaf, 'N',    5, None,     Raw,  ""},
  {&B22, "VBC",           "vBC",           kLeaf, 'N',   15, None,     Raw,  ""},
  {&B22, "PICMS",         "pICMS",         kLeaf, 'N',    5, None,     Raw,  ""},
  {&B22, "VICMS",         "vICMS",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B22, "VCred",         "vCred",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B23, "CST",           "CST",           kLeaf, 'N',    2, None,     Raw,  ""},
  {&B23, "PRedBCOutraUF", "pRedBCOutraUF", kLeaf, 'N',    5, None,     Raw,  ""},
  {&B23, "VBCOutraUF",    "vBCOutraUF",    kLeaf, 'N',   15, None,     Raw,  ""},
  {&B23, "PICMSOutraUF",  "pICMSOutraUF",  kLeaf, 'N',    5, None,     Raw,  ""},
  {&B23, "VICMSOutraUF",  "vICMSOutraUF",  kLeaf, 'N',   15, None,     Raw,  ""},
  {&B24, "CST",           "CST",           kLeaf, 'N',    2, None,     Raw,  "90"},
  {&B24, "IndSN",         "indSN",         kLeaf, 'N',    5, None,     Raw,  "1"},
  {&B25, "VTotTrib",      "vTotTrib",      kLeaf, 'N',   15, None,     Raw,  ""},
  {&B25, "InfAdFisco",    "infAdFisco",    kLeaf, 'C', 2000, None,     Raw,  ""},
  {&B26, "VBCUFFim",      "vBCUFFim",      kLeaf, 'N',   15, None,     Raw,  ""},
  {&B26, "PFCPUFFim",     "pFCPUFFim",     kLeaf, 'N',    5, None,     Raw,  ""},
  {&B26, "PICMSUFFim",    "pICMSUFFim",    kLeaf, 'N',    5, None,     Raw,  ""},
  {&B26, "PICMSInter",    "pICMSInter",    kLeaf, 'N',    5, None,     Raw,  ""},
  {&B26, "VFCPUFFim",     "vFCPUFFim",     kLeaf, 'N',   15, None,     Raw,  ""},
  {&B26, "VICMSUFFim",    "vICMSUFFim",    kLeaf, 'N',   15, None,     Raw,  ""},
  {&B26, "VICMSUFIni",    "vICMSUFIni",    kLeaf, 'N',   15, None,     Raw,  ""},
  {&B27, "VPIS",          "vPIS",          kLeaf, 'N',   15, None,     Raw,  ""},
  {&B27, "VCOFINS",       "vCOFINS",       kLeaf, 'N',   15, None,     Raw,  ""},
  {&B27, "VIR",           "vIR",           kLeaf, 'N',   15, None,     Raw,  ""},
  {&B27, "VINSS",         "vINSS",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B27, "VCSLL",         "vCSLL",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B28, "XDescServ",     "xDescServ",     kLeaf, 'C',   30, None,     Raw,  "TRANSPORTE DE PASSAGEIROS"},
  {&B29, "QCarga",        "qCarga",        kLeaf, 'N',   15, None,     Raw,  "42.0000"},
  {&B31, "NDoc",          "nDoc",          kLeaf, 'C',   20, None,     Raw,  "4510"},
  {&B31, "Serie",         "serie",         kLeaf, 'C',    3, None,     Raw,  "1"},
  {&B31, "Subserie",      "subserie",      kLeaf, 'C',    3, None,     Raw,  "1"},
  {&B31, "DEmi",          "dEmi",          kLeaf, '\0',  -1, Date,     Raw,  "2025-03-05"},
  {&B31, "VDoc",          "vDoc",          kLeaf, 'N',   15, None,     Raw,  "4800.00"},
  {&B33, "RespSeg",       "respSeg",       kLeaf, 'N',    1, None,     Raw,  "4"},
  {&B33, "XSeg",          "xSeg",          kLeaf, 'C',   30, None,     Raw,  ""},
  {&B33, "NApol",         "nApol",         kLeaf, 'C',   20, None,     Raw,  ""},
  {&B34, "VersaoModal",   "versaoModal",   kAttr, 'N',    4, None,     Raw,  "3.00"},
  {&B36, "ChCte",         "chCte",         kLeaf, 'N',   44, None,     Raw,  ""},
  {&B36, "RefCteAnu",     "refCteAnu",     kLeaf, 'N',   44, None,     Raw,  ""},
  {&B37, "RefNFe",        "refNFe",        kLeaf, 'N',   44, None,     Raw,  ""},
  {&B38, "CNPJ",          "CNPJ",          kLeaf, 'N',   14, None,     Raw,  ""},
  {&B38, "CPF",           "CPF",           kLeaf, 'N',   11, None,     Raw,  ""},
  {&B38, "Mod_",          "mod",           kLeaf, 'C',    2, None,     Raw,  ""},
  {&B38, "Serie",         "serie",         kLeaf, 'N',    3, None,     Raw,  ""},
  {&B38, "Subserie",      "subserie",      kLeaf, 'N',    3, None,     Raw,  ""},
  {&B38, "Nro",           "nro",           kLeaf, 'N',    6, None,     Raw,  ""},
  {&B38, "Valor",         "valor",         kLeaf, 'N',   15, None,     Raw,  ""},
  {&B38, "DEmi",          "dEmi",          kLeaf, '\0',  -1, Date,     Raw,  ""},
  {&B39, "RefCte",        "refCte",        kLeaf, 'N',   44, None,     Raw,  ""},
  {&B40, "RefCTeCanc",    "refCTeCanc",    kLeaf, 'N',   44, None,     Skip, ""},
  {&B41, "NFat",          "nFat",          kLeaf, 'C',   20, None,     Skip, ""},
  {&B41, "VOrig",         "vOrig",         kLeaf, 'N',   15, None,     Skip, ""},
  {&B41, "VDesc",         "vDesc",         kLeaf, 'N',   15, None,     Skip, ""},
  {&B41, "VLiq",          "vLiq",          kLeaf, 'N',   15, None,     Skip, ""},
  {&B43, "NDup",          "nDup",          kLeaf, 'C',   20, None,     Skip, ""},
  {&B43, "DVenc",         "dVenc",         kLeaf, '\0',  -1, Date,     Skip, ""},
  {&B43, "VDup",          "vDup",          kLeaf, 'N',   15, None,     Skip, ""},
  {&B44, "ChCTe",         "chCTe",         kLeaf, 'N',   44, None,     Raw,  ""},
  {&B45, "ChCte",         "chCte",         kLeaf, 'N',   44, None,     Raw,  ""},
  {&B45, "DEmi",          "dEmi",          kLeaf, '\0',  -1, Date,     Raw,  ""},
  {&B46, "CNPJ",          "CNPJ",          kLeaf, 'N',   14, None,     Raw,  ""},
  {&B46, "CPF",           "CPF",           kLeaf, 'N',   11, None,     Raw,  ""},
  {&B47, "CNPJ",          "CNPJ",          kLeaf, 'N',   14, None,     Raw,  ""},
  {&B47, "XContato",      "xContato",      kLeaf, 'C',   60, None,     Raw,  ""},
  {&B47, "Email",         "email",         kLeaf, 'C',   60, None,     Raw,  ""},
  {&B47, "Fone",          "fone",          kLeaf, 'N',   12, None,     Raw,  ""},
  {&B47, "IdCSRT",        "idCSRT",        kLeaf, 'N',    3, None,     Raw,  ""},
  {&B47, "HashCSRT",      "hashCSRT",      kLeaf, 'C',   28, None,     Raw,  ""},
};

// Tab captions are the group names with their first letter in upper case.
constexpr cte::gui::PageEntry kPages[] = {
  {"InfCte",                                        "ValueListEditor2",  false},
  {"InfCte/Ide",                                    "ValueListEditor3",  false},
  {"InfCte/Ide/InfPercurso",                        "ValueListEditor4",  false},
  {"InfCte/Compl",                                  "ValueListEditor5",  false},
  {"InfCte/Compl/ObsCont",                          "ValueListEditor6",  false},
  {"InfCte/Compl/ObsFisco",                         "ValueListEditor7",  false},
  {"InfCte/Emit",                                   "ValueListEditor8",  true},
  {"InfCte/Emit/EnderEmit",                         "ValueListEditor9",  false},
  {"InfCte/Toma",                                   "ValueListEditor10", false},
  {"InfCte/Toma/EnderToma",                         "ValueListEditor11", false},
  {"InfCte/VPrest",                                 "ValueListEditor12", false},
  {"InfCte/VPrest/Comp",                            "ValueListEditor13", false},
  {"InfCte/Imp",                                    "ValueListEditor14", false},
  {"InfCte/Imp/ICMS",                               nullptr,             false},
  {"InfCte/Imp/ICMS/ICMS00",                        "ValueListEditor15", false},
  {"InfCte/Imp/ICMS/ICMS20",                        "ValueListEditor37", false},
  {"InfCte/Imp/ICMS/ICMS45",                        "ValueListEditor16", false},
  {"InfCte/Imp/ICMS/ICMS90",                        "ValueListEditor17", false},
  {"InfCte/Imp/ICMS/ICMSOutraUF",                   "ValueListEditor18", false},
  {"InfCte/Imp/ICMS/ICMSSN",                        "ValueListEditor19", false},
  {"InfCte/Imp/ICMSUFFim",                          "ValueListEditor20", false},
  {"InfCte/Imp/InfTribFed",                         "ValueListEditor21", false},
  {"InfCte/InfCTeNorm",                             "ValueListEditor33", false},
  {"InfCte/InfCTeNorm/InfServico",                  "ValueListEditor22", false},
  {"InfCte/InfCTeNorm/InfServico/InfQ",             "ValueListEditor23", false},
  {"InfCte/InfCTeNorm/InfDocRef",                   "ValueListEditor24", false},
  {"InfCte/InfCTeNorm/Seg",                         "ValueListEditor25", false},
  {"InfCte/InfCTeNorm/InfModal",                    "ValueListEditor26", false},
  {"InfCte/InfCTeNorm/InfCteSub",                   "ValueListEditor27", false},
  {"InfCte/InfCTeNorm/InfCteSub/TomaICMS",          "ValueListEditor28", false},
  {"InfCte/InfCTeNorm/InfCteSub/TomaICMS/RefNF",    "ValueListEditor29", false},
  {"InfCte/InfCTeNorm/Cobr",                        nullptr,             false},
  {"InfCte/InfCTeNorm/Cobr/Fat",                    "ValueListEditor34", false},
  {"InfCte/InfCTeNorm/Cobr/Dup",                    "ValueListEditor35", false},
  {"InfCte/InfCteComp",                             "ValueListEditor30", false},
  {"InfCte/InfCteAnu",                              "ValueListEditor31", false},
  {"InfCte/AutXML",                                 "ValueListEditor32", false},
  {"InfCte/InfRespTec",                             "ValueListEditor36", false},
};

}  // namespace

// Returns a span over the static table, valid for the life of the program, with rows in table
// order.
std::span<const FieldRow> FieldTable() { return kRows; }

// Returns the tabs in order. An entry with a null editor, such as ICMS or Cobr, is passed over by
// EditorTabPath and FormRows.
std::span<const cte::gui::PageEntry> PageTree() { return kPages; }

// Finds an editor's tab path by a linear search of kPages, skipping entries with a null editor
// before comparing. Each editor appears at most once, so the first match is the only one.
// ValueListEditor28 gives "InfCte/InfCTeNorm/InfCteSub/TomaICMS". An editor not listed, such as
// ValueListEditor1, gives an empty view.
std::string_view EditorTabPath(std::string_view editor) {
  // One side is a string_view, so this compares the texts, not the pointers.
  for (const cte::gui::PageEntry& page : kPages)
    if (page.editor && editor == page.editor) return page.path;
  return {};
}

// Returns a row's start value as the form shows it. Non-date rows and empty presets come back
// unchanged; date presets are read as ISO text and rendered in the locale.
QString StartText(const FieldRow& row, const QLocale& locale) {
  const QString preset = QString::fromUtf8(row.preset);
  if (row.date == None || preset.isEmpty()) return preset;
  // The presets carry no offset, so the value is taken as local time and its date and time fields
  // stay as written.
  const QDateTime iso = QDateTime::fromString(preset, Qt::ISODate);
  const QString date = cte::gui::DateText(iso.date(), locale);
  // A date-time adds a space and the time in the locale's short time format. For
  // "2025-03-10T09:30:00" and a short format of HH:mm, the text ends in " 09:30", dropping the
  // seconds.
  if (row.date == Date) return date;
  return date + u' ' + locale.toString(iso.time(), locale.timeFormat(QLocale::ShortFormat));
}

// Returns every row of the form as editor, key and start text, grouped by editor. The top editor
// comes first, then each page's editor in kPages order, and rows keep table order within an
// editor. A shared editor gets all its blocks together: ValueListEditor3 gets the rows of B3, then
// DhCont and XJust of B6. Rows of an editor named neither by kTopEditor nor by a page are left
// out.
std::vector<cte::gui::EditorRow> FormRows(const QLocale& locale) {
  std::vector<cte::gui::EditorRow> rows;
  // Each call scans the whole table, which is what brings the rows of split blocks together.
  auto addRowsOf = [&](const char* editor) {
    for (const FieldRow& row : kRows)
      if (std::string_view(row.block->editor) == editor)
        rows.push_back({editor, row.key, StartText(row, locale).toStdString()});
  };
  addRowsOf(kTopEditor);
  for (const cte::gui::PageEntry& page : kPages)
    if (page.editor) addRowsOf(page.editor);
  return rows;
}

}  // namespace oskatel
