#include "platform/gui/dialogs.h"

#include "common/text/quoted_text.h"
#include "platform/gui/display_probe.h"
#include "platform/gui/qt_translations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <list>
#include <memory>
#include <vector>

namespace cte::gui {

namespace {

// The answer of a person who never saw a box: OK for a box with OK alone,
// else Cancel or No.
MsgResult UnseenAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
  }
  return MsgResult::Cancel;
}

// The wait of a window shown to nobody, as a clerk reads a count.
QString BoundSeconds() {
  return QString::fromStdString(Thousands(static_cast<uint64_t>(kUnansweredWindowBound.count())));
}

// One write, so that lines of calls on other threads do not mix with it.
void WriteStandardErrorLine(const QString& text) {
  const std::string line = StandardErrorLine(text) + "\n";
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to tell it: the call goes on as it would anyway
    done += static_cast<size_t>(n);
  }
}

// A message box's text, wrapped as the picker's text is: at blanks, and
// inside a word too long for a line (a folder's path, the command that
// names it), which QMessageBox's own label runs past the screen's edge. As
// wide as its longest line, up to the width Qt gives a wrapped message
// (half the screen, at most 500 pixels), so the box stays inside the screen.
// A label still, whose text() is the text as given.
class WrappedText : public QLabel {
 public:
  WrappedText(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("cte_msgbox_text"));
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    qreal height = 0;
    Lay(width, height);
    return static_cast<int>(std::ceil(height));
  }
  QSize sizeHint() const override {
    int natural = 0;
    for (const QString& paragraph : text().split(u'\n'))
      natural = std::max(natural, static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(paragraph))) + 1);
    const int screenWidth = screen() ? screen()->availableGeometry().width() : 800;
    const int w = std::min(natural, std::min(screenWidth / 2, 500));
    return {w, heightForWidth(w)};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    qreal height = 0;
    for (const auto& [layout, top] : Lay(width(), height)) layout->draw(&painter, QPointF(0, top));
  }

 private:
  // Each paragraph laid out at the width, with where it starts; `height` is
  // their whole height.
  std::vector<std::pair<std::unique_ptr<QTextLayout>, qreal>> Lay(int width, qreal& height) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<std::pair<std::unique_ptr<QTextLayout>, qreal>> out;
    height = 0;
    for (const QString& paragraph : text().split(u'\n')) {
      auto layout = std::make_unique<QTextLayout>(paragraph, font());
      layout->setTextOption(option);
      const qreal top = height;
      qreal y = 0;
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height() + std::max<qreal>(0, line.leading());
      }
      layout->endLayout();
      height += y;
      out.emplace_back(std::move(layout), top);
    }
    return out;
  }
};

// Puts WrappedText where the box's own label was; the label stays, hidden,
// so the box's text (and what Ctrl+C copies of it) is unchanged.
void WrapAnywhere(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  const int at = label && grid ? grid->indexOf(label) : -1;
  if (at < 0) return;  // a Qt whose box is built otherwise: its label stays
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(at, &row, &column, &rows, &columns);
  label->hide();
  grid->addWidget(new WrappedText(label->text(), &box), row, column, rows, columns);
}

// The one line a password window shown to nobody writes: what it asks,
// that nobody sees it and when it closes, and what works without a window.
// Put together piece by piece: the prompt names a file, whose name may hold
// what QString::arg would take for a place to fill.
QString UnseenPassphraseText(QString prompt) {
  if (prompt.endsWith(u':')) prompt.chop(1);
  return QStringLiteral("A janela \"Senha\", aberta onde ninguém a vê (plataforma \"") +
         QGuiApplication::platformName() + QStringLiteral("\" do Qt), pede: ") + prompt +
         QStringLiteral(". Sem resposta em ") + BoundSeconds() +
         QStringLiteral(" segundos ela se fecha, como se cancelada. ") + QString::fromUtf8(kNoPasswordWithoutWindows);
}

class QtDialogs : public Dialogs {
 public:
  MsgResult Message(QWidget* parent, MsgKind kind, const QString& title, const QString& text,
                    MsgButtons buttons) override {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    const QString lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // joined the Windows way
    box.setText(ShownText(lines));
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
    WrapAnywhere(box);
    bool unanswered = false;
    const int answer = ExecAnsweredInTime(box, lines, &unanswered);
    if (unanswered) return UnseenAnswer(buttons);
    switch (answer) {
      case QMessageBox::Cancel: return MsgResult::Cancel;
      case QMessageBox::Yes: return MsgResult::Yes;
      case QMessageBox::No: return MsgResult::No;
      default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
  }

  QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override {
    return FileName(parent, caption, dir, filter, QFileDialog::AcceptOpen);
  }

  QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                       const QString& filter) override {
    return FileName(parent, caption, suggestedPath, filter, QFileDialog::AcceptSave);
  }

 private:
  // A file dialog answered in time where nobody sees it; "" when cancelled.
  static QString FileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter,
                          QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, caption, path, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString told = QStringLiteral("A janela \"") + caption +
                         QStringLiteral("\" espera um nome de arquivo, aberta onde ninguém a vê; sem resposta em ") +
                         BoundSeconds() + QStringLiteral(" segundos ela se fecha, como se cancelada.");
    if (ExecAnsweredInTime(dialog, told) != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
  }

