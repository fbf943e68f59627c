// The two DACTE report projects as the build installs them beside the
// programs: each CT-e of the fixtures is printed through the print
// function's core with each layout to a PDF, which is then read back: the
// values a person looks for (the key in groups of four, masked CNPJ and CPF,
// totals, the blocks the document calls for and none other), every word
// inside the box its text was given, no two words on top of each other, and
// the bars of the key module for module as libzint encodes the 44 digits,
// the whole page read by zbar at 150 dpi and the bars at 300, the white
// beside the bars, no empty band left by a block the document lacks, and a
// long observation shown legibly to its box's end with the mark.
//
// Set DACTE_LAYOUT_KEEP to a folder to keep the PDFs for a look.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <regex>

#include "dacte/print_dacte.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "platform/report/report_output.h"
#include "platform/report/report_project.h"
#include "platform/report/report_renderer.h"
#include "tests/dacte_layout/page_reading.h"
#include "tests/report/test_support.h"
#include "tests/gui/host_application.h"

namespace dacte {
namespace {

namespace fs = std::filesystem;
using layout::Rect;

// A document of the printing tests or of this folder.
std::string PrintFixture(const char* name) { return std::string(DACTE_FIXTURES) + "/" + name; }
std::string OwnFixture(const char* name) { return std::string(LAYOUT_FIXTURES) + "/" + name; }

HostHeader RoadHeader(const std::string& logo) {
  return {logo,     "Transportadora Rodoviária Irmãos Conceição e Araújo Ltda.",
          "Avenida Marginal do Rio Tietê, 12500 - Galpão 7", "Vila Leopoldina",
          "São Paulo", "SP", "1133334444", "05314000"};
}

HostHeader RailHeader(const std::string& logo) {
  return {logo, "Ferrovia Sul Atlântico S.A.", "Avenida Sete de Setembro, 2451", "Rebouças", "Curitiba", "PR",
          "4133221100", "80230010"};
}

struct Case {
  const char* label;
  std::string xml;
  bool railHeader;
  std::vector<std::string> shown;   // in the PDF's text
  std::vector<std::string> hidden;  // nowhere in it
  // Laid out with every modal box and mix of optional blocks, not only as
  // printed.
  bool everyWay = false;
};

std::vector<Case> Cases() {
  const std::string road = "INFORMAÇÕES ESPECÍFICAS DO MODAL RODOVIÁRIO";
  const std::string rail = "INFORMAÇÕES ESPECÍFICAS DO MODAL FERROVIÁRIO";
  return {
      {"road CT-e with every road block", OwnFixture("road_full.xml"), false,
       {"3510 0345 6789 0100 0195 5700 1000 0123 4510 0012 3454", "CNPJ: 45.678.901/0001-95",
        "11.222.333/0001-81", "123.456.789-09", "22.333.444/0001-55", "18.754,32", "2.250,52", "12.500,00",
        "00 - TRIBUTAÇÃO NORMAL DO ICMS", "15/03/2010 09:41:27", road + " - LOTAÇÃO", "DKL4521",
        "Sebastião Aparecido Gonçalves Rodrigues", "987.654.321-00", "LAC-0045871", "PRODUTOS PERIGOSOS",
        "DOCUMENTOS DE TRANSPORTE ANTERIOR", "3510 0311 2223 3300 0181 5500 1000 0543 2110 0054 3213",
        "12.850,5000 KG", "Vila Bela da Santíssima Trindade - MT", "REMETENTE", "A PAGAR", "PRODUÇÃO"},
       // Its observations, an address and a name of goods are longer than their boxes hold at 6 points.
       {rail, "SEM VALOR FISCAL", "VEÍCULOS NOVOS", "CT-E SUBSTITUTO", "CT-E DE COMPLEMENTO"},
       true},
      {"rail CT-e substituting another, own taker", OwnFixture("rail_full.xml"), true,
       {"4110 0454 3210 9800 0155 5700 2000 0045 6710 0004 5672", "CNPJ: 54.321.098/0001-55",
        "55.666.777/0001-88", "42.380,00", "3.390,57", "20 - TRIBUTAÇÃO COM BC REDUZIDA DO ICMS", rail,
        "Companhia Ferroviária Paulista de Cargas", "99.888.777/0001-66", "HPE-5521879", "MSCU-4471120",
        "VEÍCULOS NOVOS", "9BWZZZ377VT004251", "CT-E SUBSTITUTO", "4110 0354 3210 9800 0155 5700 2000 0045 0110 0004 5017",
        "SEM VALOR FISCAL", "SUBSTITUTO", "SUBCONTRATAÇÃO", "OUTROS", "HOMOLOGAÇÃO", "80230-010"},
       {road, "PRODUTOS PERIGOSOS", "CT-E DE COMPLEMENTO", "…"},
       true},
      // As issuers send them: the values under names of later layouts do
      // not reach the page (README, "What it does not do").
      {"road CT-e of layout 1.04 from Mato Grosso", OwnFixture("mt_road_104.xml"), false,
       {"5111 0708 7654 3200 0103 5700 1000 0045 2110 0452 1872", "CNPJ: 08.765.432/0001-03",
        "AGROPECUARIA BOA SAFRA LTDA", "5111 0709 8765 4300 0141 5500 1000 0318 2710 0318 2742", "4.860,00",
        "SOJA EM GRAOS", "37.500,0000 KG", "SORRISO - MT", "RONDONOPOLIS - MT", "DESTINATÁRIO", "A PAGAR",
        "PORTO SEGURO"},
       {"583,20", "68.250,00", "40123456", road, "NJK4471", "…"},
       true},
      {"road CT-e of layout 3.00", OwnFixture("road_300.xml"), false,
       {"4119 0303 2145 6700 0159 5700 1000 0876 1310 8761 3423", "CNPJ: 03.214.567/0001-59", "2.203,16",
        "PECAS METALICAS ESTAMPADAS", "2.140,0000 KG", "CURITIBA - PR", "SAO BERNARDO DO CAMPO - SP",
        "AUTOPECAS ANCHIETA COMERCIO E DISTRIBUICAO S.A.", "SEM DATA DEFINIDA"},
       {"00 - TRIBUTAÇÃO NORMAL DO ICMS", "264,38", "34.816,40", "4119 0312 3456 7800 0195 5500 1000 1234 5610 0123 4560",
        "00412873", road, "…"},
       true},
      {"road CT-e of the printing tests", PrintFixture("road.xml"), false,
       {"3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017", "CNPJ: 12.345.678/0001-95", "1.500,00",
        "123.456.789-09", road, "ABC1234", "Vila Leopoldina - São Paulo - SP"},
       // UF is also the vehicle owner's name for "PR": the letterhead keeps the issuer's state.
       {rail, "São Paulo - PR", "…"}},
      {"rail CT-e with substitute of the printing tests", PrintFixture("rail_substitute.xml"), true,
       {"3509 0312 3456 7800 0195 5700 1000 0000 0210 0000 0020", "900,00", rail, "Ferrovia Substituída",
        "66.777.888/0001-99", "RECEBEDOR"},
       {road, "…"}},
      {"complement CT-e", PrintFixture("complement.xml"), false,
       {"CT-E DE COMPLEMENTO DE VALORES", "3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017", "200,00",
        "Pedágio", "21,60"},
       {road, "…"}},
      {"annulment CT-e", PrintFixture("annulment.xml"), false,
       {"CT-E DE ANULAÇÃO DE VALORES", "3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017", "01/06/2009"},
       {road, "CT-E DE COMPLEMENTO", "…"}},
      {"air CT-e", PrintFixture("air_normal.xml"), false,
       {"INFORMAÇÕES ESPECÍFICAS DO MODAL AÉREO", "GRU-GIG", "01/04/2009"},
       {road, rail, "…"}},
  };
}

const char* Layout(bool landscape) { return landscape ? kLandscapeProject : kPortraitProject; }

// One document printed with one layout: the PDF and what the report got.
struct Printed {
  const Case* c;
  bool landscape;
  std::string where;  // for messages
  std::string pdf;
  cte::report::ReportParams params;
  cte::report::Project project;
  const cte::report::Report& Report() const { return *project.Find(kReportName); }
};

// Prints every case with both layouts once, for all the tests below.
class DacteLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    cte::gui::testing::MakeHostApplication();
    ASSERT_EQ(cte::gui::EnsureGuiAvailable(), "");
    dir = new cte::testing::TempDir;
    cases = new std::vector<Case>(Cases());
    printed = new std::vector<Printed>;
    std::string logo = dir->File("logo.png");
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(20, 20, 200, 120, QColor(20, 60, 140));
    painter.end();
    ASSERT_TRUE(image.save(QString::fromStdString(logo)));

