// fncImprimeDacte as a host meets it: a host program copied into a folder of
// its own (with our test projects beside it) loads libpolvenir.so from the
// build folder and runs from a third folder that holds decoy projects. It
// answers the real windows under Qt's offscreen platform: the setup window,
// the preview and the file dialog of "Arquivo PDF". Texts cross the boundary
// in Windows-1252.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/gui/dialogs.h"
#include "tests/dacte/dacte_test_support.h"
#include "tests/report/test_support.h"
#include "tests/support/brazil_zone.h"

namespace dacte {
namespace {

namespace fs = std::filesystem;

const std::string kNoFile = "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ";
const std::string kFailure = "-1 ERRO: Erro durante o processo de Impress\xE3o do DANFE. Verifique: ";
const std::string kRoad = std::string(DACTE_FIXTURES) + "/road.xml";

struct Call {
  std::string xml, paisagem, action, pdf = "-";
};

class DacteExport : public ::testing::Test {
 protected:
  void SetUp() override {
    cte::testing::UseBrazilTimeZone();  // also the host's: the page shows dates as the document writes them
    hostProgram = host.File("dacte_host");
    fs::copy_file(DACTE_HOST, hostProgram);
    cte::testing::WriteFile(host.File("DACTE_Retrato.rav"), testing::TestProject(false));
    cte::testing::WriteFile(host.File("DACTE_Paisagem.rav"), testing::TestProject(true));
    // Projects the library must not take: they lie in the working folder.
    for (const char* decoy : {"DACTE_Retrato.rav", "DACTE_Paisagem.rav"})
      cte::testing::WriteFile(work.File(decoy), "<reportProject><report name=\"Isca\"/></reportProject>");
  }

  // Runs the host with the calls; one output line per call.
  // prefix: a command the host runs under, without a QApplication of its
  // own; env: variables set for the host; limit: when the host is killed.
  std::vector<std::string> Run(const std::vector<Call>& calls, const std::string& prefix = "",
                               const std::string& env = "", std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::string cmd = "cd '" + work.Path().string() + "' && " + env + " " + prefix + " timeout " +
                      std::to_string(limit.count()) + " '" + hostProgram +
                      "' '" +
                      POLVENIR_SO + "'" + (prefix.empty() ? "" : " --no-app");
    for (const auto& c : calls) cmd += " '" + c.xml + "' " + c.paisagem + " " + c.action + " '" + c.pdf + "'";
    std::istringstream out(cte::testing::CommandOutput(cmd + " 2>/dev/null"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), calls.size()) << cmd;
    lines.resize(calls.size());
    return lines;
  }

  static std::string Line(const std::string& ret, int windows, int pages = -1, const char* hr = "00000000") {
    return std::string("hr=") + hr + " ret=[" + ret + "] windows=" + std::to_string(windows) +
           " pages=" + std::to_string(pages);
  }

