// For the programs' form tests: the keyboard's way through a form, as a
// clerk's Tab and Shift+Tab move the focus among real widgets.
#pragma once

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/gui/value_list_editor.h"

namespace cte::gui::testing {

// Shows the form and makes it the active window, so that the focus moves.
inline void ShowActive(QWidget* form) {
  form->show();
  QApplication::setActiveWindow(form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
}

// The widget holding the focus; a cell editor counts as its grid.
inline QWidget* FocusedControl() {
  QWidget* w = QApplication::focusWidget();
  for (QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<ValueListEditor*>(p)) return p;
  return w;
}

// Presses Tab (forward) or Shift+Tab where the focus is; the control it lands on.
inline QWidget* PressTab(bool forward = true) {
  QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
  return FocusedControl();
}

// The tab bar of a page control, a stop of the keyboard's.
inline QWidget* BarOf(const QTabWidget* tabs) { return tabs->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly); }

// From the grid, Tab reaches `next` and Shift+Tab `previous`, each way back
// to the grid; so do Tab and Shift+Tab in the editor of a value cell, each
// committing what was typed there.
inline void ExpectTabLeavesGrid(ValueListEditor* grid, QWidget* next, QWidget* previous) {
  SCOPED_TRACE(grid->objectName().toStdString());
  ASSERT_TRUE(next && previous);
  grid->setFocus();
  ASSERT_EQ(FocusedControl(), grid);
  EXPECT_EQ(PressTab(), next);
  EXPECT_EQ(PressTab(false), grid);
  EXPECT_EQ(PressTab(false), previous);
  EXPECT_EQ(PressTab(), grid);

  for (const bool forward : {true, false}) {
    grid->setFocus();
    grid->setCurrentCell(-1, -1);
    grid->setCurrentCell(0, 1);  // a value cell made current opens its editor
    QWidget* cellEditor = QApplication::focusWidget();
    ASSERT_TRUE(cellEditor && grid->isAncestorOf(cellEditor));
    QTest::keyClicks(cellEditor, forward ? QStringLiteral("7") : QStringLiteral("8"));
    EXPECT_EQ(PressTab(forward), forward ? next : previous);
    EXPECT_EQ(grid->ValueAt(1), forward ? QStringLiteral("7") : QStringLiteral("8"));
  }
}

}  // namespace cte::gui::testing