  std::optional<QString> Passphrase(QWidget* parent, const QString& prompt) override {
    QInputDialog input(parent);
    input.setWindowTitle(QStringLiteral("Senha"));
    input.setLabelText(prompt);
    input.setTextEchoMode(QLineEdit::Password);
    if (ExecAnsweredInTime(input, UnseenPassphraseText(prompt)) != QDialog::Accepted) return std::nullopt;
    QString text = input.textValue();
    input.setTextValue({});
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

QString ShownText(const QString& text) {
  qsizetype end = std::min(text.size(), kShownCharacters);
  qsizetype lines = 1;
  for (qsizetype i = 0; i < end; ++i)
    if (text[i] == u'\n' && ++lines > kShownLines) end = i;
  if (end == text.size()) return text;
  if (end > 0 && text[end].isLowSurrogate()) --end;  // not half a character
  return text.left(end) + QStringLiteral("...");
}

std::string StandardErrorLine(const QString& shown) {
  const QString text = ShownText(shown);
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), Qt::SkipEmptyParts);
  QString line = lines.join(QStringLiteral(" | "));
  // Nothing of the text (a name from a file, say) may steer the terminal or
  // turn the line's words around: C0, DEL and C1 controls (U+009B starts a
  // terminal's command as ESC [ does), and the bidirectional controls.
  for (QChar& c : line) {
    const char16_t u = c.unicode();
    const bool control = (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F);
    const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                      (u >= 0x2066 && u <= 0x2069);
    if (control || bidi) c = u' ';
  }
  return LibraryName() + ": " + line.toStdString();
}

bool WindowsShownToNobody() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

namespace {

thread_local unsigned long long closedUnanswered = 0;

using Clock = std::chrono::steady_clock;

// How often the windows shown to nobody are looked at: a window closes this
// long after its wait at most.
constexpr std::chrono::milliseconds kSweepEvery{25};

// What a modal window that opened over one of ours asks, as its line on
// standard error says it: a question's text where it is a message box (the
// one a file window asks before it writes over a file, say), else its title.
QString NestedWindowText(QWidget& window) {
  const QString bound = BoundSeconds();
  const QString title = QStringLiteral("A janela \"") + window.windowTitle() + u'"';
  if (auto* box = qobject_cast<QMessageBox*>(&window))
    return title + QStringLiteral(" pergunta, aberta onde ninguém a vê: \"") + box->text() +
           QStringLiteral("\"; sem resposta em ") + bound + QStringLiteral(" segundos ela se fecha, como se cancelada.");
  return title + QStringLiteral(" espera uma resposta, aberta onde ninguém a vê; sem resposta em ") + bound +
         QStringLiteral(" segundos ela se fecha, como se cancelada.");
}

// The windows of this thread shown to nobody while one of ours is open,
// each closed, as cancelled, once its wait is over: ours, and every modal
// window that opens over one of them, which nobody could answer either.
// A window closes only while it is the one on top: one whose wait is over
// under a question still open waits for that question to close first, so
// each window has its whole wait.
class UnansweredCloser {
 public:
  struct Watched {
    QPointer<QWidget> window;
    Clock::time_point due;
    bool ours = false;
    bool closed = false;  // by us, unanswered
  };

  UnansweredCloser() {
    // The host's own modal windows, open before ours, are the host's to close.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isModal()) hosts_.append(w);
    QObject::connect(&sweep_, &QTimer::timeout, [this] { Sweep(); });
    sweep_.start(kSweepEvery);
  }

  // The one of this thread, made by the outermost of our windows.
  static UnansweredCloser*& Current() {
    thread_local UnansweredCloser* current = nullptr;
    return current;
  }

  Watched& Watch(QWidget& ours) {
    return watched_.emplace_back(Watched{&ours, Clock::now() + kUnansweredWindowBound, true, false});
  }
  void Forget(const Watched& w) {
    watched_.remove_if([&](const Watched& each) { return &each == &w; });
  }

 private:
  void Sweep() {
    // Closed questions are forgotten; a window of ours is forgotten by its caller.
    watched_.remove_if([](const Watched& w) { return !w.ours && (!w.window || !w.window->isVisible()); });
    QWidget* top = QApplication::activeModalWidget();
    if (!top || hosts_.contains(top)) return;
    auto it = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.window == top; });
    if (it == watched_.end()) {
      const bool oursOpen = std::any_of(watched_.begin(), watched_.end(),
                                        [](const Watched& w) { return w.ours && w.window && w.window->isVisible(); });
      if (!oursOpen) return;
      watched_.push_back(Watched{top, Clock::now() + kUnansweredWindowBound, false, false});
      WriteStandardErrorLine(NestedWindowText(*top));
      return;
    }
    if (it->closed || Clock::now() < it->due) return;
    it->closed = true;
    ++closedUnanswered;
    if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
    else top->close();
  }

  std::list<Watched> watched_;
  QList<QPointer<QWidget>> hosts_;
  QTimer sweep_;
};

}  // namespace

UnansweredWindows::UnansweredWindows() : before_(closedUnanswered) {}
bool UnansweredWindows::Any() const { return closedUnanswered != before_; }

int ExecAnsweredInTime(QDialog& dialog, const QString& told, bool* unanswered) {
  if (!WindowsShownToNobody()) {
    if (unanswered) *unanswered = false;
    return dialog.exec();
  }
  UnansweredCloser*& current = UnansweredCloser::Current();
  std::optional<UnansweredCloser> outermost;
  if (!current) current = &outermost.emplace();
  UnansweredCloser::Watched& watched = current->Watch(dialog);
  WriteStandardErrorLine(told);
  const int result = dialog.exec();
  const bool expired = watched.closed;
  current->Forget(watched);
  if (outermost) current = nullptr;
  if (unanswered) *unanswered = expired;
  return result;
}

MsgResult LibraryMessage(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) {
  if (EnsureGuiAvailable().empty()) return CurrentDialogs().Message(nullptr, kind, title, text, buttons);
  WriteStandardErrorLine(text);
  return UnseenAnswer(buttons);
}

}  // namespace cte::gui
