// The report layer drawing and delivering: a small project rendered to PDF
// and read back with pdftotext, to an image for the barcode and the picture,
// run through the component with the recording seam, and through the real
// windows under Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPainterPath>
#include <QRawFont>
#include <QTimer>
#include <functional>
#include <regex>
#include <thread>

#include "platform/gui/dialogs.h"
#include "platform/report/report_component.h"
#include "platform/report/report_fonts.h"
#include "platform/report/report_output.h"
#include "platform/report/report_project.h"
#include "platform/report/report_renderer.h"
#include "platform/report/report_setup_dialog.h"
#include "platform/report/report_windows.h"
#include "tests/report/test_support.h"
#include "tests/gui/host_application.h"

namespace cte::report {
namespace {

constexpr const char* kKey = "35090212345678000195570010000000011000000017";

const char* kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<reportProject>
  <param name="Fixo">Valor do projeto</param>
  <report name="Report1" size="9">
    <box x="5" y="5" w="200" h="287"/>
    <text x="10" y="10" w="150" h="6">Impressão: ação em São Paulo</text>
    <field x="10" y="20" w="100" h="6" param="CNPJ" mask="cnpjcpf"/>
    <field x="10" y="30" w="150" h="6" param="Chave" mask="key"/>
    <text x="10" y="40" w="100" h="6" when="Extra">Bloco opcional {Extra}</text>
    <text x="10" y="50" w="100" h="6" when="!Extra">Sem bloco</text>
    <text x="10" y="60" w="20" h="5" minSize="1">Texto longo que precisa encolher para caber</text>
    <text x="10" y="70" w="20" h="5" minSize="8">Texto cortado no fim da caixa</text>
    <text x="10" y="100" w="40" h="20" fit="wrap">Observações longas que quebram em várias linhas dentro da caixa</text>
    <barcode x="10" y="80" w="120" h="12" param="Chave"/>
    <image x="150" y="80" w="20" h="20" param="pFoto"/>
    <field x="10" y="130" w="100" h="6" param="Fixo"/>
  </report>
</reportProject>
)";

class ReportOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    cte::gui::testing::MakeHostApplication();
    ASSERT_EQ(gui::EnsureGuiAvailable(), "");
  }
  void SetUp() override {
    projectPath = dir.File("Teste.rav");
    cte::testing::WriteFile(projectPath, kProject);
    params.Set("CNPJ", "12345678000195");
    params.Set("Chave", kKey);
  }
  const Report& Report1() {
    project = LoadProjectFile(projectPath);
    return project.reports.at(0);
  }
  // Renders to an image of 10 pixels per millimetre.
  QImage Raster(const Report& r) {
    QImage img(static_cast<int>(r.width * 10), static_cast<int>(r.height * 10), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintReport(p, QRectF(0, 0, img.width(), img.height()), r, params);
    return img;
  }

  cte::testing::TempDir dir;
  std::string projectPath;
  Project project;
  ReportParams params;
};

TEST_F(ReportOutputTest, PdfCarriesAccentsMasksAndConditions) {
  std::string pdf = dir.File("out.pdf");
  RenderToPdf(Report1(), params, pdf);
  std::string text = cte::testing::PdfText(pdf);
  EXPECT_NE(text.find("Impressão: ação em São Paulo"), std::string::npos) << text;
  EXPECT_NE(text.find("12.345.678/0001-95"), std::string::npos);
  EXPECT_NE(text.find("3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017"), std::string::npos);
  EXPECT_NE(text.find("Sem bloco"), std::string::npos);
  EXPECT_EQ(text.find("Bloco opcional"), std::string::npos);
  EXPECT_EQ(text.find("Valor do projeto"), std::string::npos);  // stored values come with the component

  params.Set("Extra", "sim");
  RenderToPdf(Report1(), params, pdf);
  text = cte::testing::PdfText(pdf);
  EXPECT_NE(text.find("Bloco opcional sim"), std::string::npos);
  EXPECT_EQ(text.find("Sem bloco"), std::string::npos);
}

