// The certificate picker on real screens of the sizes people use (Xvfb, one
// X screen per size), with the longest names a certificate carries: the
// form, frame included, stays inside the screen's available area, centred,
// with OK and "Cancelar" in sight; the serial number gives way first, so at
// 1366x768 a 64-character holder name shows whole, and the dates and the
// private-key column always do, without scrolling sideways; a head office
// and its branch, whose names differ only in the CNPJ at their end, show
// different rows, and so do two companies whose names differ only at their
// start; an empty store's text, wrapped inside a long folder name, shows
// whole on the smallest screen and its commands copy as they run. And on
// Qt's offscreen platform with two screens side by side: the picker is
// centred on the screen it opens on, wherever that screen's area starts.
#include "platform/gui/cert_picker.h"
#include "platform/store/store_cache.h"
#include "tests/support/test_pki.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <numeric>

namespace cte::gui {
namespace {

using namespace std::chrono;

// Company name, a colon and the CNPJ: 64 characters, as long as they come.
store::CertEntry LongNamed(const char* subject, const char* issuer, std::vector<uint8_t> serial) {
  store::CertEntry e;
  e.serial = std::move(serial);
  e.subjectCN = subject;
  e.issuerCN = issuer;
  e.notBefore = sys_days{2025y / 2 / 1} + 13h + 45min + 10s;
  e.notAfter = sys_days{2026y / 12 / 13} + 23h + 59min + 59s;
  e.hasPrivateKey = true;
  return e;
}

// Where a widget lies on its screen.
QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The test's QApplication, on the platform the environment names now.
class TestApplication {
 public:
  TestApplication() : app_(argc_, argv_) {}

