// Quendrift, the receipt-query tool: one form, run until it is closed.
#include "platform/gui/error_handler.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/locale_dates.h"
#include "queries/quendrift/unit1.h"

int main(int argc, char** argv) {
  cte::gui::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quendrift"));
  cte::gui::UseProgramLocale();
  quendrift::TForm1 form;
  cte::gui::ShowMainForm(&form);
  const int status = QApplication::exec();
  quendrift::ConsReciCTeDoc = {};
  quendrift::RetConsReciCTeDoc = {};
  return status;
}