TEST_F(ReportOutputTest, TextsStayInsideTheirBoxes) {
  std::string pdf = dir.File("fit.pdf");
  RenderToPdf(Report1(), params, pdf);
  std::string boxes = cte::testing::PdfText(pdf, "-bbox");
  constexpr double kPt = 72 / 25.4;
  std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  int shrunk = 0, wrapped = 0;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
    double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]);
    std::string w = (*it)[5];
    if (y0 > 60 * kPt && y0 < 65 * kPt) {  // the shrunk line: whole, inside 10..30 mm
      ++shrunk;
      EXPECT_GE(x0, 10 * kPt - 0.5) << w;
      EXPECT_LE(x1, 30 * kPt + 0.5) << w;
    }
    if (y0 > 100 * kPt && y0 < 120 * kPt) {  // the wrapped block: inside 10..50 mm
      ++wrapped;
      EXPECT_LE(x1, 50 * kPt + 0.5) << w;
    }
  }
  EXPECT_EQ(shrunk, 7);  // every word of the shrunk text is there
  EXPECT_EQ(wrapped, 10);
  // At its smallest size a text that still does not fit ends in an ellipsis.
  EXPECT_NE(cte::testing::PdfText(pdf).find("…"), std::string::npos);
}

// Pages are drawn in copies of their fonts without hinting programs: the same
// glyphs, outlines and advances, and the fonts' own names in the PDF.
TEST_F(ReportOutputTest, FontCopiesDrawTheSameGlyphsUnderTheFontsNames) {
  for (bool bold : {false, true}) {
    QFont base(QStringLiteral("DejaVu Sans Condensed"));
    base.setPixelSize(40);
    base.setBold(bold);
    base.setHintingPreference(QFont::PreferNoHinting);
    QFont copy = UnhintedFont(base);
    ASSERT_NE(copy.family(), base.family()) << bold;
    QRawFont a = QRawFont::fromFont(base), b = QRawFont::fromFont(copy);
    ASSERT_TRUE(a.isValid() && b.isValid());
    EXPECT_FALSE(a.fontTable("prep").isEmpty());
    EXPECT_TRUE(b.fontTable("prep").isEmpty());
    EXPECT_TRUE(b.fontTable("fpgm").isEmpty());
    EXPECT_EQ(a.styleName(), b.styleName());
    // Latin, accents, the ellipsis, a character with no glyph and one past the basic plane.
    QString text = QString::fromUtf8("Ação Fiscal ÇÃÕ é… \u4e2d \U0001F600 fiÿ");
    QList<quint32> ga = a.glyphIndexesForString(text), gb = b.glyphIndexesForString(text);
    EXPECT_EQ(ga, gb);
    EXPECT_EQ(a.advancesForGlyphIndexes(ga), b.advancesForGlyphIndexes(gb));
    // Outlines as designed: the hinting of the original at the em size may
    // move a point by a unit or two of the em, no more.
    double unit = 2 * 40.0 / a.unitsPerEm();
    for (quint32 g : ga) {
      QPainterPath pa = a.pathForGlyph(g), pb = b.pathForGlyph(g);
      ASSERT_EQ(pa.elementCount(), pb.elementCount()) << "glyph " << g;
      for (int i = 0; i < pa.elementCount(); ++i) {
        EXPECT_EQ(pa.elementAt(i).type, pb.elementAt(i).type) << "glyph " << g;
        EXPECT_NEAR(pa.elementAt(i).x, pb.elementAt(i).x, unit) << "glyph " << g;
        EXPECT_NEAR(pa.elementAt(i).y, pb.elementAt(i).y, unit) << "glyph " << g;
      }
    }
    EXPECT_EQ(UnhintedFont(base).family(), copy.family());  // made once
  }
  std::string pdf = dir.File("fonts.pdf");
  RenderToPdf(Report1(), params, pdf);
  std::string fonts = cte::testing::CommandOutput("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("CteUnhinted"), std::string::npos) << fonts;
}

TEST_F(ReportOutputTest, BarcodeIsCode128SetC) {
  double modules = 0;
  auto bars = Code128Bars(kKey, true, &modules);
  EXPECT_EQ(modules, 11 + 22 * 11 + 11 + 13);  // start C, 22 digit pairs, check, stop
  ASSERT_GE(bars.size(), 3u);
  // Start C is bar 2, space 1, bar 1, space 2, bar 3.
  EXPECT_EQ(bars[0], (std::pair<double, double>{0, 2}));
  EXPECT_EQ(bars[1], (std::pair<double, double>{3, 1}));
  EXPECT_EQ(bars[2], (std::pair<double, double>{6, 3}));

  EXPECT_TRUE(Code128Bars("123", true, &modules).empty());    // odd count of digits
  EXPECT_TRUE(Code128Bars("12a4", true, &modules).empty());   // not digits
  EXPECT_TRUE(Code128Bars("", true, &modules).empty());
  EXPECT_FALSE(Code128Bars("CTe12", false, &modules).empty());

  // The drawn bars, read back along one row, are the encoder's bars.
  QImage img = Raster(Report1());
  int y = 860, left = 100, right = 1300;
  std::vector<std::pair<double, double>> drawn;
  double unit = (right - left) / (11.0 + 22 * 11 + 11 + 13);
  for (int x = left; x < right;) {
    if (qGray(img.pixel(x, y)) < 128) {
      int start = x;
      while (x < right && qGray(img.pixel(x, y)) < 128) ++x;
      drawn.emplace_back(std::round((start - left) / unit), std::round((x - start) / unit));
    } else {
      ++x;
    }
  }
  bars = Code128Bars(kKey, true, &modules);
  EXPECT_EQ(drawn, bars);
}

// Texts far longer than their boxes are cut before they are laid out: the
// page is the one the whole texts give, pixel for pixel and word for word in
// the PDF, for each way of fitting and for characters that take little or no
// room (narrow letters, combining marks, invisible breaks, blanks and line
// ends) or come from another font.
TEST_F(ReportOutputTest, LongTextsDrawnAsWhenLaidOutWhole) {
  const char* project = R"(<reportProject><report name="Report1" size="8">
    <text x="10" y="10" w="60" h="6">{T}</text>
    <text x="10" y="18" w="60" h="6" fit="clip" align="right">{T}</text>
    <text x="10" y="26" w="60" h="20" fit="wrap" minSize="6">{T}</text>
    <text x="10" y="48" w="40" h="2" fit="wrap">{T}</text>
    <text x="10" y="52" w="60" h="12" fit="wrap" align="justify" size="9" minSize="5">{T}</text>
    <text x="100" y="10" w="3" h="40" fit="wrap" minSize="6">{T}</text>
    <text x="100" y="52" w="50" h="4" align="center" minSize="2">{T}</text>
  </report></reportProject>)";
  std::string file = dir.File("long.rav");
  cte::testing::WriteFile(file, project);
  Project loaded = LoadProjectFile(file);
  const Report& report = loaded.reports.at(0);
  auto repeat = [](const std::string& piece, size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += piece;
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"no blank", repeat("Transportadora", 1500)},
      {"narrow letters", repeat("il1.,;|", 1500)},
      {"wide letters", repeat("WMQ", 1500)},
      {"words", repeat("Conceição e Araújo Ltda. ", 1500)},
      {"combining marks", repeat("e\xcc\x81\xcc\xa7", 1500)},
      {"invisible breaks", repeat("ab\xe2\x80\x8b", 1500)},
      {"blanks and line ends", repeat("x   \n\n ", 1500)},
      {"another font", repeat("\xe4\xb8\xad\xf0\x9f\x98\x80" "a", 1500)},
  };
  const EngineOptions cut = CurrentEngineOptions();
  EngineOptions whole = cut;
  whole.cutLongTexts = false;
  for (const auto& [what, text] : texts) {
    params.Set("T", text);
    QImage images[2];
    std::string words[2];
    for (int k = 0; k < 2; ++k) {
      SetEngineOptionsForTesting(k ? whole : cut);
      // The items' corner of the page, at 10 pixels a millimetre.
      images[k] = QImage(1600, 700, QImage::Format_RGB32);
      images[k].fill(Qt::white);
      QPainter painter(&images[k]);
      PaintReport(painter, QRectF(0, 0, report.width * 10, report.height * 10), report, params);
      painter.end();
      std::string pdf = dir.File(std::string("long") + std::to_string(k) + ".pdf");
      RenderToPdf(report, params, pdf);
      words[k] = cte::testing::PdfText(pdf, "-bbox");
      words[k].erase(0, words[k].find("<doc>"));  // the head carries the time of writing
    }
    SetEngineOptionsForTesting(cut);
    EXPECT_TRUE(images[0] == images[1]) << what;
    EXPECT_EQ(words[0], words[1]) << what;
    EXPECT_NE(words[0].find("…"), std::string::npos) << what;  // cut with the mark where it goes on
  }
}