 private:
  int argc_ = 1;
  char name_[19] = "picker_screen_test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_;
};

// The next QApplication opens on this display.
void UseDisplay(const cte::testing::VirtualDisplay& display) {
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
}

// What the list draws of one cell.
QImage CellPixels(QTreeWidget* list, int row, int col) {
  const QRect line = list->visualItemRect(list->topLevelItem(row));
  return list->viewport()
      ->grab(QRect(list->header()->sectionViewportPosition(col), line.top(), list->columnWidth(col), line.height()))
      .toImage();
}

TEST(PickerOnScreen, SerialThenNamesGiveWaySoTheFormFitsLaptopScreens) {
  cte::testing::VirtualDisplay display({"1366x768x24", "1024x768x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  UseDisplay(display);
  TestApplication app;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_EQ(screens[0]->geometry().size(), QSize(1366, 768));
  ASSERT_EQ(screens[1]->geometry().size(), QSize(1024, 768));

  std::vector<store::CertEntry> entries = {
      LongNamed("TRANSPORTES RODOVIÁRIOS DE CARGAS PESADAS DE MATO:12345678000195",
                "AUTORIDADE CERTIFICADORA DA RECEITA FEDERAL DO BR:00394460005887",
                {0x5A, 0x1B, 0x33, 0x0C, 0x9F, 0x8E, 0x11, 0x02}),
      LongNamed("COOPERATIVA DE TRANSPORTADORES AUTÔNOMOS DE CUIAB:98765432000110",
                "AC SOLUTI MULTIPLA V5 EMISSORA DE CERTIFICADOS A1:09461647000195",
                {0x01, 0xA3, 0xFF, 0x00, 0x6C, 0x21, 0x9D, 0x44, 0x10, 0x7E,
                 0x52, 0x08, 0xB1, 0x3A, 0xC9, 0x0F, 0x77, 0x2E, 0x64, 0xD5}),  // 20 bytes, as long as they come
  };
  for (const store::CertEntry& e : entries)
    for (const std::string& text : {e.subjectCN, e.issuerCN}) ASSERT_EQ(QString::fromStdString(text).size(), 64);
  // More rows than the list shows: its vertical scroll bar takes room too.
  for (int i = 0; i < 30; ++i) entries.push_back(entries[i % 2]);

  for (QScreen* screen : screens) {
    for (const PickerVariant* variant : {&SigningPicker(), &TransmissionPicker()}) {
      const QRect area = screen->availableGeometry();
      SCOPED_TRACE(std::to_string(area.width()) + "x" + std::to_string(area.height()) + " " + variant->libraryName);
      TfrmSelWinCert f(*variant, entries);
      f.setScreen(screen);
      f.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
      QTest::qWait(50);  // the list settles its scroll bars after the first paint
      ASSERT_EQ(f.screen(), screen);

      const QRect frame = f.frameGeometry();
      EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
      // Centred, up to the frame a window manager may still add (8 pixels a
      // side, 31 above, 8 below).
      EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 16);
      EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 39);
      EXPECT_GT(frame.width(), 700);  // wider than designed: the long texts want it

      for (QPushButton* b : {f.btnOK, f.btnCancel}) {
        EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
        EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << b->text().toStdString();  // not clipped
        EXPECT_TRUE(screen->geometry().contains(OnScreen(b))) << b->text().toStdString();
      }

      QTreeWidget* list = f.lvCerificates;
      const QStringList captions = {"Certificado ID", "Empresa Certificada", "Empresa Certificadora",
                                    QString::fromUtf8(variant->validFromCaption), "Válido Até", "Chave Privada"};
      for (int col = 0; col < 6; ++col) EXPECT_EQ(list->headerItem()->text(col), captions[col]);
      int columns = 0;
      for (int col = 0; col < 6; ++col) columns += list->columnWidth(col);
      EXPECT_LE(columns, list->viewport()->width());
      EXPECT_TRUE(list->verticalScrollBar()->isVisible());
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible());

      // What a column shows whole: its text with the view's margins around it.
      const QFontMetrics metrics(list->font());
      auto whole = [&](int col, const QTreeWidgetItem* item) {
        return list->columnWidth(col) >= metrics.horizontalAdvance(item->text(col)) + 6;
      };
      const bool laptop = area.width() >= 1366;
      bool anyNameCut = false;
      for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        for (int col : {3, 4, 5}) EXPECT_TRUE(whole(col, item)) << row << " " << col;  // dates, private key
        for (int col : {0, 1, 2}) EXPECT_EQ(item->toolTip(col).toStdString(), item->text(col).toStdString()) << row << " " << col;
        if (laptop) {
          EXPECT_TRUE(whole(1, item)) << row << ": " << item->text(1).toStdString();
        }
        anyNameCut = anyNameCut || !whole(1, item) || !whole(2, item);
      }
      // The 20-byte serial number is cut short first, down to its designed width.
      EXPECT_FALSE(whole(0, list->topLevelItem(1)));
      if (!laptop) {
        EXPECT_EQ(list->columnWidth(0), 92);
        EXPECT_TRUE(anyNameCut);  // then the names
      }

      if (const char* dir = std::getenv("PICKER_SCREENSHOT_DIR"))
        screen->grabWindow(0).save(QString("%1/picker-%2-%3.png").arg(dir).arg(area.width()).arg(variant->libraryName));
    }
  }
}