    cte::report::RecordingOutput recorder;
    cte::SetHostProgramFolderForTesting(std::string(DACTE_BIN) + "/");
    cte::report::SetReportOutputForTesting(&recorder);
    for (const Case& c : *cases) {
      for (bool landscape : {false, true}) {
        std::string name = std::regex_replace(c.label, std::regex("[^A-Za-z0-9]+"), "_");
        recorder.pdfPath = dir->File(name + (landscape ? "_paisagem.pdf" : "_retrato.pdf"));
        std::string result = ImprimeDacte(c.xml, c.railHeader ? RailHeader(logo) : RoadHeader(logo), landscape);
        EXPECT_EQ(result, "") << c.label;
        if (!result.empty()) continue;
        const auto& run = recorder.runs.back();
        printed->push_back({&c, landscape, std::string(c.label) + " in " + Layout(landscape), recorder.pdfPath,
                            run.params, cte::report::LoadProjectFile(run.projectFile)});
        if (const char* keep = getenv("DACTE_LAYOUT_KEEP"))
          fs::copy_file(recorder.pdfPath, fs::path(keep) / fs::path(recorder.pdfPath).filename(),
                        fs::copy_options::overwrite_existing);
      }
    }
    cte::report::SetReportOutputForTesting(nullptr);
    cte::SetHostProgramFolderForTesting("");
  }
  static void TearDownTestSuite() {
    delete printed;
    delete cases;
    delete dir;
  }
  void SetUp() override { ASSERT_EQ(printed->size(), 2 * cases->size()); }

