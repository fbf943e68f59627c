// The print function's own outcomes, through the C++ core with the
// recording seam: result texts for missing files and bad documents, the
// project chosen by orientation, faulty projects, a value stored in the
// project, one render to PDF per layout read back with pdftotext, and paths
// that are not regular files refused at once.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "common/files/document_size.h"
#include "common/load/scan_budget.h"
#include "common/text/quoted_text.h"
#include "dacte/print_dacte.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "platform/report/report_output.h"
#include "platform/report/report_windows.h"
#include "tests/dacte/dacte_test_support.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"
#include "tests/report/test_support.h"
#include "tests/gui/host_application.h"
#include "tests/support/brazil_zone.h"

namespace dacte {
namespace {

const std::string kNoFile = "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ";
const std::string kFailure = "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ";

std::string Fixture(const char* name) { return std::string(DACTE_FIXTURES) + "/" + name; }

class DactePrint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cte::testing::UseBrazilTimeZone();  // the page shows dates as the document writes them
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    cte::gui::testing::MakeHostApplication();
  }
  void SetUp() override {
    WriteProjects();
    cte::SetHostProgramFolderForTesting(host.Path().string() + "/");
    cte::report::SetReportOutputForTesting(&recorder);
  }
  void TearDown() override {
    cte::report::SetReportOutputForTesting(nullptr);
    cte::SetHostProgramFolderForTesting("");
  }
  void WriteProjects(const std::string& extra = "") {
    cte::testing::WriteFile(host.File(kPortraitProject), testing::TestProject(false, extra));
    cte::testing::WriteFile(host.File(kLandscapeProject), testing::TestProject(true, extra));
  }
  std::string Print(const std::string& xml, bool landscape = false) {
    return ImprimeDacte(xml, testing::TestHeader(), landscape);
  }

  cte::testing::TempDir host;
  cte::report::RecordingOutput recorder;
};

TEST_F(DactePrint, NoFileAtThePath) {
  for (std::string path : {std::string(), host.File("falta.xml"), host.Path().string(), std::string("relativo.xml")})
    EXPECT_EQ(Print(path), kNoFile + path);
  EXPECT_TRUE(recorder.runs.empty());
}

