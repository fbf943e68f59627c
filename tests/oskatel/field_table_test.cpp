/*
 * Checks the field table behind the CT-e OS form against fixed expectations. It covers which
 * editor holds which keys, in what order and on which tab; how keys relate to XML element names;
 * how many rows each date kind and open rule covers; and the start values the form shows. FormRows
 * gives rows as the form lays them out, with presets formatted for an optional locale. FieldTable
 * gives the raw rows with their block, element, type, date kind and open rule. The last test
 * rebuilds the access key from the sample presets and checks its modulo-11 check digit against CDV
 * and Id.
 */
#include <QLocale>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builders/cteos/form/field_table.h"

namespace oskatel {
namespace {

using cte::gui::DateKind;
using cte::gui::FieldRow;
using cte::gui::OpenRule;

using Keys = std::vector<std::string>;

// The editors of the form, their tabs and their keys in row order.
struct EditorCase {
  // Object name of the editor, its tab path below PageControl1 (empty for the editor that stands
  // above the group tabs), and its keys in row order.
  const char* editor;
  const char* tab;
  Keys keys;
};
// The first test compares these entries per editor, so their order is not checked there. However,
// the locale test reads kEditors[2] by position, so ValueListEditor3 must stay third.
const EditorCase kEditors[] = {
    {"ValueListEditor1", "", {"Versao"}},
    {"ValueListEditor2", "InfCte", {"Versao", "Id"}},
    {"ValueListEditor3", "InfCte/Ide",
     {"CUF", "CCT", "CFOP", "NatOp", "Mod_", "Serie", "NCT", "DhEmi", "TpImp", "TpEmis", "CDV", "TpAmb", "TpCTe",
      "ProcEmi", "VerProc", "CMunEnv", "XMunEnv", "UFEnv", "Modal", "TpServ", "IndIEToma", "CMunIni", "XMunIni",
      "UFIni", "CMunFim", "XMunFim", "UFFim", "DhCont", "XJust"}},
    {"ValueListEditor4", "InfCte/Ide/InfPercurso", {"UFPer"}},
    {"ValueListEditor5", "InfCte/Compl", {"XCaracAd", "XCaracSer", "XEmi", "XObs"}},
    {"ValueListEditor6", "InfCte/Compl/ObsCont", {"XCampo", "XTexto"}},
    {"ValueListEditor7", "InfCte/Compl/ObsFisco", {"XCampo", "XTexto"}},
    {"ValueListEditor8", "InfCte/Emit", {"CNPJ", "IE", "IEST", "XNome", "XFant", "CRT"}},
    {"ValueListEditor9", "InfCte/Emit/EnderEmit",
     {"XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "CEP", "UF", "Fone"}},
    {"ValueListEditor10", "InfCte/Toma", {"CNPJ", "CPF", "IE", "XNome", "XFant", "Fone", "Email"}},
    {"ValueListEditor11", "InfCte/Toma/EnderToma",
     {"XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "CEP", "UF", "CPais", "XPais"}},
    {"ValueListEditor12", "InfCte/VPrest", {"VTPrest", "VRec"}},
    {"ValueListEditor13", "InfCte/VPrest/Comp", {"XNome", "VComp"}},
    {"ValueListEditor14", "InfCte/Imp", {"VTotTrib", "InfAdFisco"}},
    {"ValueListEditor15", "InfCte/Imp/ICMS/ICMS00", {"CST", "VBC", "PICMS", "VICMS"}},
    {"ValueListEditor37", "InfCte/Imp/ICMS/ICMS20", {"CST", "PRedBC", "VBC", "PICMS", "VICMS"}},
    {"ValueListEditor16", "InfCte/Imp/ICMS/ICMS45", {"CST"}},
    {"ValueListEditor17", "InfCte/Imp/ICMS/ICMS90", {"CST", "PRedBC", "VBC", "PICMS", "VICMS", "VCred"}},
    {"ValueListEditor18", "InfCte/Imp/ICMS/ICMSOutraUF",
     {"CST", "PRedBCOutraUF", "VBCOutraUF", "PICMSOutraUF", "VICMSOutraUF"}},
    {"ValueListEditor19", "InfCte/Imp/ICMS/ICMSSN", {"CST", "IndSN"}},
    {"ValueListEditor20", "InfCte/Imp/ICMSUFFim",
     {"VBCUFFim", "PFCPUFFim", "PICMSUFFim", "PICMSInter", "VFCPUFFim", "VICMSUFFim", "VICMSUFIni"}},
    {"ValueListEditor21", "InfCte/Imp/InfTribFed", {"VPIS", "VCOFINS", "VIR", "VINSS", "VCSLL"}},
    {"ValueListEditor33", "InfCte/InfCTeNorm", {"RefCTeCanc"}},
    {"ValueListEditor22", "InfCte/InfCTeNorm/InfServico", {"XDescServ"}},
    {"ValueListEditor23", "InfCte/InfCTeNorm/InfServico/InfQ", {"QCarga"}},
    {"ValueListEditor24", "InfCte/InfCTeNorm/InfDocRef", {"NDoc", "Serie", "Subserie", "DEmi", "VDoc"}},
    {"ValueListEditor25", "InfCte/InfCTeNorm/Seg", {"RespSeg", "XSeg", "NApol"}},
    {"ValueListEditor26", "InfCte/InfCTeNorm/InfModal", {"VersaoModal"}},
    {"ValueListEditor27", "InfCte/InfCTeNorm/InfCteSub", {"ChCte", "RefCteAnu"}},
    {"ValueListEditor28", "InfCte/InfCTeNorm/InfCteSub/TomaICMS", {"RefNFe", "RefCte"}},
    {"ValueListEditor29", "InfCte/InfCTeNorm/InfCteSub/TomaICMS/RefNF",
     {"CNPJ", "CPF", "Mod_", "Serie", "Subserie", "Nro", "Valor", "DEmi"}},
    {"ValueListEditor34", "InfCte/InfCTeNorm/Cobr/Fat", {"NFat", "VOrig", "VDesc", "VLiq"}},
    {"ValueListEditor35", "InfCte/InfCTeNorm/Cobr/Dup", {"NDup", "DVenc", "VDup"}},
    {"ValueListEditor30", "InfCte/InfCteComp", {"ChCTe"}},
    {"ValueListEditor31", "InfCte/InfCteAnu", {"ChCte", "DEmi"}},
    {"ValueListEditor32", "InfCte/AutXML", {"CNPJ", "CPF"}},
    {"ValueListEditor36", "InfCte/InfRespTec", {"CNPJ", "XContato", "Email", "Fone", "IdCSRT", "HashCSRT"}},
};

// Groups FormRows by editor, keeping the order in which editors are first met. It then checks that
// there are 37 editors, each editor's keys and tab, and that the first editor met is kTopEditor.
TEST(OskatelFieldTable, EveryEditorHasItsTabAndKeysInRowOrder) {
  std::map<std::string, Keys> shown;
  std::vector<std::string> order;
  for (const cte::gui::EditorRow& row : FormRows()) {
    // count is tested before operator[] on the next line inserts the editor, so each editor enters
    // order once, at its first row.
    if (!shown.count(row.editor)) order.push_back(row.editor);
    shown[row.editor].push_back(row.key);
  }
  ASSERT_EQ(shown.size(), 37u);
  for (const EditorCase& c : kEditors) {
    SCOPED_TRACE(c.editor);
    EXPECT_EQ(shown[c.editor], c.keys);
    EXPECT_EQ(EditorTabPath(c.editor), c.tab);
  }
  EXPECT_EQ(order.front(), kTopEditor);
}

// Each key is its element name with the first letter upper-cased, so element cUF gives key CUF.
// The one exception is element mod, which gives Mod_. Indexing want[0] relies on no element name
// being empty.
TEST(OskatelFieldTable, KeysNameTheirElements) {
  for (const FieldRow& row : FieldTable()) {
    std::string want = row.element;
    want[0] = static_cast<char>(toupper(want[0]));
    if (want == "Mod") want = "Mod_";
    EXPECT_EQ(row.key, want) << row.block->number;
  }
}

// One pass counts rows by date kind and rows that Abrir copies raw. It also collects the
// group/element path of every row that is not copied raw.
TEST(OskatelFieldTable, RowCountsOfBothWalks) {
  int cleaned = 0, dates = 0, dateTimes = 0, opened = 0;
  std::set<std::string> skipped;
  for (const FieldRow& row : FieldTable()) {
    if (row.date == DateKind::None) ++cleaned;
    if (row.date == DateKind::Date) ++dates;
    if (row.date == DateKind::DateTime) ++dateTimes;
    if (row.open == OpenRule::Raw) ++opened;
    else skipped.insert(std::string(row.block->group) + "/" + row.element);
    if (row.date != DateKind::None) {
      // Among date rows, the Skip rule appears exactly when the key is DVenc.
      EXPECT_EQ(row.open == OpenRule::Skip, std::string(row.key) == "DVenc");
    }
    // Rows of any type other than 'C' or 'N' are allowed only as date rows.
    EXPECT_TRUE(row.type == 'C' || row.type == 'N' || row.date != DateKind::None) << row.key;
  }
  // 150 + 4 + 2 = 156, and 147 raw rows plus the nine skipped paths below also make 156.
  EXPECT_EQ(cleaned, 150);
  EXPECT_EQ(dates, 4);  // three dEmi and dVenc
  EXPECT_EQ(dateTimes, 2);
  EXPECT_EQ(opened, 147);
  // "Abrir" leaves the file's own CRT, refCTeCanc and billing group.
  EXPECT_EQ(skipped, (std::set<std::string>{
                         "infCte/emit/CRT", "infCte/infCTeNorm/refCTeCanc", "infCte/infCTeNorm/cobr/fat/nFat",
                         "infCte/infCTeNorm/cobr/fat/vOrig", "infCte/infCTeNorm/cobr/fat/vDesc",
                         "infCte/infCTeNorm/cobr/fat/vLiq", "infCte/infCTeNorm/cobr/dup[0]/nDup",
                         "infCte/infCTeNorm/cobr/dup[0]/dVenc", "infCte/infCTeNorm/cobr/dup[0]/vDup"}));
}

// Builds the rows with a Brazilian Portuguese locale, so date presets come out day/month/year.
// VTPrest still shows 4800.00 with a dot, so amounts are not formatted by the locale.
TEST(OskatelFieldTable, FixedStartValuesAndDatesInTheLocale) {
  std::map<std::string, std::string> start;
  for (const cte::gui::EditorRow& row : FormRows(QLocale(QLocale::Portuguese, QLocale::Brazil)))
    start[row.editor + "." + row.key] = row.preset;
  EXPECT_EQ(start["ValueListEditor1.Versao"], "3.00");
  EXPECT_EQ(start["ValueListEditor2.Versao"], "3.00");
  EXPECT_EQ(start["ValueListEditor3.Mod_"], "67");
  EXPECT_EQ(start["ValueListEditor3.TpAmb"], "2");
  EXPECT_EQ(start["ValueListEditor19.CST"], "90");
  EXPECT_EQ(start["ValueListEditor19.IndSN"], "1");
  EXPECT_EQ(start["ValueListEditor26.VersaoModal"], "3.00");
  EXPECT_EQ(start["ValueListEditor3.DhEmi"], "10/03/2025 09:30");
  EXPECT_EQ(start["ValueListEditor3.DhCont"], "10/03/2025 08:15");
  EXPECT_EQ(start["ValueListEditor24.DEmi"], "05/03/2025");
  EXPECT_EQ(start["ValueListEditor12.VTPrest"], "4800.00");
  // Every row of the identification holds a sample.
  for (const std::string& key : kEditors[2].keys) EXPECT_FALSE(start["ValueListEditor3." + key].empty()) << key;
}

// The modulo-11 check digit of the access key (weights 2 to 9 from the right).
char CheckDigit(const std::string& digits) {
  // Worked case: digits 12 give 2*2 + 1*3 = 7, so the rest is 7 and the digit is 11 - 7 = 4. After
  // weight 9 the weight wraps back to 2, so the ninth digit from the right weighs 2 again.
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  // Rests 0 and 1 would give 11 or 10, which are not single digits, so both map to '0'.
  return rest < 2 ? '0' : static_cast<char>('0' + 11 - rest);
}

// Uses FieldTable presets as they are stored, not the locale-formatted ones. The parts are
// concatenated in key order: CUF, year and month, CNPJ, Mod_, Serie padded to 3, NCT padded to 9,
// TpEmis and CCT.
TEST(OskatelFieldTable, SampleIdIsTheKeyOfTheSampleValues) {
  std::map<std::string, std::string> v;
  for (const FieldRow& row : FieldTable()) v[std::string(row.block->editor) + "." + row.key] = row.preset;
  // Left-fills with zeros to n characters, so a Serie of 1 would become 001.
  auto pad = [](std::string s, size_t n) { return std::string(n - s.size(), '0') + s; };
  // The year and month 2503 are written out here rather than derived, so the next check ties them
  // to DhEmi.
  const std::string key = v["ValueListEditor3.CUF"] + "2503" + v["ValueListEditor8.CNPJ"] + v["ValueListEditor3.Mod_"] +
                          pad(v["ValueListEditor3.Serie"], 3) + pad(v["ValueListEditor3.NCT"], 9) +
                          v["ValueListEditor3.TpEmis"] + v["ValueListEditor3.CCT"];
  ASSERT_EQ(key.size(), 43u);
  // substr(2, 5) of a value such as 2025-03-10T09:30 is 25-03. This requires the stored DhEmi
  // preset to start with the year, unlike the day/month form the locale test shows.
  EXPECT_EQ(v["ValueListEditor3.DhEmi"].substr(2, 5), "25-03");  // year and month of the key
  EXPECT_EQ(v["ValueListEditor3.CDV"], std::string(1, CheckDigit(key)));
  EXPECT_EQ(v["ValueListEditor2.Id"], key + CheckDigit(key));  // bare: "1. Calcular Id" adds "CTe"
}

}  // namespace
}  // namespace oskatel