TEST_F(ReportOutputTest, PictureFromParameterOrNothing) {
  std::string png = dir.File("logo.png");
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(png)));
  params.Set("pFoto", png);
  EXPECT_EQ(Raster(Report1()).pixel(1600, 900), qRgb(255, 0, 0));

  params.Set("pFoto", dir.File("no-such.png"));
  EXPECT_EQ(Raster(Report1()).pixel(1600, 900), qRgb(255, 255, 255));
}

TEST_F(ReportOutputTest, ComponentAppliesStoredValuesAndNamesFaults) {
  RecordingOutput rec;
  SetReportOutputForTesting(&rec);
  ReportComponent c;
  c.SetProjectFile(projectPath);
  c.SetParam("fixo", "do chamador");
  c.SetParam("Nome", "Transportes");
  c.ExecuteReport("Report1");
  ASSERT_EQ(rec.runs.size(), 1u);
  EXPECT_EQ(rec.runs[0].projectFile, projectPath);
  EXPECT_EQ(rec.runs[0].reportName, "Report1");
  EXPECT_EQ(rec.runs[0].params.Get("Fixo"), "Valor do projeto");  // the project's value wins
  EXPECT_EQ(rec.runs[0].params.Get("Nome"), "Transportes");

  // The file is read anew on each run.
  std::string changed = kProject;
  changed.replace(changed.find("Valor do projeto"), 16, "");
  cte::testing::WriteFile(projectPath, changed);
  c.ExecuteReport("Report1");
  EXPECT_FALSE(rec.runs[1].params.Has("Fixo"));  // a stored empty value removes

  try {
    c.ExecuteReport("Report9");
    ADD_FAILURE();
  } catch (const ReportError& e) {
    EXPECT_EQ(std::string(e.what()), "Relatório \"Report9\" não encontrado no projeto " + projectPath);
  }
  c.SetProjectFile(dir.File("falta.rav"));
  EXPECT_THROW(c.ExecuteReport("Report1"), ReportError);
  EXPECT_EQ(rec.runs.size(), 2u);
  SetReportOutputForTesting(nullptr);
}