  static cte::testing::TempDir* dir;
  static std::vector<Case>* cases;
  static std::vector<Printed>* printed;
};

cte::testing::TempDir* DacteLayout::dir = nullptr;
std::vector<Case>* DacteLayout::cases = nullptr;
std::vector<Printed>* DacteLayout::printed = nullptr;

TEST_F(DacteLayout, BothProjectsBesideTheProgramsStoreNoValues) {
  for (bool landscape : {false, true}) {
    std::string file = std::string(DACTE_BIN) + "/" + Layout(landscape);
    cte::report::Project project = cte::report::LoadProjectFile(file);
    const cte::report::Report* report = project.Find(kReportName);
    ASSERT_NE(report, nullptr) << file;
    EXPECT_EQ(report->landscape, landscape) << file;
    // A stored value would replace the document's value of the same name.
    EXPECT_TRUE(project.storedParams.empty()) << file;
  }
}

TEST_F(DacteLayout, ValuesPeopleLookFor) {
  for (const Printed& p : *printed) {
    std::string text = layout::WithoutLigatures(cte::testing::PdfText(p.pdf));
    for (const auto& s : p.c->shown) EXPECT_NE(text.find(s), std::string::npos) << p.where << ": " << s;
    for (const auto& s : p.c->hidden) EXPECT_EQ(text.find(s), std::string::npos) << p.where << ": " << s;
    std::string info = cte::testing::PdfInfo(p.pdf);
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+1\n)"))) << p.where;
    EXPECT_NE(info.find(p.landscape ? "842 x 595 pts" : "595 x 842 pts"), std::string::npos) << p.where;
  }
}

