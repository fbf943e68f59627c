// The small handlers of TForm1: save, the print button, clear the editors,
// a random numeric code, the access key and check digit, the help texts.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <chrono>
#include <random>
#include <stdexcept>

#include "builders/cte/form/help_texts.h"
#include "builders/cte/form/key_request.h"
#include "builders/cte/form/unit1.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/locale_dates.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace mirendal {

using cte::gui::AppendLog;
using cte::gui::CurrentDialogs;

namespace {

const QString kXmlFilter = QStringLiteral("Arquivos XML (*.xml)");

// The save dialog's default extension, added to a name that has none.
QString WithDefaultExtension(const QString& path) {
  return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xml") : path;
}

}  // namespace

void TForm1::Button2Click() {
  if (!LastBuildFailure.isEmpty()) {
    // A half-built document is not a CT-e: say why instead of saving it.
    AppendLog(Memo1, QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletrônico!"));
    CurrentDialogs().Message(this, cte::gui::MsgKind::Error, QCoreApplication::applicationName(),
                             cte::gui::DefaultErrorText(QStringLiteral("O CT-e não foi salvo: a última geração "
                                                                       "(\"1.Novo CT-e\") falhou.\r\n") +
                                                        LastBuildFailure));
    return;
  }
  try {
    SaveDialog1FileName = cte::gui::FormatDdmmaaaaHhmmss(cte::gui::Now()) + QStringLiteral("-cte.xml");
    QString chosen = CurrentDialogs().SaveFileName(this, QString(), QDir::home().filePath(SaveDialog1FileName),
                                                   kXmlFilter);
    if (chosen.isEmpty()) return;
    chosen = WithDefaultExtension(chosen);
    SaveDialog1FileName = chosen;
    PageControl1->setCurrentIndex(0);
    if (CurrentCTe.IsNull()) throw std::runtime_error("no current CT-e");
    const std::string told = CurrentCTe.OwnerDocument().SaveToFile(chosen.toStdString());
    WebBrowser1->Navigate(chosen);
    AppendLog(Memo1, QStringLiteral(" - Arquivo de Conhecimento de Transporte Eletrônico (") + chosen +
                         QStringLiteral(") salvo com sucesso!"));
    if (!told.empty()) AppendLog(Memo1, QStringLiteral(" - ") + QString::fromStdString(told));
    CurrentDialogs().Message(
        this, cte::gui::MsgKind::Information, QCoreApplication::applicationName(),
        QStringLiteral("Arquivo de CTe salvo com sucesso.\r\n"
                       "Atenção: Para transmitir arquivos de CTe é preciso antes assinar e gerar um arquivo de "
                       "Lote contendo uma ou mais CTe assinados\r\n"
                       "Consulte o demo localizado na pasta Geracao_XML\\enviCTe para informações sobre geração "
                       "de lotes de CTe"));
  } catch (...) {
    AppendLog(Memo1, QStringLiteral(" - Erro ao tentar Salvar Conhecimento de Transporte Eletrônico!"));
  }
}

QString TForm1::RunOpenDialog1() { return CurrentDialogs().OpenFileName(this, OpenDialog1Title, QString(), QString()); }

void TForm1::Button4Click() {
  // Only asks for the two files; nothing is printed.
  OpenDialog1Title = QStringLiteral("Selecione o XML do CTe...");
  RunOpenDialog1();
  OpenDialog1Title = QStringLiteral("Selecione a logomarca do cliente...");
  RunOpenDialog1();
}

void TForm1::Button5Click() {
  PageControl1->setCurrentIndex(1);
  cte::gui::ClearEditors(editors_);
}

void TForm1::Button6Click() {
  std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> eightDigits(0, 99999999);
  Editor(1).SetValues(QStringLiteral("cCT"), QString::number(eightDigits(generator)));
}

void TForm1::Button7Click() {
  // Failures reach the default error handler and stop the road where they happen.
  const KeyRequest request = ReadKeyRequest(Editor(1), Editor(7));
  const std::string key = GenerateKey(request);
  Edit1->setText(QString::fromStdString(key));
  // Polvenir refused the fields: say why, and keep Id and cDV as they were.
  if (IsErrorText(key)) throw std::runtime_error(key);
  Editor(8).SetValues(QStringLiteral("Id"), QStringLiteral("CTe") + Edit1->text());
  const QString keyText = Edit1->text();
  const std::string dv = CheckDigitOf(keyText.left(keyText.size() - 1).toStdString());
  Edit2->setText(QString::fromStdString(dv));
  Editor(1).SetValues(QStringLiteral("cDV"), Edit2->text());
}

void TForm1::Button1MouseMove() { cte::gui::SetMemoLines(Memo3, Button1HelpLines()); }

void TForm1::Button4MouseMove() { cte::gui::SetMemoLines(Memo3, Button4HelpLines()); }

}  // namespace mirendal
