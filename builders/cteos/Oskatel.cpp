// Oskatel, the CT-e OS 3.00 builder: one form, run until it is closed.
#include "builders/cteos/form/unit1.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/locale_dates.h"

int main(int argc, char** argv) {
  cte::gui::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oskatel"));
  cte::gui::UseProgramLocale();
  oskatel::TForm1 form;
  cte::gui::ShowMainForm(&form);
  const int status = QApplication::exec();
  // Once the event loop ends, the shared documents and strings are emptied while the form still
  // exists. Their contents are therefore released before main returns and static destruction
  // begins.
  oskatel::CurrentCTeOS = {};
  oskatel::CurrentRodoOS = {};
  oskatel::CurrentRetCTeOS = {};
  oskatel::LastOpenedFile.clear();
  oskatel::LastBuildFailure.clear();
  return status;
}
