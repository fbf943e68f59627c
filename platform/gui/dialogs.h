// The windows a handler or a library call asks a person to answer (message
// boxes, file dialogs, a passphrase, opening a web link) behind one small
// interface, so tests answer them headless. Also the guard that library calls
// go through before they show any window, and the message box of a library
// call, which a host with no screen reads on its standard error.
#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace cte::gui {

enum class MsgKind { Information, Warning, Error, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult Message(QWidget* parent, MsgKind kind, const QString& title, const QString& text,
                            MsgButtons buttons = MsgButtons::Ok) = 0;
  // The chosen path, or "" when cancelled.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                               const QString& filter) = 0;
  // The typed passphrase, or nullopt when cancelled. Never stored by callers.
  virtual std::optional<QString> Passphrase(QWidget* parent, const QString& prompt) = 0;
  // Opens a link in the default browser; false when that failed.
  virtual bool OpenUrl(const QString& url) = 0;
};

// The real Qt dialogs, unless a test installed others.
Dialogs& CurrentDialogs();
// Test seam: installs d (not owned) in place of the real dialogs; nullptr
// restores them.
void SetDialogsForTesting(Dialogs* d);

// Before a library call shows a window: makes sure a QApplication exists,
// creating one on the calling thread when there is none (with Qt's texts in
// Brazilian Portuguese). Returns "" when windows may be shown, else why not
// (no display, a platform that shows windows to nobody, not the GUI thread);
// it never aborts the host. A host's own QApplication is used as it is,
// whatever its platform.
std::string EnsureGuiAvailable();

// A library call's message box, where EnsureGuiAvailable lets a window be
// shown. Where it does not, the text goes to standard error instead, as one
// line: the library's name (LibraryName), ": ", and the text with its lines
// joined by " | "; the answer is then the one a person who never saw the box
// gives: OK for a box with OK alone, else Cancel or No.
MsgResult LibraryMessage(MsgKind kind, const QString& title, const QString& text,
                         MsgButtons buttons = MsgButtons::Ok);

// The name of the library this layer is linked into ("libpolvenir" for
// libpolvenir.so), or of the program when it is linked into a program.
std::string LibraryName();

// The most of a text that a message box lays out and a standard-error line
// writes: what a box fits on the smallest screen (800x600). A text given
// whole to either is cut there, so a box shows at once whatever it is given.
inline constexpr qsizetype kShownCharacters = 2000;
inline constexpr qsizetype kShownLines = 30;

// The text as a box shows it: whole within kShownCharacters and kShownLines,
// else cut at a character's start before the bound and given "...".
QString ShownText(const QString& text);

// The line LibraryMessage writes for the text (ShownText), without its line end. Control
// characters (C0, DEL, C1) and the bidirectional controls become blanks: a
// name read from a file may not steer the terminal or reorder the log.
std::string StandardErrorLine(const QString& text);

// Whether the application's windows are drawn for nobody: a host's own
// QApplication on Qt's "offscreen" or "minimal" platform.
bool WindowsShownToNobody();

// How long a window shown to nobody waits for an answer. A host that answers
// windows itself does so within moments; one that does not is not held.
inline constexpr std::chrono::seconds kUnansweredWindowBound{10};

// Runs the dialog modally, as exec() does. Where windows are shown to nobody
// (WindowsShownToNobody), `told` first goes to standard error as
// LibraryMessage writes it, and a dialog still open after
// kUnansweredWindowBound is rejected; `unanswered` (when given) says whether
// it was. A modal window that opens over it meanwhile (a question the dialog
// asks) says on standard error what it asks and is closed, as cancelled,
// after a wait of its own; the dialog under it closes only after that.
int ExecAnsweredInTime(QDialog& dialog, const QString& told, bool* unanswered = nullptr);

// What works where no password window can be answered.
inline constexpr const char* kNoPasswordWithoutWindows =
    "Onde ninguém vê as janelas, use um certificado cuja chave não tenha senha (o README, em \"Your A1 "
    "certificate\", mostra como guardá-lo assim).";

// Notes the windows of this thread that ExecAnsweredInTime closed for want
// of an answer from the moment it is made, so that a caller given "" or
// nullopt by a dialog tells a window nobody answered from one a person
// cancelled (a stand-in installed by a test closes none).
class UnansweredWindows {
 public:
  UnansweredWindows();
  // Whether one closed unanswered since.
  bool Any() const;

 private:
  unsigned long long before_;
};

}  // namespace cte::gui