// The header's fields in both layouts with every value each can take: one
// document per value index, each field at its index's value (or its first
// value again), read back by poppler: every word of the value inside its
// field's cell, in order, at 6 points or more, none cut with the mark.
TEST_F(DacteLayout, EveryValueOfTheHeaderFieldsPrintsWhole) {
  struct Field {
    const char* label;
    const char* element;  // of ide; "toma" stands for the taker groups
    std::vector<std::pair<std::string, std::string>> values;  // code, what the page says
  };
  const std::vector<Field> fields = {
      {"TIPO DO CT-E", "tpCTe",
       {{"0", "NORMAL"}, {"1", "COMPLEMENTO DE VALORES"}, {"2", "ANULAÇÃO DE VALORES"}, {"3", "SUBSTITUTO"}}},
      {"TIPO DO SERVIÇO", "tpServ",
       {{"0", "NORMAL"}, {"1", "SUBCONTRATAÇÃO"}, {"2", "REDESPACHO"}, {"3", "REDESPACHO INTERMEDIÁRIO"}}},
      {"TOMADOR DO SERVIÇO", "toma",
       {{"0", "REMETENTE"}, {"1", "EXPEDIDOR"}, {"2", "RECEBEDOR"}, {"3", "DESTINATÁRIO"}, {"4", "OUTROS"}}},
      {"FORMA DE PAGAMENTO", "forPag", {{"0", "PAGO"}, {"1", "A PAGAR"}, {"2", "OUTROS"}}},
      {"AMBIENTE", "tpAmb", {{"1", "PRODUÇÃO"}, {"2", "HOMOLOGAÇÃO"}}},
      {"FORMA DE EMISSÃO", "tpEmis",
       {{"1", "NORMAL"}, {"5", "CONTINGÊNCIA FS-DA"}, {"7", "CONTINGÊNCIA SVC-RS"}, {"8", "CONTINGÊNCIA SVC-SP"}}},
  };
  const std::string base = cte::testing::CommandOutput("cat '" + OwnFixture("road_full.xml") + "'");
  const std::string otherTaker =
      "<toma4><toma>4</toma><CNPJ>55666777000188</CNPJ><IE>9012345678</IE><xNome>Trading Exportadora Ltda</xNome>"
      "<enderToma><xLgr>Rua Marechal Deodoro</xLgr><nro>630</nro><xBairro>Centro</xBairro><cMun>4106902</cMun>"
      "<xMun>Curitiba</xMun><CEP>80010010</CEP><UF>PR</UF></enderToma></toma4>";
  size_t documents = 0;
  for (const auto& f : fields) documents = std::max(documents, f.values.size());

  cte::report::RecordingOutput recorder;
  cte::SetHostProgramFolderForTesting(std::string(DACTE_BIN) + "/");
  cte::report::SetReportOutputForTesting(&recorder);
  int checked = 0;
  for (size_t i = 0; i < documents; ++i) {
    std::string xml = base;
    for (const auto& f : fields) {
      const std::string& code = f.values[i < f.values.size() ? i : 0].first;
      std::string element = f.element;
      if (element == "toma") {
        xml = std::regex_replace(xml, std::regex("<toma03>.*</toma03>"),
                                 code == "4" ? otherTaker : "<toma03><toma>" + code + "</toma></toma03>");
      } else {
        xml = std::regex_replace(xml, std::regex("<" + element + ">[^<]*</" + element + ">"),
                                 "<" + element + ">" + code + "</" + element + ">");
      }
    }
    std::string file = dir->File("header_" + std::to_string(i) + ".xml");
    cte::testing::WriteFile(file, xml);
    for (bool landscape : {false, true}) {
      std::string where = std::string(Layout(landscape)) + ", document " + std::to_string(i);
      recorder.pdfPath = dir->File("header_" + std::to_string(i) + (landscape ? "_paisagem.pdf" : "_retrato.pdf"));
      ASSERT_EQ(ImprimeDacte(file, RoadHeader(""), landscape), "") << where;
      if (const char* keep = getenv("DACTE_LAYOUT_KEEP"))
        fs::copy_file(recorder.pdfPath, fs::path(keep) / fs::path(recorder.pdfPath).filename(),
                      fs::copy_options::overwrite_existing);
      auto project = cte::report::LoadProjectFile(recorder.runs.back().projectFile);
      auto texts = layout::DrawnTexts(*project.Find(kReportName), recorder.runs.back().params);
      auto words = layout::PdfWords(recorder.pdfPath);
      for (const auto& f : fields) {
        const std::string& value = f.values[i < f.values.size() ? i : 0].second;
        // The value's cell: the text saying it that stands under the field's label.
        const layout::DrawnText* cell = nullptr;
        for (const auto& label : texts) {
          if (label.text != f.label) continue;
          for (const auto& t : texts)
            if (t.text == value && std::abs(t.box.x - label.box.x) < 0.01 && t.box.y > label.box.y &&
                t.box.y < label.box.Bottom())
              cell = &t;
        }
        ASSERT_NE(cell, nullptr) << where << ": " << f.label << " " << value;
        std::string said;
        for (const auto& w : words) {
          if (!cell->box.Holds(w.box, 0.05, 0.05)) continue;
          said += (said.empty() ? "" : " ") + w.text;
          EXPECT_GE(layout::PointSizeOf(w), 5.95) << where << ": " << f.label << " \"" << w.text << "\"";
        }
        EXPECT_EQ(said, value) << where << ": " << f.label;
        ++checked;
      }
    }
  }
  cte::report::SetReportOutputForTesting(nullptr);
  cte::SetHostProgramFolderForTesting("");
  EXPECT_EQ(checked, static_cast<int>(2 * documents * fields.size()));
}

