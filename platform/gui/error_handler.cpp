/*
 * Shows a failure that escapes a handler as an error box and lets the program go on.
 * FailureMessage takes the exception's text, DefaultErrorText ends it with a full stop, and
 * ShowException shows it through CurrentDialogs while swallowing any failure of its own.
 * Application wraps every event delivery in that same path.
 */
#include "platform/gui/error_handler.h"

#include <QWidget>

#include "platform/gui/dialogs.h"
#include "platform/gui/qt_translations.h"

namespace cte::gui {

QString DefaultErrorText(const QString& message) {
  // This compares UTF-16 code units: "falhou" becomes "falhou.", while "falhou!" (0x21) and
  // "falhou." stay as given.
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

QString FailureMessage(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Falha desconhecida");
  }
}

void ShowException(QWidget* parent, std::exception_ptr failure) noexcept {
  try {
    CurrentDialogs().Message(parent, MsgKind::Error, QCoreApplication::applicationName(),
                             DefaultErrorText(FailureMessage(failure)));
  } catch (...) {
    // Showing the failure failed too: nothing more can be said.
  }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { InstallQtTranslations(); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(qobject_cast<QWidget*>(receiver), std::current_exception());
    // false reports the event as unhandled after its failure has been shown.
    return false;
  }
}

}  // namespace cte::gui
