// Dialogs that answer from queues and record what was asked, for tests that
// drive forms headless. An empty answer queue means "cancelled".
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/gui/dialogs.h"

namespace cte::gui::testing {

struct AskedMessage {
  MsgKind kind;
  QString title;
  QString text;
};

struct AskedFile {
  QString caption;
  QString path;  // dir of an open dialog, suggested path of a save dialog
  QString filter;
};

class FakeDialogs : public Dialogs {
 public:
  FakeDialogs() { SetDialogsForTesting(this); }
  ~FakeDialogs() override { SetDialogsForTesting(nullptr); }

  std::vector<AskedMessage> messages;
  std::vector<AskedFile> opens, saves;
  std::deque<QString> openAnswers, saveAnswers;

  MsgResult Message(QWidget*, MsgKind kind, const QString& title, const QString& text, MsgButtons) override {
    messages.push_back({kind, title, text});
    return MsgResult::Ok;
  }
  QString OpenFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override {
    opens.push_back({caption, dir, filter});
    return Next(openAnswers);
  }
  QString SaveFileName(QWidget*, const QString& caption, const QString& suggested, const QString& filter) override {
    saves.push_back({caption, suggested, filter});
    return Next(saveAnswers);
  }
  // Every passphrase box is answered with this, or cancelled when unset.
  std::optional<QString> passphraseAnswer;
  int passphrasesAsked = 0;

  std::optional<QString> Passphrase(QWidget*, const QString&) override {
    ++passphrasesAsked;
    return passphraseAnswer;
  }
  bool OpenUrl(const QString&) override { return false; }

 private:
  static QString Next(std::deque<QString>& answers) {
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace cte::gui::testing
