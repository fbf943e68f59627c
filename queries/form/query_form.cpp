/*
 * Carries a form's document between a file, the XML view and the log. Each flow first runs a file
 * dialog and returns at once on an empty name, before any tab change. Otherwise it turns to page
 * 0, runs the form's callback, points the view at the file and logs success. A throw from the
 * dialog, the callback, the view or the log is caught and ends the flow with one failure line.
 * Because the view and the success line come after the callback, a throwing callback leaves the
 * view as it was.
 */
#include "queries/form/query_form.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include "platform/gui/dialogs.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/log_line.h"
#include "platform/gui/xml_view.h"

namespace queries {

void LogLine(QPlainTextEdit* memo, const QString& text) { cte::gui::AppendLog(memo, text, true); }

void SaveDocument(const QueryFormParts& parts, const std::string& suggestedName, const QString& failureLine,
                  const std::function<std::string(const std::string& file)>& save) {
  try {
    const QString chosen = cte::gui::AskXmlSaveFile(parts.form, QString::fromStdString(suggestedName));
    // An empty name is a cancelled dialog, so the form is left as it was and nothing is logged.
    if (chosen.isEmpty()) return;
    parts.PageControl25->setCurrentIndex(0);
    const std::string told = save(chosen.toStdString());
    parts.WebBrowser1->Navigate(chosen);
    LogLine(parts.Memo1, QStringLiteral(" - Arquivo de ") + parts.docTitle + QStringLiteral("(") + chosen +
                             QStringLiteral(") salvo com sucesso!"));
    // Any text the save callback returns becomes a second line, logged under the saved line.
    if (!told.empty()) LogLine(parts.Memo1, QStringLiteral(" - ") + QString::fromStdString(told));
  } catch (...) {
    LogLine(parts.Memo1, failureLine);
  }
}

void OpenDocument(const QueryFormParts& parts, const std::function<void(const std::string& file)>& load) {
  try {
    const QString chosen = cte::gui::CurrentDialogs().OpenFileName(parts.form, QString(), QString(), QString());
    if (chosen.isEmpty()) return;
    parts.PageControl25->setCurrentIndex(0);
    load(chosen.toStdString());
    parts.WebBrowser1->Navigate(chosen);
    LogLine(parts.Memo1, QStringLiteral(" - Arquivo de ") + parts.docTitle + QStringLiteral(" carregado com sucesso!"));
  } catch (...) {
    LogLine(parts.Memo1, QStringLiteral(" - Erro ao tentar carregar arquivo de ") + parts.docTitle +
                             QStringLiteral("! Selecione a opção \"Validar\" para mais informações"));
  }
}

}  // namespace queries