// One company's head office and branch: their names differ only in the
// CNPJ at the end, and are too long for the smaller screens. The list must
// draw two different holder cells where the cut would hide the CNPJ, the
// serial number giving way first and then the issuer, the same on both rows.
// And two companies whose long names differ only in their first word (the
// same tail, to see what the start alone shows): a cut that hides the start
// of a name draws them alike.
TEST(PickerOnScreen, HeadOfficeAndBranchShowDifferentHoldersOnSmallScreens) {
  cte::testing::VirtualDisplay display({"1024x768x24", "800x600x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  UseDisplay(display);
  TestApplication app;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);

  const char* const issuer = "AUTORIDADE CERTIFICADORA DA RECEITA FEDERAL DO BR:00394460005887";
  const std::vector<uint8_t> serial = {0x01, 0xA3, 0xFF, 0x00, 0x6C, 0x21, 0x9D, 0x44, 0x10, 0x7E,
                                       0x52, 0x08, 0xB1, 0x3A, 0xC9, 0x0F, 0x77, 0x2E, 0x64, 0xD5};
  // Row 0 takes the focus frame when the list gets the focus; rows 1 and 2
  // are drawn alike but for their texts.
  const std::vector<store::CertEntry> entries = {
      LongNamed("COOPERATIVA DE TRANSPORTADORES AUTÔNOMOS DE CUIAB:98765432000110", issuer, serial),
      LongNamed("EMPRESA EXEMPLO DE TRANSPORTES E LOGÍSTICA LTDA:12345678000190", issuer, serial),
      LongNamed("EMPRESA EXEMPLO DE TRANSPORTES E LOGÍSTICA LTDA:12345678000270", issuer, serial),
      LongNamed("ALFA EXPRESSO MODERNO DE TRANSPORTES E LOGÍSTICA:12345678000190", issuer, serial),
      LongNamed("BETA EXPRESSO MODERNO DE TRANSPORTES E LOGÍSTICA:12345678000190", issuer, serial),
  };
  for (QScreen* screen : screens) {
    for (const PickerVariant* variant : {&SigningPicker(), &TransmissionPicker()}) {
      const QRect area = screen->availableGeometry();
      SCOPED_TRACE(std::to_string(area.width()) + "x" + std::to_string(area.height()) + " " + variant->libraryName);
      TfrmSelWinCert f(*variant, entries);
      f.setScreen(screen);
      QCursor::setPos(screen->geometry().bottomRight());  // no row under the mouse
      f.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
      QTest::qWait(50);
      QTreeWidget* list = f.lvCerificates;
      const QFontMetrics metrics(list->font());
      auto whole = [&](int col, int row) {
        return list->columnWidth(col) >= metrics.horizontalAdvance(list->topLevelItem(row)->text(col)) + 6;
      };
      // The serial number and the issuer are down to their designed widths,
      // and the holders are cut all the same.
      EXPECT_EQ(list->columnWidth(0), 92);
      EXPECT_FALSE(whole(0, 1));
      EXPECT_EQ(list->columnWidth(2), 162);
      ASSERT_FALSE(whole(1, 1)) << list->columnWidth(1);
      EXPECT_GT(list->columnWidth(1), list->columnWidth(2));  // the holder has the room

      EXPECT_TRUE(CellPixels(list, 1, 1) != CellPixels(list, 2, 1)) << "head office and branch look alike";
      ASSERT_FALSE(whole(1, 3));
      EXPECT_TRUE(CellPixels(list, 3, 1) != CellPixels(list, 4, 1)) << "the holders' names shown without their start";
      EXPECT_TRUE(CellPixels(list, 1, 2) == CellPixels(list, 2, 2)) << "one issuer drawn two ways";

      if (const char* dir = std::getenv("PICKER_SCREENSHOT_DIR"))
        screen->grabWindow(0).save(
            QString("%1/picker-branch-%2-%3.png").arg(dir).arg(area.width()).arg(variant->libraryName));
    }
  }
}

// A newcomer's first run on the smallest screen: the store's folder not made
// yet, under a short home folder or a long one without blanks. The empty
// list says where it looked, every line in sight without scrolling, the
// last ones too, with OK and "Cancelar" in sight; the long folder wraps
// inside itself, and a command selected with the mouse across its wrapped
// lines, and copied, is the command itself.
TEST(PickerOnScreen, MissingStoreFolderTextFitsTheSmallestScreen) {
  cte::testing::VirtualDisplay display({"800x600x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  UseDisplay(display);
  TestApplication app;
  testpki::TempDir dir;
  const std::vector<std::string> folders = {
      dir.file(".local/share/cte/MY"),
      // One folder name wider than the screen, with no blank, hyphen or slash to break at.
      dir.file("transportadora_exemplo_de_cargas_e_encomendas_do_centro_oeste_operador_de_faturamento_e_"
               "emissao_de_conhecimentos_de_transporte_eletronicos/.local/share/cte/MY"),
  };
  const std::vector<store::CertEntry> none;
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    TfrmSelWinCert f(SigningPicker(), none, folder);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(50);
    QPlainTextEdit* text = f.memoEmptyStore;
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(f.lvCerificates->viewport()->rect().contains(text->geometry()));
    EXPECT_TRUE(f.screen()->availableGeometry().contains(f.frameGeometry()));
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "the text scrolls";
    const QString all = text->toPlainText();
    EXPECT_TRUE(all.contains(QString::fromStdString(folder))) << all.toStdString();
    const QString widest = QString::fromStdString(folder).section(u'/', -5, -5);
    if (folder == folders[1]) {
      ASSERT_GT(text->fontMetrics().horizontalAdvance(widest), f.screen()->size().width());
    }
    // Every character in sight, the last lines' too.
    int hidden = -1;
    for (int at = 0; at <= all.size() && hidden < 0; ++at) {
      QTextCursor c(text->document());
      c.setPosition(at);
      if (!text->viewport()->rect().contains(text->cursorRect(c))) hidden = at;
    }
    EXPECT_EQ(hidden, -1) << "hidden from: " << all.mid(hidden).toStdString();
    QString command;
    for (const QString& line : all.split(u'\n'))
      if (line.startsWith("cp ")) command = line;
    for (QPushButton* b : {f.btnOK, f.btnCancel})
      EXPECT_TRUE(f.screen()->geometry().contains(OnScreen(b))) << b->text().toStdString();

    // The copy command, dragged over from its first character to its last.
    ASSERT_TRUE(command.contains(QString::fromStdString(store::ShellQuote(folder))));
    QTextCursor first(text->document()), last(text->document());
    first.setPosition(static_cast<int>(all.indexOf(command)));
    last.setPosition(first.position() + static_cast<int>(command.size()));
    if (folder == folders[1]) {
      EXPECT_GT(text->cursorRect(last).top(), text->cursorRect(first).top()) << "the command does not wrap";
    }
    const QPoint from = text->cursorRect(first).center(), to = text->cursorRect(last).center();
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(text->viewport(), (from + to) / 2);
    QTest::mouseMove(text->viewport(), to);
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(text->textCursor().selectedText().toStdString(), command.toStdString());
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
      EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), command.toStdString());  // middle-click paste
    }
    text->copy();
    EXPECT_EQ(clipboard->text().toStdString(), command.toStdString());

    if (const char* shots = std::getenv("PICKER_SCREENSHOT_DIR"))
      f.screen()->grabWindow(0).save(QString("%1/picker-empty-800-%2.png").arg(shots).arg(folder.size()));
  }
}