// What a host's user typed into the letterhead, 8 KB without a blank in each
// text: the page is the one the whole texts give (each is cut to what its
// box can show before it is laid out), with the name's start and the mark.
TEST_F(DacteLayout, LongHeaderTextsPrintAsWhenLaidOutWhole) {
  auto typed = [](const std::string& piece) {
    std::string s;
    while (s.size() < 8192) s += piece;
    return s;
  };
  HostHeader header{"", typed("TransportadoraRodoviária"), typed("AvenidaMarginal"), typed("VilaLeopoldina"),
                    typed("SãoPaulo"), typed("SP"), typed("1133334444"), typed("05314000")};
  std::string file = OwnFixture("road_full.xml");
  cte::report::RecordingOutput recorder;
  cte::SetHostProgramFolderForTesting(std::string(DACTE_BIN) + "/");
  cte::report::SetReportOutputForTesting(&recorder);
  const cte::report::EngineOptions cut = cte::report::CurrentEngineOptions();
  cte::report::EngineOptions whole = cut;
  whole.cutLongTexts = false;
  for (bool landscape : {false, true}) {
    std::string pages[2];
    for (int k = 0; k < 2; ++k) {
      cte::report::SetEngineOptionsForTesting(k ? whole : cut);
      recorder.pdfPath = dir->File("typed_" + std::to_string(k) + ".pdf");
      EXPECT_EQ(ImprimeDacte(file, header, landscape), "") << Layout(landscape);
      pages[k] = cte::testing::CommandOutput("pdftoppm -r 150 -gray -singlefile '" + recorder.pdfPath + "'");
      if (k == 0) {
        if (const char* keep = getenv("DACTE_LAYOUT_KEEP"))
          fs::copy_file(recorder.pdfPath, fs::path(keep) / (std::string("typed_") + Layout(landscape) + ".pdf"),
                        fs::copy_options::overwrite_existing);
        std::string text = cte::testing::PdfText(recorder.pdfPath);
        EXPECT_NE(text.find("TransportadoraRodoviáriaTransp"), std::string::npos) << Layout(landscape);
        EXPECT_NE(text.find("…"), std::string::npos) << Layout(landscape);
      }
    }
    cte::report::SetEngineOptionsForTesting(cut);
    EXPECT_GT(pages[0].size(), 100000u) << Layout(landscape);
    EXPECT_TRUE(pages[0] == pages[1]) << Layout(landscape) << ": the cut texts drew another page";
  }
  cte::report::SetReportOutputForTesting(nullptr);
  cte::SetHostProgramFolderForTesting("");
}

// Every word lies whole inside the box of a text that says it (ascenders
// and descenders included), and no two words share a place; the
// homologation watermark lies under the page on purpose.
TEST_F(DacteLayout, EveryWordInItsBoxNoneOverlapping) {
  for (const Printed& p : *printed) {
    auto texts = layout::DrawnTexts(p.Report(), p.params);
    auto words = layout::PdfWords(p.pdf);
    ASSERT_GT(words.size(), 100u) << p.where;
    std::vector<layout::PdfWord> placed;
    for (const auto& w : words) {
      double cx = w.box.x + w.box.w / 2, cy = w.box.y + w.box.h / 2;
      const layout::DrawnText* home = nullptr;
      const layout::DrawnText* near = nullptr;
      bool watermark = false;
      // Free text that wraps may end in the mark where it is cut.
      std::string said = w.text;
      bool marked = said.ends_with("…");
      if (marked) said.resize(said.size() - std::string("…").size());
      for (const auto& t : texts) {
        if (!t.box.HoldsPoint(cx, cy)) continue;
        if (t.text.find(marked && t.wraps ? said : w.text) == std::string::npos) continue;
        watermark = watermark || t.size >= 30;
        near = &t;
        if (t.box.Holds(w.box, 0.05, 0.05)) home = &t;
      }
      if (watermark) continue;
      if (!home) {
        std::string why = w.text.find("…") != std::string::npos ? "is cut short at its box"
                          : near ? "runs out of its box (project line " + std::to_string(near->sourceLine) + ")"
                                 : "lies in no box of a text that says it";
        ADD_FAILURE() << p.where << ": \"" << w.text << "\" at " << w.box.x << "," << w.box.y << " mm " << why;
        continue;
      }
      for (const auto& o : placed) {
        double ix = std::min(o.box.Right(), w.box.Right()) - std::max(o.box.x, w.box.x);
        double iy = std::min(o.box.Bottom(), w.box.Bottom()) - std::max(o.box.y, w.box.y);
        if (ix > 0.2 && iy > 0.5 * std::min(o.box.h, w.box.h))
          ADD_FAILURE() << p.where << ": \"" << w.text << "\" over \"" << o.text << "\" at " << w.box.x << ","
                        << w.box.y << " mm";
      }
      placed.push_back(w);
    }
  }
}

