// The four programs' windows on real screens (Xvfb): on the smallest one
// people use, 800x600, each window shown as its program shows it lies
// inside the screen, and every button of every button bar is whole and in
// sight, none over another where the bar wraps to more rows, the area above
// the bar scrolling instead; the least size of each window leaves room for a
// panel and a title bar. On a laptop's 1366x768 screen nothing scrolls: the
// windows keep their usual layout.
#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "builders/cte/form/unit1.h"
#include "builders/cteos/form/unit1.h"
#include "platform/gui/form_kit.h"
#include "queries/brisquel/unit1.h"
#include "queries/quendrift/unit1.h"
#include "tests/support/virtual_display.h"

namespace {

// 800x600 less a panel (40 pixels) and a window manager's frame (8 pixels a
// side, 31 above, 8 below).
constexpr QSize kSmallestRoom(800 - 16, 600 - 40 - 31 - 8);

struct Program {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

const Program kPrograms[] = {
    {"Mirendal", [] { return std::make_unique<mirendal::TForm1>(); }},
    {"Oskatel", [] { return std::make_unique<oskatel::TForm1>(); }},
    {"Quendrift", [] { return std::make_unique<quendrift::TForm1>(); }},
    {"Brisquel", [] { return std::make_unique<brisquel::TForm1>(); }},
};

// Where a widget lies on its screen.
QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

class TestApplication {
 public:
  explicit TestApplication(const cte::testing::VirtualDisplay& display) {
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }

 private:
  int argc_ = 1;
  char name_[18] = "small_screen_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// The outer tabs that hold a button bar ("Panel1"), each with its bar.
std::vector<std::pair<int, QWidget*>> BarTabs(QWidget* form) {
  auto* outer = form->findChild<QTabWidget*>(QStringLiteral("PageControl25"));
  std::vector<std::pair<int, QWidget*>> out;
  for (QWidget* bar : form->findChildren<QWidget*>(QStringLiteral("Panel1")))
    for (int i = 0; i < outer->count(); ++i)
      if (outer->widget(i)->isAncestorOf(bar)) out.emplace_back(i, bar);
  return out;
}

void Settle() {
  QCoreApplication::processEvents();
  QTest::qWait(50);
}

TEST(SmallScreen, EveryButtonBarInSightAt800x600AndNothingScrollsOnALaptop) {
  cte::testing::VirtualDisplay display({"800x600x24", "1366x768x24"});
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  TestApplication app(display);
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_EQ(screens[0]->geometry().size(), QSize(800, 600));

  for (const Program& program : kPrograms) {
    for (QScreen* screen : screens) {
      const bool smallest = screen == screens[0];
      SCOPED_TRACE(std::string(program.name) + (smallest ? " at 800x600" : " at 1366x768"));
      std::unique_ptr<QWidget> form = program.make();
      form->setScreen(screen);
      cte::gui::ShowMainForm(form.get());
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
      Settle();
      ASSERT_EQ(form->screen(), screen);

      const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
      EXPECT_TRUE(least.width() <= kSmallestRoom.width() && least.height() <= kSmallestRoom.height())
          << least.width() << "x" << least.height();
      const QRect frame = form->frameGeometry();
      EXPECT_TRUE(screen->availableGeometry().contains(frame))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

      const auto bars = BarTabs(form.get());
      ASSERT_FALSE(bars.empty());
      auto* outer = form->findChild<QTabWidget*>(QStringLiteral("PageControl25"));
      for (const auto& [tab, bar] : bars) {
        outer->setCurrentIndex(tab);
        Settle();
        SCOPED_TRACE(outer->tabText(tab).toStdString());
        // Its buttons, and Mirendal's radio group.
        const QList<QWidget*> controls = bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(controls.empty());
        for (QWidget* c : controls) {
          auto* b = qobject_cast<QPushButton*>(c);
          SCOPED_TRACE(b ? b->text().toStdString() : c->objectName().toStdString());
          EXPECT_TRUE(c->isVisible());
          EXPECT_EQ(c->visibleRegion().boundingRect(), c->rect());  // not clipped by the window
          EXPECT_TRUE(screen->geometry().contains(OnScreen(c)));
          if (b) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));  // the caption whole
          }
        }
        // A second row lies below the first, not over it.
        for (int i = 0; i < controls.size(); ++i)
          for (int j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " over " << controls[j]->objectName().toStdString();
          }
        // On the laptop: one row of buttons as designed, and the area above
        // shows all at once.
        if (!smallest) {
          EXPECT_EQ(bar->height(), 54);
          for (QScrollArea* area : outer->widget(tab)->findChildren<QScrollArea*>(QStringLiteral("ScrollBox"))) {
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
          }
        }
        if (const char* dir = std::getenv("FORMS_SCREENSHOT_DIR"))
          screen->grabWindow(0).save(
              QString("%1/%2-%3-tab%4.png").arg(dir, program.name).arg(screen->geometry().width()).arg(tab));
      }
    }
  }
}

}  // namespace
