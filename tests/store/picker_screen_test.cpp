// The certificate picker on real screens of the sizes people use (Xvfb, one
// X screen per size), with the longest names a certificate carries: the
// form, frame included, stays inside the screen's available area, centred,
// with OK and "Cancelar" in sight; at 1366x768 the dates and the private-key
// column show whole without scrolling sideways, the names giving way.
#include "platform/gui/cert_picker.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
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

TEST(PickerOnScreen, LongNamesGiveWaySoTheFormFitsLaptopScreens) {
  cte::testing::VirtualDisplay display({"1366x768x24", "1024x768x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
  int argc = 1;
  char name[] = "picker_screen_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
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
                {0x01, 0xA3, 0xFF, 0x00, 0x6C, 0x21, 0x9D, 0x44, 0x10, 0x7E, 0x52, 0x08, 0xB1, 0x3A, 0xC9, 0x0F}),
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

      const QFontMetrics metrics(list->font());
      bool anyNameCut = false;
      for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        // Dates, private key and serial number whole.
        for (int col : {0, 3, 4, 5})
          EXPECT_GE(list->columnWidth(col), metrics.horizontalAdvance(item->text(col))) << row << " " << col;
        for (int col : {1, 2}) {
          EXPECT_EQ(item->toolTip(col).toStdString(), item->text(col).toStdString()) << row << " " << col;
          anyNameCut = anyNameCut || list->columnWidth(col) < metrics.horizontalAdvance(item->text(col));
        }
      }
      EXPECT_TRUE(anyNameCut);  // else these names did not test the giving way

      if (const char* dir = std::getenv("PICKER_SCREENSHOT_DIR"))
        screen->grabWindow(0).save(QString("%1/picker-%2-%3.png").arg(dir).arg(area.width()).arg(variant->libraryName));
    }
  }
}

}  // namespace
}  // namespace cte::gui