  cte::testing::TempDir host, work;
  std::string hostProgram;
};

TEST_F(DacteExport, SetupWindowThenPdfPreviewOrCancel) {
  std::string portrait = work.File("retrato.pdf"), landscape = work.File("paisagem.pdf");
  std::string missing = work.File("falta.xml");
  auto lines = Run({{kRoad, "0", "pdf", portrait},
                    {kRoad, "1", "pdf", landscape},
                    {kRoad, "-1", "preview"},
                    {missing, "0", "none"},
                    {kRoad, "0", "cancel"}});
  EXPECT_EQ(lines[0], Line("", 2));
  EXPECT_EQ(lines[1], Line("", 2));
  EXPECT_EQ(lines[2], Line("", 2, 1));  // setup, then a one-page preview
  EXPECT_EQ(lines[3], Line(kNoFile + missing, 0));
  EXPECT_EQ(lines[4], Line("", 1));  // a success after a failure: the empty text

  std::string text = cte::testing::PdfText(portrait);
  for (const char* shown : {"DACTE de teste RETRATO", "Transportadora Ação Ltda", "CNPJ 12.345.678/0001-95",
                            "Chave 3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017",
                            "Emissão 05/02/2009 Total 1.500,00", "Transportes Exemplo - São Paulo"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  EXPECT_NE(cte::testing::PdfText(landscape).find("DACTE de teste PAISAGEM"), std::string::npos);
}

// A host whose own application shows windows to nobody chooses "Arquivo
// PDF" and never answers the file window: it closes within the bound, no
// PDF is made, and the result says so rather than the empty text of a DACTE
// made.
TEST_F(DacteExport, AnUnansweredPdfWindowIsAFailure) {
  const std::string pdf = work.File("nunca.pdf");
  auto lines = Run({{kRoad, "0", "unanswered-pdf", pdf}}, "", "QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(lines[0], Line(kFailure + "Ningu\xE9m respondeu em 10 segundos \xE0 janela que pedia o nome do arquivo PDF: "
                                      "nada foi impresso.",
                           2));
  EXPECT_FALSE(fs::exists(pdf));
}

// The second DACTE of one CT-e saved under the name offered: the file
// window asks whether to write over the first, and nobody answers (the
// host is still in its answer to the file window when the question opens).
// The question and then the file window close unanswered, within the host's
// time limit, the result says nothing was printed and the first PDF stays.
TEST_F(DacteExport, AQuestionNobodyAnswersOverAnExistingPdfClosesAsCancelled) {
  const std::string offered = work.File("35090212345678000195570010000000011000000017-dacte.pdf");
  const std::string env = "QT_QPA_PLATFORM=offscreen HOME='" + work.Path().string() + "'";
  const auto bound = cte::gui::kUnansweredWindowBound;
  const auto started = std::chrono::steady_clock::now();
  auto lines = Run({{kRoad, "0", "offered"}, {kRoad, "1", "offered"}}, "", env, 3 * bound + std::chrono::seconds(10));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(lines[0], Line("", 2));
  EXPECT_EQ(lines[1], Line(kFailure + "Ningu\xE9m respondeu em 10 segundos \xE0 janela que pedia o nome do arquivo PDF: "
                                      "nada foi impresso.",
                           2));
  EXPECT_LT(took, 2 * bound + std::chrono::seconds(5));
  // The portrait page that was there, not the landscape one.
  EXPECT_NE(cte::testing::PdfText(offered).find("DACTE de teste RETRATO"), std::string::npos);
}

// A CT-e whose Id holds a path: the file window offers a plain name in the
// folder the last PDF went to, and the PDF is written there and nowhere else.
TEST_F(DacteExport, AnIdHoldingAPathIsOfferedAsAPlainNameInTheLastFolder) {
  const fs::path chosen = work.Path() / "escolhida", elsewhere = work.Path() / "outra";
  fs::create_directories(chosen);
  fs::create_directories(elsewhere);
  std::ifstream in(kRoad, std::ios::binary);
  std::string road{std::istreambuf_iterator<char>(in), {}};
  const std::string id = "CTe35090212345678000195570010000000011000000017";
  road.replace(road.find(id), id.size(), "CTe/../../../../../../../.." + elsewhere.string() + "/escaped");
  const std::string hostile = work.File("hostil.xml");
  cte::testing::WriteFile(hostile, road);
  auto lines = Run({{kRoad, "0", "pdf", (chosen / "primeiro.pdf").string()}, {hostile, "0", "offered"}}, "",
                   "HOME='" + elsewhere.string() + "'");
  EXPECT_EQ(lines[0], Line("", 2));
  EXPECT_EQ(lines[1], Line("", 2));
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(work.Path()))
    if (entry.path().extension() == ".pdf") written.push_back(entry.path());
  std::sort(written.begin(), written.end());
  std::string plain = elsewhere.string() + "escaped-dacte.pdf";
  std::erase(plain, '/');
  EXPECT_EQ(written, (std::vector<fs::path>{chosen / "primeiro.pdf", chosen / plain}));
}

TEST_F(DacteExport, ProjectFailuresAndBadDocuments) {
  fs::remove(host.File("DACTE_Retrato.rav"));
  std::string badRoot = work.File("raiz.xml");
  cte::testing::WriteFile(badRoot, "<CTe><infCte/></CTe>");
  auto lines = Run({{kRoad, "0", "none"}, {kRoad, "1", "cancel"}, {badRoot, "1", "none"}});
  EXPECT_EQ(lines[0], Line(kFailure + "Arquivo de projeto de relat\xF3rio n\xE3o encontrado: " +
                               host.File("DACTE_Retrato.rav"), 0));
  EXPECT_EQ(lines[1], Line("", 1));
  EXPECT_EQ(lines[2], Line(kFailure + "Interface not supported", 0));
}

TEST_F(DacteExport, PathsCrossTheBoundaryInWindows1252) {
  fs::copy_file(kRoad, work.File("a\xC3\xA7\xC3\xA3o.xml"));  // "ação.xml" on disk
  std::string asHostWritesIt = work.File("a\xE7\xE3o.xml");
  std::string missing = work.File("n\xE3o h\xE1.xml");
  auto lines = Run({{asHostWritesIt, "0", "cancel"}, {missing, "0", "none"}});
  EXPECT_EQ(lines[0], Line("", 1));
  EXPECT_EQ(lines[1], Line(kNoFile + missing, 0));  // the path as the host passed it
}

TEST_F(DacteExport, NullRetornoAnotherThreadOrNoDisplay) {
  auto lines = Run({{kRoad, "0", "nullret"}, {kRoad, "0", "thread"}});
  EXPECT_EQ(lines[0], Line("unset", 0, -1, "8000ffff"));
  EXPECT_EQ(lines[1], Line(kFailure + "Janelas s\xF3 podem ser abertas a partir da thread principal da aplica\xE7\xE3o.", 0));

  // No display and a host without Qt: the guard's reason follows the "-1" prefix; nothing aborts.
  lines = Run({{kRoad, "0", "none"}}, "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
  std::string prefix = "hr=00000000 ret=[" + kFailure;
  EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
  EXPECT_GT(lines[0].size(), prefix.size() + std::string("] windows=0 pages=-1").size()) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("] windows=0 pages=-1")) << lines[0];
}

// The real layouts beside the host, a CT-e 1.04 with every road block, both
// layouts saved as PDF through the windows as a person answers them: zbar
// reads the key on the whole page at 150 and 300 dpi. The second file
// is offered under the key, in the folder the first went to. The document
// and the logo are named in UTF-8, as a Linux host passes paths.
TEST_F(DacteExport, RealLayoutsThroughTheWindowsGiveAScannableKey) {
  for (const char* layout : {"DACTE_Retrato.rav", "DACTE_Paisagem.rav"})
    fs::copy_file(std::string(DACTE_BIN) + "/" + layout, host.File(layout), fs::copy_options::overwrite_existing);
  std::string xml = work.File("conhecimento a\xC3\xA7\xC3\xA3o.xml");
  fs::copy_file(std::string(LAYOUT_FIXTURES) + "/road_full.xml", xml);
  std::string logo = work.File("logotipo \xC3\xA1rvore.png");
  {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    ASSERT_TRUE(image.save(QString::fromUtf8(logo.c_str()), "PNG"));
  }
  const std::string key = "35100345678901000195570010000123451000123454";
  std::string portrait = work.File("retrato.pdf"), landscape = work.File(key + "-dacte.pdf");
  auto lines = Run({{xml, "0", "pdf", portrait}, {xml, "1", "offered"}}, "", "DACTE_HOST_LOGO='" + logo + "'");
  EXPECT_EQ(lines[0], Line("", 2));
  EXPECT_EQ(lines[1], Line("", 2));
  ASSERT_TRUE(fs::exists(landscape)) << "the file window offered another name";
  for (const std::string& pdf : {portrait, landscape}) {
    // The logo is on the page.
    EXPECT_NE(cte::testing::CommandOutput("pdfimages -list '" + pdf + "' 2>/dev/null").find("image"),
              std::string::npos) << pdf;
    for (int dpi : {150, 300}) {
      std::string png = work.File("page" + std::to_string(dpi));
      cte::testing::CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -gray -png -singlefile '" + pdf + "' '" +
                                  png + "' 2>/dev/null");
      std::string read = cte::testing::CommandOutput("zbarimg --raw -q -Sdisable -Scode128.enable '" + png +
                                                     ".png' 2>/dev/null");
      EXPECT_EQ(read, key + "\n") << pdf << " at " << dpi << " dpi";
    }
  }
}

}  // namespace
}  // namespace dacte