TEST_F(DacteLayout, BarcodeIsTheKeyAsLibzintEncodesIt) {
  for (const Printed& p : *printed) {
    std::string digits = p.params.Get("Barcode");
    ASSERT_EQ(digits.size(), 44u) << p.where;
    std::string want = layout::ZintCode128Modules(digits);
    // Start C, 22 pairs of digits, the check symbol and the stop.
    ASSERT_EQ(want.size(), 11u + 22 * 11 + 11 + 13) << p.where;
    EXPECT_EQ(want.substr(0, 11), "11010011100") << p.where;
    auto box = layout::DrawnBarcode(p.Report(), p.params);
    ASSERT_TRUE(box) << p.where;
    EXPECT_GE(box->w / static_cast<double>(want.size()), 0.25) << p.where << ": bars too thin to scan";
    EXPECT_EQ(layout::PdfBarcodeModules(p.pdf, *box, static_cast<int>(want.size())), want) << p.where;
  }
}

// The whole page as a scanner sees it: zbar finds the key and nothing else
// on every page copied at 150 dpi, where a module is two pixels or little
// more, the thinnest the bars get. The whole page drawn finer (300 or
// 600 dpi) took many times as long and caught nothing this reading misses.
TEST_F(DacteLayout, ZbarReadsTheKeyOnTheWholePage) {
  std::vector<std::string> pages;
  for (const Printed& p : *printed) pages.push_back(p.pdf);
  layout::DrawPages(pages, 150);
  for (const Printed& p : *printed)
    EXPECT_EQ(layout::ZbarCode128(p.pdf, 150), p.params.Get("Barcode")) << p.where;
}

// At 300 dpi, as printers and scanners draw a page by default, zbar reads
// the key across the page's width about the bars, with their height of
// white above and below: the rest of the page, read whole above, holds no
// other symbol.
TEST_F(DacteLayout, ZbarReadsTheKeyAt300Dpi) {
  for (const Printed& p : *printed) {
    auto box = layout::DrawnBarcode(p.Report(), p.params);
    ASSERT_TRUE(box) << p.where;
    EXPECT_EQ(layout::ZbarCode128InBand(p.pdf, box->y - box->h, box->Bottom() + box->h, 300),
              p.params.Get("Barcode"))
        << p.where;
  }
}

TEST_F(DacteLayout, TenModulesOfWhiteOnEachSideOfTheBars) {
  const int modules = 11 + 22 * 11 + 11 + 13;
  for (const Printed& p : *printed) {
    auto box = layout::DrawnBarcode(p.Report(), p.params);
    ASSERT_TRUE(box) << p.where;
    auto quiet = layout::BarcodeQuietZone(p.pdf, *box, modules);
    EXPECT_GE(quiet.left, 10) << p.where;
    EXPECT_GE(quiet.right, 10) << p.where;
    // Two pixels or more a module on a page scanned at 150 dpi.
    EXPECT_GE(box->w / modules, p.landscape ? 0.3386 : 0.368) << p.where;
    if (p.c == &cases->front())
      std::cout << Layout(p.landscape) << ": quiet zone " << quiet.left << " | " << quiet.right
                << " modules, module " << box->w / modules << " mm\n";
  }
}

