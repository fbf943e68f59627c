#include "platform/gui/dialogs.h"

#include "platform/gui/display_probe.h"
#include "platform/gui/qt_translations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QUrl>
#include <vector>

namespace cte::gui {

namespace {

class QtDialogs : public Dialogs {
 public:
  MsgResult Message(QWidget* parent, MsgKind kind, const QString& title, const QString& text,
                    MsgButtons buttons) override {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));  // lines joined the Windows way
    switch (kind) {
      case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
      case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
      case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
      case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
      case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
      case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    switch (box.exec()) {
      case QMessageBox::Cancel: return MsgResult::Cancel;
      case QMessageBox::Yes: return MsgResult::Yes;
      case QMessageBox::No: return MsgResult::No;
      default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
  }

  QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
  }

  QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                       const QString& filter) override {
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
  }

  std::optional<QString> Passphrase(QWidget* parent, const QString& prompt) override {
    bool ok = false;
    QString text = QInputDialog::getText(parent, QStringLiteral("Senha"), prompt, QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    return text;
  }

  bool OpenUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
};

Dialogs* installed = nullptr;

}  // namespace

Dialogs& CurrentDialogs() {
  static QtDialogs real;
  return installed ? *installed : real;
}

void SetDialogsForTesting(Dialogs* d) { installed = d; }

std::string EnsureGuiAvailable() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (!qobject_cast<QApplication*>(app)) return "A aplicação não tem interface gráfica.";
    if (QThread::currentThread() != app->thread())
      return "Janelas só podem ser abertas a partir da thread principal da aplicação.";
    return {};
  }
  PlatformProbe probe = ProbeQtPlatform();
  if (!probe.problem.empty()) return probe.problem;
  // The host has no Qt application: make one on this thread and keep it for
  // the life of the process, as a host's own would be.
  static std::string arg0 = "cte", flag = "-platform", platform;
  static std::vector<char*> argv;
  static int argc = 0;
  platform = probe.platform;
  argv = {arg0.data()};
  if (!platform.empty()) argv.insert(argv.end(), {flag.data(), platform.data()});
  argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  new QApplication(argc, argv.data());
  InstallQtTranslations();  // ours to set up; a host's application keeps its own translators
  return {};
}

}  // namespace cte::gui
