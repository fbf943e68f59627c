#include "platform/gui/error_handler.h"

#include <QWidget>

#include "platform/gui/dialogs.h"

namespace cte::gui {

QString DefaultErrorText(const QString& message) {
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

void ShowException(QWidget* parent, std::exception_ptr failure) noexcept {
  try {
    QString message;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      message = QString::fromUtf8(e.what());
    } catch (...) {
      message = QStringLiteral("Falha desconhecida");
    }
    CurrentDialogs().Message(parent, MsgKind::Error, QCoreApplication::applicationName(),
                             DefaultErrorText(message));
  } catch (...) {
    // Showing the failure failed too: nothing more can be said.
  }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(qobject_cast<QWidget*>(receiver), std::current_exception());
    return false;
  }
}

}  // namespace cte::gui