// Runs action on the next modal window of type W, once the window is up.
template <class W>
void OnModal(std::function<void(W*)> action) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(w);
    } else if (++*tries > 10000) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(0);
}

class SavePdfAt : public gui::Dialogs {
 public:
  explicit SavePdfAt(QString path) : path_(std::move(path)) {}
  gui::MsgResult Message(QWidget*, gui::MsgKind, const QString&, const QString&, gui::MsgButtons) override {
    return gui::MsgResult::Ok;
  }
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString& suggested, const QString&) override {
    suggestion = suggested;
    return path_;
  }
  std::optional<QString> Passphrase(QWidget*, const QString&) override { return std::nullopt; }
  bool OpenUrl(const QString&) override { return false; }
  QString suggestion;

 private:
  QString path_;
};

TEST_F(ReportOutputTest, WindowsSavePdfPreviewOrCancel) {
  WindowOutput windows;
  std::string pdf = dir.File("escolhido.pdf");
  SavePdfAt dialogs(QString::fromStdString(pdf));
  gui::SetDialogsForTesting(&dialogs);

  OnModal<ReportSetupDialog>([](ReportSetupDialog* d) {
    d->SetChoice(Destination::Pdf);
    d->accept();
  });
  windows.Show(LoadProjectFile(projectPath), Report1(), params, "");
  EXPECT_TRUE(dialogs.suggestion.endsWith("Teste.pdf"));
  EXPECT_NE(cte::testing::PdfText(pdf).find("12.345.678/0001-95"), std::string::npos);

  // The next file is offered under the document's name, where the last went.
  OnModal<ReportSetupDialog>([](ReportSetupDialog* d) {
    // The title fits beside the title bar's buttons.
    QFont bold = d->font();
    bold.setBold(true);
    EXPECT_GT(d->width(), QFontMetrics(bold).horizontalAdvance(d->windowTitle()) + 100);
    d->SetChoice(Destination::Pdf);
    d->accept();
  });
  windows.Show(LoadProjectFile(projectPath), Report1(), params, std::string(kKey) + "-dacte");
  EXPECT_EQ(dialogs.suggestion, QString::fromStdString(dir.File(std::string(kKey) + "-dacte.pdf")));

  bool previewShown = false;
  OnModal<ReportSetupDialog>([&](ReportSetupDialog* d) {
    EXPECT_EQ(d->Choice(), Destination::Preview);  // the default
    OnModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* p) {
      previewShown = true;
      p->reject();
    });
    d->accept();
  });
  windows.Show(project, Report1(), params, "");
  EXPECT_TRUE(previewShown);

  std::filesystem::remove(pdf);
  OnModal<ReportSetupDialog>([](ReportSetupDialog* d) {
    d->SetChoice(Destination::Pdf);
    d->reject();
  });
  windows.Show(project, Report1(), params, "");
  EXPECT_FALSE(std::filesystem::exists(pdf));
  gui::SetDialogsForTesting(nullptr);
}

TEST_F(ReportOutputTest, WindowsRefuseAnotherThread) {
  WindowOutput windows;
  const Report& r = Report1();
  std::string error;
  std::thread worker([&] {
    try {
      windows.Show(project, r, params, "");
    } catch (const ReportError& e) {
      error = e.what();
    }
  });
  worker.join();
  EXPECT_EQ(error, "Janelas só podem ser abertas a partir da thread principal da aplicação.");
}

}  // namespace
}  // namespace cte::report
