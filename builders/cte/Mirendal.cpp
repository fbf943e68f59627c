// Mirendal, the CT-e 3.00 builder: one form, run until it is closed.
#include "builders/cte/form/unit1.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/locale_dates.h"

int main(int argc, char** argv) {
  cte::gui::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Mirendal"));
  cte::gui::UseProgramLocale();
  mirendal::TForm1 form;
  cte::gui::ShowMainForm(&form);
  const int status = QApplication::exec();
  mirendal::CurrentCTe = {};
  mirendal::CurrentRodo = {};
  return status;
}
