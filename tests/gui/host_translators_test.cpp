// A host that made its own QApplication keeps its translators: a library
// call that shows windows in it installs none of ours.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/gui/dialogs.h"

namespace cte::gui {
namespace {

TEST(HostApplication, LibraryWindowsLeaveItsTranslatorsAlone) {
  ASSERT_EQ(EnsureGuiAvailable(), "");
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace cte::gui