// Rasterised as a scanner sees it, no column of the page shows a white band
// across its whole width between the page's first and last lines: every
// block the document lacks gives its room to another. Each document as
// printed and without its modal box; the documents laid out every way also
// with a road box (five rows), an air box (two) and one or three optional
// blocks (a lone last one across the width in portrait).
TEST_F(DacteLayout, NoEmptyBandWhereABlockIsMissing) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  const std::vector<std::pair<std::string, Settings>> modal = {
      {"as printed", {}},
      {"without modal box", {{"Modal", ""}}},
      {"with a road box", {{"Modal", "01"}, {"RNTRC_Rodo", "40123456"}}},
      {"with an air box", {{"Modal", "02"}, {"NMinu", "123456789"}}},
  };
  const std::vector<std::pair<std::string, Settings>> optional = {
      {"", {}},
      {", dangerous goods", {{"NONU", "1203"}}},
      {", dangerous goods, new vehicles, previous documents",
       {{"NONU", "1203"}, {"Chassi", "9BWZZZ377VT004251"}, {"Chave_DocAnt", "35100311222333000181570010000543211000543213"}}},
  };
  // The page's columns as the layouts lay them out, in mm.
  const std::vector<std::pair<double, double>> portrait = {{5, 205}}, landscape = {{5, 151}, {153, 292}};
  const double few = 3.0;  // the receipt's cut line stands 1.6 mm from its neighbours
  struct Page {
    std::string pdf, where;
    bool landscape;
  };
  std::vector<Page> pages;
  for (const Printed& p : *printed) {
    for (size_t m = 0; m < (p.c->everyWay ? modal.size() : 2); ++m) {
      for (size_t o = 0; o < (p.c->everyWay ? optional.size() : 1); ++o) {
        cte::report::ReportParams params = p.params;
        for (const auto& [name, value] : modal[m].second) params.Set(name, value);
        for (const auto& [name, value] : optional[o].second) params.Set(name, value);
        std::string pdf = p.pdf;
        if (m || o) {
          pdf = dir->File("band_" + std::to_string(pages.size()) + ".pdf");
          cte::report::RenderToPdf(p.Report(), params, pdf);
        }
        pages.push_back({pdf, p.where + ", " + modal[m].first + optional[o].first, p.landscape});
      }
    }
  }
  std::vector<std::string> pdfs;
  for (const Page& page : pages) pdfs.push_back(page.pdf);
  layout::DrawPages(pdfs, 150);  // all at once, then each column read from its page
  for (const Page& page : pages) {
    for (const auto& [x0, x1] : page.landscape ? landscape : portrait) {
      auto band = layout::TallestEmptyBand(page.pdf, x0, x1, 150);
      ASSERT_TRUE(band) << page.where << ": page not drawn";
      EXPECT_LE(band->height, few) << page.where << ": " << band->height << " mm of white from " << band->top
                                   << " mm in the column " << x0 << "-" << x1 << " mm";
    }
  }
  EXPECT_EQ(pages.size(), 2u * (5 * 2 + 4 * 4 * 3));
}

// Three optional blocks on a portrait page go two by two, and the third,
// alone on its row, across the column: at half width it would leave the
// room beside it empty. Its title's box as laid out, and its words as the
// PDF has them, centred on the column.
TEST_F(DacteLayout, ALoneLastBlockSpansThePortraitColumn) {
  const Printed* rail = nullptr;
  for (const Printed& p : *printed)
    if (p.c->xml == OwnFixture("rail_full.xml") && !p.landscape) rail = &p;
  ASSERT_NE(rail, nullptr);
  const double left = 5, right = 205;
  const auto texts = layout::DrawnTexts(rail->Report(), rail->params);
  // The two before it, side by side on the row above.
  for (const char* other : {"DOCUMENTOS DE TRANSPORTE ANTERIOR", "VEÍCULOS NOVOS"})
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == other; })) << other;
  int titles = 0;
  for (const auto& t : texts) {
    if (t.text != "CT-E SUBSTITUTO") continue;
    ++titles;
    EXPECT_NEAR(t.box.x, left, 0.1) << "project line " << t.sourceLine;
    EXPECT_NEAR(t.box.Right(), right, 0.1) << "project line " << t.sourceLine;
  }
  EXPECT_EQ(titles, 1);
  auto words = layout::PdfWords(rail->pdf);
  int found = 0;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const auto &first = words[i], &second = words[i + 1];
    if (first.text != "CT-E" || second.text != "SUBSTITUTO" || std::abs(first.box.y - second.box.y) > 0.1) continue;
    ++found;
    EXPECT_NEAR((first.box.x + second.box.Right()) / 2, (left + right) / 2, 1.0) << "title at " << first.box.x << " mm";
  }
  EXPECT_EQ(found, 1);
}