TEST_F(DactePrint, DocumentsThatDoNotLoad) {
  struct Case {
    const char* label;
    const char* xml;
  } cases[] = {
      {"no namespace", "<CTe><infCte/></CTe>"},
      {"another namespace", "<CTe xmlns=\"urn:outro\"/>"},
      {"another name", "<cte xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"},
      {"another document", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"},
  };
  for (const auto& c : cases) {
    std::string xml = host.File("doc.xml");
    cte::testing::WriteFile(xml, c.xml);
    EXPECT_EQ(Print(xml), kFailure + "Interface not supported") << c.label;
  }
  std::string broken = host.File("broken.xml");
  cte::testing::WriteFile(broken, "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte>");
  // In the clerk's words, not the parser's.
  EXPECT_EQ(Print(broken), kFailure +
                               "O arquivo não é um XML bem formado: o texto termina antes do fim do elemento <infCte>, "
                               "aberto na linha 1 (o arquivo pode ter sido cortado). Verifique se é o arquivo certo ou "
                               "gere-o novamente.\nLine: 1\n" + "<CTe xmlns=\"http://www.portalfiscal.inf.");
  // libxml2 makes no parser for an empty file: that is no lack of memory.
  std::string empty = host.File("empty.xml");
  cte::testing::WriteFile(empty, "");
  EXPECT_EQ(Print(empty), kFailure +
                              "O documento está vazio: o arquivo não tem nenhum byte. Verifique se é o arquivo certo "
                              "ou gere-o novamente.");
  EXPECT_TRUE(recorder.runs.empty());
}

TEST_F(DactePrint, OrientationChoosesTheProjectInTheHostFolder) {
  EXPECT_EQ(Print(Fixture("road.xml"), false), "");
  EXPECT_EQ(Print(Fixture("road.xml"), true), "");
  ASSERT_EQ(recorder.runs.size(), 2u);
  EXPECT_EQ(recorder.runs[0].projectFile, host.File(kPortraitProject));
  EXPECT_EQ(recorder.runs[1].projectFile, host.File(kLandscapeProject));
  EXPECT_EQ(recorder.runs[0].reportName, "Report1");
}

// A saved copy is offered under the document's key, as a plain file name
// whatever the Id holds; one with nothing plain left is "dacte".
TEST_F(DactePrint, TheOfferedNameIsAPlainFileNameWhateverTheIdHolds) {
  std::ifstream in(Fixture("road.xml"), std::ios::binary);
  const std::string road{std::istreambuf_iterator<char>(in), {}};
  const std::string id = "CTe35090212345678000195570010000000011000000017";
  cte::report::Project project;
  project.fileName = host.File(kPortraitProject);
  struct Case {
    std::string id, name;
  } cases[] = {
      {id, id.substr(3) + "-dacte"},
      {"CTe/../../../../home/clerk/escaped", "homeclerkescaped-dacte"},  // a path out of the folder
      {"CTe..", "dacte"},                                                // the folder above
      {"CTe.oculto", "oculto-dacte"},                                    // a hidden file
      {"CTe&#x9;a&#x85;b&#x7F;", "ab-dacte"},                            // controls: tab, C1, DEL
      {"CTe&#x202E;fdp.exe&#x202C;12345", "fdp.exe12345-dacte"},          // read backwards
      {"CTe-&#x200B;-rf", "rf-dacte"},                                   // an option, behind a hidden blank
      {"CTe./&#x9F;", "dacte"},                                          // nothing left
      {"CTe&#x202E;&#x2028; ", "dacte"},                                 // nothing plain left
      {"", "dacte"},
  };
  for (const Case& c : cases) {
    std::string xml = road;
    xml.replace(xml.find(id), id.size(), c.id);
    const std::string path = host.File("doc.xml");
    cte::testing::WriteFile(path, xml);
    recorder.runs.clear();
    EXPECT_EQ(Print(path), "") << c.id;
    ASSERT_EQ(recorder.runs.size(), 1u) << c.id;
    EXPECT_EQ(recorder.runs[0].documentName, c.name) << c.id;
    // And so the file window offers it.
    EXPECT_EQ(cte::report::SuggestedPdfPath(project, recorder.runs[0].documentName),
              QDir::home().filePath(QString::fromStdString(c.name + ".pdf")))
        << c.id;
  }
}

// The name the PDF window offers reads as it is: no control, format, line
// or paragraph separator character (Unicode Cc, Cf, Zl, Zp), no leading '-'
// or blank of any kind; cut at its bound between the characters a reader
// sees, never parting a letter from its accent or an emoji from its half.
TEST_F(DactePrint, TheOfferedNameReadsAsItIsAndIsCutBetweenCharacters) {
  cte::report::Project project;
  project.fileName = "/x/DACTE_Retrato.rav";
  const size_t most = cte::report::kLongestFileName;
  const std::string shortOf1(most - 1, 'a'), shortOf2(most - 2, 'a'), shortOf4(most - 4, 'a');
  struct Case {
    const char* why;
    std::string name, offered;
  } cases[] = {
      {"a right-to-left override", "\u202E" "fdp.exe\u202C" "12345-dacte", "fdp.exe12345-dacte"},
      {"a zero-width space", "123\u200B" "45", "12345"},
      {"a byte order mark and a word joiner", "\uFEFF" "1\u2060" "2", "12"},
      {"a soft hyphen", "ab\u00AD" "c", "abc"},
      {"a line separator", "1\u2028" "2", "12"},
      {"a paragraph separator", "1\u2029" "2", "12"},
      {"a control", "1\t2\r\n3\x7F" "4\u0085" "5", "12345"},
      {"a leading '-'", "-rf", "rf"},
      {"a leading blank", " x", "x"},
      {"a leading no-break space", "\u00A0x", "x"},
      {"a leading ideographic space", "\u3000x", "x"},
      {"a leading hidden dot behind dashes and blanks", "- .-\u2003.x", "x"},
      {"blanks, dashes and dots inside stay", "a b\u00A0c-d.e", "a b\u00A0c-d.e"},
      {"a letter ending at the bound stays", shortOf2 + "\u00E9", shortOf2 + "\u00E9"},
      {"a combining accent across the cut", shortOf1 + "e\u0301z", shortOf1},
      {"a flag across the cut", shortOf4 + "\U0001F1E7\U0001F1F7", shortOf4},
      {"a skin tone across the cut", shortOf4 + "\U0001F44D\U0001F3FD", shortOf4},
      {"a keycap across the cut", shortOf2 + "1\uFE0F\u20E3", shortOf2},
      {"nothing plain left: the project's name", "\u202E-\u200B \u2028", "DACTE_Retrato"},
  };
  for (const Case& c : cases) {
    const QString offered = QFileInfo(cte::report::SuggestedPdfPath(project, c.name)).fileName();
    EXPECT_EQ(offered.toStdString(), c.offered + ".pdf") << c.why;
    EXPECT_LE(offered.toUtf8().size(), static_cast<qsizetype>(most + 4)) << c.why;
  }
}

TEST_F(DactePrint, FaultyProjects) {
  std::filesystem::remove(host.File(kPortraitProject));
  EXPECT_EQ(Print(Fixture("road.xml"), false),
            kFailure + "Arquivo de projeto de relatório não encontrado: " + host.File(kPortraitProject));
  EXPECT_EQ(Print(Fixture("road.xml"), true), "");  // the landscape one is there
  EXPECT_EQ(recorder.runs.size(), 1u);

  cte::testing::WriteFile(host.File(kPortraitProject), "<reportProject><report name=\"Outro\"/></reportProject>");
  EXPECT_EQ(Print(Fixture("road.xml")),
            kFailure + "Relatório \"Report1\" não encontrado no projeto " + host.File(kPortraitProject));
  EXPECT_EQ(recorder.runs.size(), 1u);
}

TEST_F(DactePrint, ValueStoredInTheProjectWins) {
  WriteProjects("<param name=\"xnome_emi\">Nome fixo do projeto</param><param name=\"UF\"></param>");
  EXPECT_EQ(Print(Fixture("road.xml")), "");
  ASSERT_EQ(recorder.runs.size(), 1u);
  EXPECT_EQ(recorder.runs[0].params.Get("XNome_Emi"), "Nome fixo do projeto");
  EXPECT_FALSE(recorder.runs[0].params.Has("UF"));
}

TEST_F(DactePrint, EachLayoutRendersToPdf) {
  struct Case {
    bool landscape;
    const char* file;
    const char* pageSize;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {false, "road.xml", "595 x 842 pts",
       {"DACTE de teste RETRATO", "Transportadora Ação Ltda", "CNPJ 12.345.678/0001-95",
        "Chave 3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017", "Emissão 05/02/2009 Total 1.500,00",
        "Tomador 123.456.789-09"},
       {"Complementa"}},
      {true, "complement.xml", "842 x 595 pts",
       {"DACTE de teste PAISAGEM", "Total 200,00", "Complementa 3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017"},
       {"RETRATO"}},
  };
  for (const auto& c : cases) {
    recorder.pdfPath = host.File(c.landscape ? "paisagem.pdf" : "retrato.pdf");
    ASSERT_EQ(Print(Fixture(c.file), c.landscape), "") << c.file;
    std::string text = cte::testing::PdfText(recorder.pdfPath);
    for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.file << ": " << s << "\n" << text;
    for (const auto& s : c.hidden) EXPECT_EQ(text.find(s), std::string::npos) << c.file << ": " << s;
    std::string pdfinfo = cte::testing::PdfInfo(recorder.pdfPath);
    EXPECT_NE(pdfinfo.find(c.pageSize), std::string::npos) << pdfinfo;
    EXPECT_TRUE(std::regex_search(pdfinfo, std::regex(R"(Pages:\s+1\n)"))) << pdfinfo;
  }
}

// The CT-e printed comes from others: it is read through the one guarded
// load, so a document past the scan's bounds is refused before the parse,
// with the reason in the clerk's words, and nothing is printed. Ordinary
// forms of the same document still print: a bare DOCTYPE, an ATTLIST
// declaring the Id, and the document in ISO-8859-1 and in UTF-16.
TEST_F(DactePrint, HostileDocumentsAreRefusedAndOrdinaryFormsPrint) {
  std::ostringstream read;
  read << std::ifstream(Fixture("road.xml"), std::ios::binary).rdbuf();
  const std::string road = read.str();
  const size_t afterDeclaration = road.find("?>") + 2;
  auto withDoctype = [&](const std::string& subset) {
    return road.substr(0, afterDeclaration) + "<!DOCTYPE CTe" + subset + ">" + road.substr(afterDeclaration);
  };
  const cte::load::ScanBudget& budget = cte::load::kReadBudget;
  std::string values = "v0";
  for (size_t i = 1; i <= budget.enumerationValues; ++i) values += "|v" + std::to_string(i);
  std::string attributes;
  for (size_t i = 0; i <= budget.attributesPerElement; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  std::string manyAttributes = road;
  manyAttributes.insert(manyAttributes.find("<infCte ") + 7, attributes);
  // A refusal of the whole document points at no line and says none; one
  // the scan makes where it stops reading ends with its line.
  const struct {
    const char* what;
    std::string bytes;
    std::string says;
    std::string line = "";
  } hostile[] = {
      {"an enumeration past the bound", withDoctype(" [<!ATTLIST infCte tp (" + values + ") #IMPLIED>]"),
       "O DOCTYPE do arquivo tem um atributo declarado com mais de " + cte::Thousands(budget.enumerationValues) +
           " valores possíveis"},
      {"attributes past the bound", manyAttributes,
       "O elemento <infCte> do arquivo tem mais de " + cte::Thousands(budget.attributesPerElement) + " atributos"},
      {"an entity declared", withDoctype(" [<!ENTITY x 'y'>]"),
       "O DOCTYPE do arquivo declara a entidade \"x\"; outro leitor de XML a expandiria"},
      {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF" + road,
       "O arquivo não pode ser lido: ele tem uma marca", "\nLine: 1\n\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  // The print reads a CT-e from others: its refusals speak of reading it,
  // never of signing.
  for (const auto& c : hostile) {
    cte::testing::Watchdog watchdog(std::string("the print of ") + c.what);
    const std::string path = host.File("hostil.xml");
    cte::testing::WriteFile(path, c.bytes);
    const std::string failure = Print(path);
    EXPECT_EQ(failure.rfind(kFailure + c.says, 0), 0u) << c.what << ": " << failure;
    EXPECT_EQ(failure.find("assin"), std::string::npos) << c.what << ": " << failure;
    EXPECT_EQ(failure.substr(std::min(failure.find('\n'), failure.size())), c.line)
        << c.what << ": " << failure;
  }
  EXPECT_TRUE(recorder.runs.empty());

  const QString text = QString::fromStdString(road);
  QString latin1Text = text;
  latin1Text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"ISO-8859-1\""));
  const QByteArray latin1 = latin1Text.toLatin1();
  QString utf16Text = text;
  utf16Text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
  std::string utf16 = "\xFF\xFE";
  for (const QChar c : utf16Text)
    utf16 += std::string{static_cast<char>(c.unicode() & 0xFF), static_cast<char>(c.unicode() >> 8)};
  const struct {
    const char* what;
    std::string bytes;
  } ordinary[] = {
      {"a bare DOCTYPE", withDoctype("")},
      {"an ATTLIST declaring the Id", withDoctype(" [<!ATTLIST infCte Id ID #IMPLIED>]")},
      {"ISO-8859-1", std::string(latin1.constData(), static_cast<size_t>(latin1.size()))},
      {"UTF-16", utf16},
  };
  for (const auto& c : ordinary) {
    const std::string path = host.File("comum.xml");
    cte::testing::WriteFile(path, c.bytes);
    recorder.pdfPath = host.File("comum.pdf");
    ASSERT_EQ(Print(path), "") << c.what;
    EXPECT_NE(cte::testing::PdfText(recorder.pdfPath).find("Transportadora Ação Ltda"), std::string::npos) << c.what;
  }
}

// Only a regular file is read, for the document and for the logo: a FIFO
// nobody writes to or a device is neither waited on nor read without end.
TEST_F(DactePrint, PathsThatAreNotRegularFilesAreRefusedAtOnce) {
  const auto paths = cte::testing::NotRegularFiles(host.Path().string());
  for (const auto& p : paths) {
    cte::testing::Watchdog watchdog(std::string("the print of a document that is ") + p.what);
    EXPECT_EQ(Print(p.path), kNoFile + p.path) << p.what;
  }
  EXPECT_TRUE(recorder.runs.empty());

  // The logo is read when the page is drawn; the page is drawn without it.
  std::string withLogo = testing::TestProject(false);
  withLogo.insert(withLogo.find("</report>"), "<image x=\"150\" y=\"10\" w=\"20\" h=\"20\" param=\"pFoto\"/>");
  cte::testing::WriteFile(host.File(kPortraitProject), withLogo);
  for (const auto& p : paths) {
    HostHeader header = testing::TestHeader();
    header.pFoto = p.path;
    recorder.pdfPath = host.File("logo.pdf");
    std::filesystem::remove(recorder.pdfPath);
    std::string result;
    {
      cte::testing::Watchdog watchdog(std::string("the print of a logo that is ") + p.what);
      result = ImprimeDacte(Fixture("road.xml"), header, false);
    }
    EXPECT_EQ(result, "") << p.what;
    EXPECT_NE(cte::testing::PdfText(recorder.pdfPath).find("DACTE de teste RETRATO"), std::string::npos) << p.what;
  }
}

// A document past the size bound is not read: one of 1 TiB and one that
// never ends fail with the bound in the text. A logo past its bound (a
// picture followed by more than 8 MiB) is left off the page, which prints.
TEST_F(DactePrint, FilesPastTheirSizeBoundsAreNotRead) {
  const std::string huge = host.File("huge.xml"), endless = host.File("endless.xml");
  std::ostringstream road;
  road << std::ifstream(Fixture("road.xml"), std::ios::binary).rdbuf();
  ASSERT_TRUE(cte::testing::MakeSparseFile(huge, cte::testing::kTiB, road.str()));
  std::filesystem::create_symlink("/proc/self/pagemap", endless);
  for (const std::string& path : {huge, endless}) {
    cte::testing::Watchdog watchdog("the print of " + path);
    EXPECT_EQ(Print(path), kFailure + "Não foi possível ler o arquivo \"" + path + "\": ele tem mais de " +
                               cte::Thousands(cte::kDocumentSizeLimit >> 20) +
                               " MiB, muito além do que um arquivo desse tipo tem. Verifique se é o arquivo certo.");
  }
  EXPECT_TRUE(recorder.runs.empty());

  std::string withLogo = testing::TestProject(false);
  withLogo.insert(withLogo.find("</report>"), "<image x=\"150\" y=\"10\" w=\"20\" h=\"20\" param=\"pFoto\"/>");
  cte::testing::WriteFile(host.File(kPortraitProject), withLogo);
  QByteArray png;
  {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
  }
  const std::string picture(png.constData(), static_cast<size_t>(png.size()));
  struct Case {
    const char* what;
    std::int64_t size;
    bool shown;
  } cases[] = {
      {"a logo", static_cast<std::int64_t>(picture.size()), true},
      {"a logo of 8 MiB", 8 * cte::testing::kMiB, true},
      {"a logo of 8 MiB and a byte", 8 * cte::testing::kMiB + 1, false},
  };
  for (const Case& c : cases) {
    HostHeader header = testing::TestHeader();
    header.pFoto = host.File("logo.png");
    ASSERT_TRUE(cte::testing::MakeSparseFile(header.pFoto, c.size, picture));
    recorder.pdfPath = host.File("logo.pdf");
    ASSERT_EQ(ImprimeDacte(Fixture("road.xml"), header, false), "") << c.what;
    EXPECT_NE(cte::testing::PdfText(recorder.pdfPath).find("DACTE de teste RETRATO"), std::string::npos) << c.what;
    const std::string images = cte::testing::CommandOutput("pdfimages -list '" + recorder.pdfPath + "' 2>/dev/null");
    EXPECT_EQ(images.find("image") != std::string::npos, c.shown) << c.what << "\n" << images;
  }
}

}  // namespace
}  // namespace dacte
