// "1.Novo CT-e" and "Abrir CT-e": the two handlers that walk the form field
// table into a document. Until they are written the buttons say so.
#include <QCoreApplication>

#include "builders/cte/form/unit1.h"
#include "platform/gui/dialogs.h"

namespace mirendal {

namespace {
void NotYetAvailable(QWidget* form, const QString& caption) {
  cte::gui::CurrentDialogs().Message(form, cte::gui::MsgKind::Information, QCoreApplication::applicationName(),
                                     QStringLiteral("\"%1\" ainda não está disponível nesta versão.").arg(caption));
}
}  // namespace

void TForm1::Button1Click() { NotYetAvailable(this, QStringLiteral("1.Novo CT-e")); }

void TForm1::Button3Click() { NotYetAvailable(this, QStringLiteral("Abrir CT-e")); }

}  // namespace mirendal