// A 2,000-character observation: shown at 6 points or more down to the
// box's last line, which ends in the mark; the words' letters are the
// document's (no ligature). Without a modal box under it, the block takes
// that room too.
TEST_F(DacteLayout, LongObservationLegibleToTheBoxEndWithTheMark) {
  std::string xml = cte::testing::CommandOutput("cat '" + OwnFixture("road_full.xml") + "'");
  std::string obs = "Frigorífico Fidelidade: ";
  for (int i = 0; obs.size() < 2000; ++i)
    obs += "volume " + std::to_string(i) + " conferido e lacrado no embarque, ";
  obs.resize(2000);
  xml = std::regex_replace(xml, std::regex("<xObs>[^<]*</xObs>"), "<xObs>" + obs + "</xObs>");
  std::string file = dir->File("long_obs.xml");
  cte::testing::WriteFile(file, xml);

  cte::report::RecordingOutput recorder;
  cte::SetHostProgramFolderForTesting(std::string(DACTE_BIN) + "/");
  cte::report::SetReportOutputForTesting(&recorder);
  for (bool landscape : {false, true}) {
    std::string where = Layout(landscape);
    recorder.pdfPath = dir->File(std::string("long_obs_") + where + ".pdf");
    ASSERT_EQ(ImprimeDacte(file, RoadHeader(""), landscape), "");
    auto project = cte::report::LoadProjectFile(recorder.runs.back().projectFile);
    const auto& report = *project.Find(kReportName);
    cte::report::ReportParams withModal = recorder.runs.back().params, bareParams = withModal;
    std::string modalPdf = recorder.pdfPath, bare = dir->File(std::string("bare_") + where + ".pdf");
    bareParams.Set("Modal", "");  // no modal box to show
    cte::report::RenderToPdf(report, bareParams, bare);

    EXPECT_NE(cte::testing::PdfText(modalPdf).find("Frigorífico Fidelidade"), std::string::npos) << where;
    int shown[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const std::string& pdf = k ? bare : modalPdf;
      const auto& params = k ? bareParams : withModal;
      const layout::DrawnText* box = nullptr;
      auto texts = layout::DrawnTexts(report, params);
      for (const auto& t : texts)
        if (t.text.starts_with("Frigorífico")) box = &t;
      ASSERT_NE(box, nullptr) << where;
      std::vector<layout::PdfWord> inside;
      for (const auto& w : layout::PdfWords(pdf))
        if (box->box.Holds(w.box, 0.05, 0.05)) inside.push_back(w);
      ASSERT_GT(inside.size(), 20u) << where;
      double lowest = 0;
      for (const auto& w : inside) {
        EXPECT_GE(layout::PointSizeOf(w), 5.95) << where << ": \"" << w.text << "\"";
        lowest = std::max(lowest, w.box.Bottom());
      }
      bool mark = std::any_of(inside.begin(), inside.end(), [](const auto& w) { return w.text.ends_with("…"); });
      // With the modal box the text is cut; in its room it may all show.
      if (k == 0) {
        EXPECT_TRUE(mark) << where;
      } else if (!mark) {
        EXPECT_TRUE(box->text.ends_with(inside.back().text)) << where;
      }
      for (const auto& w : inside) {
        std::string said = w.text.ends_with("…") ? w.text.substr(0, w.text.size() - 3) : w.text;
        EXPECT_NE(layout::WithoutLigatures(box->text).find(said), std::string::npos) << where << ": " << w.text;
      }
      // The last line sits in the box's last line's room: no empty band below.
      if (mark) {
        EXPECT_GT(lowest, box->box.Bottom() - 6 * 1.164 * 25.4 / 72 - 0.5) << where;
      }
      shown[k] = static_cast<int>(inside.size());
    }
    if (!landscape) {
      EXPECT_GT(shown[1], 2 * shown[0]) << where << ": the room of the modal box is not used";
    } else {
      EXPECT_GT(shown[1], shown[0]) << where;
    }
  }
  cte::report::SetReportOutputForTesting(nullptr);
  cte::SetHostProgramFolderForTesting("");
}

}  // namespace
}  // namespace dacte
