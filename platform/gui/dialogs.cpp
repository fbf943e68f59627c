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
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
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

std::string LibraryName() {
  // Each library links this layer in: the object that holds this function is
  // the library whose box it is.
  static const std::string name = [] {
    Dl_info info{};
    std::string file;
    if (dladdr(reinterpret_cast<const void*>(&LibraryName), &info) != 0 && info.dli_fname) file = info.dli_fname;
    if (file.empty()) file = program_invocation_name;
    file = file.substr(file.rfind('/') + 1);
    return file.substr(0, file.find(".so"));
  }();
  return name;
}

std::string StandardErrorLine(const QString& text) {
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), Qt::SkipEmptyParts);
  QString line = lines.join(QStringLiteral(" | "));
  // Nothing of the text (a name from a file, say) may steer the terminal.
  for (QChar& c : line)
    if ((c < u' ' && c != u'\t') || c == QChar(0x7F)) c = u' ';
  return LibraryName() + ": " + line.toStdString();
}

MsgResult LibraryMessage(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) {
  if (EnsureGuiAvailable().empty()) return CurrentDialogs().Message(nullptr, kind, title, text, buttons);
  // One write, so that lines of calls on other threads do not mix with it.
  const std::string line = StandardErrorLine(text) + "\n";
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to tell it: the call fails as it would anyway
    done += static_cast<size_t>(n);
  }
  switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
  }
  return MsgResult::Cancel;
}

}  // namespace cte::gui
