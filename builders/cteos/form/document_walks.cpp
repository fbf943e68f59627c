/*
 * Implements the two form walks and the road-modal file. Each walk goes through FieldTable in
 * order and asks ItemsOpenedBefore which list items to append before each row. It then resolves
 * the row's group with GroupAt and writes through WriteField. "2. Novo" cleans rows, converts
 * dates and skips empty rows; "Abrir" writes the raw text of every non-Skip row.
 */
#include "builders/cteos/form/document_walks.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <stdexcept>
#include <vector>

#include "builders/cteos/form/field_table.h"
#include "common/text/field_clean.h"
#include "platform/gui/group_path.h"
#include "platform/gui/locale_dates.h"

namespace oskatel {

using cte::gui::DateKind;
using cte::gui::FieldRow;

// A date-time typed as 10 March 2025, 09:30 gives "2025-03-10T09:30:00-03:00". The same text with
// kind Date gives only "2025-03-10".
std::string XmlDateText(DateKind kind, const QString& typed, const QLocale& locale) {
  const QDateTime dt = cte::gui::ReadDateTime(typed, locale);
  if (kind == DateKind::Date) return cte::gui::FormatYYYYMMDD(dt.date()).toStdString();
  // The offset is fixed: the documents are issued in Brasília time.
  return (cte::gui::FormatXmlDateTime(dt) + QStringLiteral("-03:00")).toStdString();
}

namespace {

// The text a row of "2. Novo" writes, or nothing. Cleaned rows are cleaned
// in their editor first; date rows are read as typed.
std::optional<std::string> NewValueOf(const FieldRow& row, cte::KeyedRows& editor, const QLocale& locale) {
  // CleanField edits the value in its editor; a false result means the row writes nothing.
  if (row.date == DateKind::None) {
    if (!cte::CleanField(editor, row.key, row.type, row.maxLen)) return std::nullopt;
    return editor.Value(row.key);
  }
  const std::string typed = editor.Value(row.key);
  if (typed.empty()) return std::nullopt;
  return XmlDateText(row.date, QString::fromStdString(typed), locale);
}

}  // namespace

// roadModalStep runs exactly once. It runs at the first row whose block number passes
// kLastBlockBeforeRoadModal, or after the loop when no row does. This relies on the table being
// ordered by block number.
void WriteNewDocument(const xmlb::TXMLNode& root, const EditorRows& editors,
                      const std::function<void()>& roadModalStep, const QLocale& locale) {
  const std::span<const FieldRow> table = FieldTable();
  const auto opened = cte::gui::ItemsOpenedBefore(table);
  bool roadModalDone = false;
  for (size_t i = 0; i < table.size(); ++i) {
    const FieldRow& row = table[i];
    if (!roadModalDone && row.block->number > kLastBlockBeforeRoadModal) {
      roadModalStep();
      roadModalDone = true;
    }
    for (const std::string& itemPath : opened[i]) cte::gui::AppendItem(root, itemPath);
    if (const auto value = NewValueOf(row, editors(row.block->editor), locale))
      cte::gui::WriteField(cte::gui::GroupAt(root, row.block->group), row, *value);
  }
  if (!roadModalDone) roadModalStep();
}

// Skip rows are dropped before ItemsOpenedBefore, so opened[i] belongs to written[i]. Values go in
// as typed, with no cleaning and no date conversion.
void WriteOverOpened(const xmlb::TXMLNode& root, const EditorRows& editors) {
  std::vector<FieldRow> written;
  for (const FieldRow& row : FieldTable())
    if (row.open != cte::gui::OpenRule::Skip) written.push_back(row);
  const auto opened = cte::gui::ItemsOpenedBefore(written);
  for (size_t i = 0; i < written.size(); ++i) {
    for (const std::string& itemPath : opened[i]) {
      // An opened file's own first item takes the values; a second, empty
      // item would be saved as an invalid element.
      if (cte::gui::ListAt(root, itemPath).Get_Count() == 0) cte::gui::AppendItem(root, itemPath);
    }
    const FieldRow& row = written[i];
    cte::gui::WriteField(cte::gui::GroupAt(root, row.block->group), row, editors(row.block->editor).Value(row.key));
  }
}

cteModalRodoviarioOS_v300::TXMLRodoOS NewRoadModal() {
  cteModalRodoviarioOS_v300::TXMLRodoOS rodo = cteModalRodoviarioOS_v300::NewrodoOS();
  rodo.Set_TAF("0");
  rodo.Set_NroRegEstadual("123");
  rodo.Get_Veic().Set_Placa("XXX1234");
  rodo.Get_Veic().Set_RENAVAM("123456");
  rodo.Get_Veic().Set_UF("BA");
  return rodo;
}

QString RoadModalFile() { return QDir(QDir::homePath()).filePath(QStringLiteral("Orvane/ModalRodoviarioOS.xml")); }

// mkpath also succeeds when the folder already exists. RoadModalFile is computed again for the
// save.
void SaveRoadModal(const cteModalRodoviarioOS_v300::TXMLRodoOS& rodo) {
  const QString folder = QDir(QDir::homePath()).filePath(QStringLiteral("Orvane"));
  if (!QDir().mkpath(folder))
    throw std::runtime_error("Não foi possível criar a pasta \"" + QFile::encodeName(folder).toStdString() +
                             "\" para o documento do modal rodoviário. Verifique as permissões da sua pasta pessoal.");
  rodo.OwnerDocument().SaveToFile(RoadModalFile().toStdString());
}

}  // namespace oskatel