// The empty store's text is measured beside a vertical scroll bar, so that it
// never needs one: a measure a few pixels short shows the bar, which narrows
// the text by its width, which then wraps to more lines than the form has
// room for. Under home folders of every length from 40 to 160 characters, on
// the smallest screen, the whole text shows without scrolling.
TEST(PickerOnScreen, EmptyStoreTextNeverScrollsWhateverTheHomeFolderLength) {
  cte::testing::VirtualDisplay display({"800x600x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  UseDisplay(display);
  TestApplication app;
  const std::string words = "usuario.da.filial.de.cuiaba.transportes.exemplo_";
  const std::vector<store::CertEntry> none;
  for (size_t length = 40; length <= 160; ++length) {
    std::string home = "/home/";
    while (home.size() < length) home += words[(home.size() - 6) % words.size()];
    TfrmSelWinCert f(SigningPicker(), none, home + "/.local/share/cte/MY");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::processEvents();
    const QPlainTextEdit* text = f.memoEmptyStore;
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << home.size() << " " << home;
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0) << home.size() << " " << home;
  }
}

// A laptop with a larger monitor to its right, bottom edges in line: neither
// screen's area starts at (0,0). Ignoring where it starts would put the
// picker on the other screen, or across both.
TEST(PickerOnScreen, CentredOnTheScreenItOpensOnWhereverThatScreenStarts) {
  testpki::TempDir dir;
  const std::string config = dir.file("screens.json");
  std::ofstream(config) << R"({"screens": [
      {"name": "laptop", "x": 0, "y": 312, "width": 1366, "height": 768},
      {"name": "monitor", "x": 1366, "y": 0, "width": 1920, "height": 1080}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  TestApplication app;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_EQ(screens[0]->availableGeometry(), QRect(0, 312, 1366, 768));
  ASSERT_EQ(screens[1]->availableGeometry(), QRect(1366, 0, 1920, 1080));

  const std::vector<store::CertEntry> entries = {
      LongNamed("TRANSPORTES ÁGUIA LTDA:12345678000195", "AC SOLUTI Multipla v5", {0x5A, 0x1B, 0x33})};
  for (QScreen* screen : screens) {
    const QRect area = screen->availableGeometry();
    SCOPED_TRACE(screen->name().toStdString());
    // A dialog without a parent opens on the screen under the mouse.
    QCursor::setPos(area.center());
    TfrmSelWinCert f(SigningPicker(), entries);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.screen(), screen);
    const QRect frame = f.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1);
    EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1);
  }
}

}  // namespace
}  // namespace cte::gui
