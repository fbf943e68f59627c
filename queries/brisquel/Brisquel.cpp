// Brisquel, the status-query tool: one form, run until it is closed.
#include "platform/gui/error_handler.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/locale_dates.h"
#include "queries/brisquel/unit1.h"

int main(int argc, char** argv) {
  cte::gui::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Brisquel"));
  cte::gui::UseProgramLocale();
  brisquel::TForm1 form;
  cte::gui::ShowMainForm(&form);
  const int status = QApplication::exec();
  brisquel::ConsSitCTeDoc = {};
  brisquel::RetConsSitCTeDoc = {};
  return status;
}
