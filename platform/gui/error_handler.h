// The programs' default error handler: a failure that escapes a handler is
// shown in an error message box (through the dialog seam) and the program
// goes on. No exception ever crosses Qt's event loop: handlers are connected
// through ConnectHandler, and Application::notify catches whatever a slot
// connected otherwise lets escape.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

namespace cte::gui {

// The box's text for a failure message: the message, with a full stop added
// when it ends in a character above ".", as the original platform did.
QString DefaultErrorText(const QString& message);
// The message a failure carries ("Falha desconhecida" when it carries none).
QString FailureMessage(std::exception_ptr failure);
// Shows the current or given failure in the default error box, titled with
// the application's name. Never throws.
void ShowException(QWidget* parent, std::exception_ptr failure) noexcept;

// Runs handler; a failure ends it and is shown in the default error box.
template <class Handler>
void RunGuarded(QWidget* parent, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ShowException(parent, std::current_exception());
  }
}

// Connects a signal to a handler of the form, guarded as above. The handler
// takes no arguments: the signal's are dropped.
template <class Sender, class Signal, class Form>
void ConnectHandler(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
  QObject::connect(sender, signal, form, [form, handler] { RunGuarded(form, [&] { (form->*handler)(); }); });
}

// The program's application object: the backstop of the default handler.
// Qt's standard windows speak Brazilian Portuguese in it.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace cte::gui
