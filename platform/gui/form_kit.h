// What the programs' main forms are built from: the tree of tabs with one
// value-list editor per group, filled from the program's field table; the
// outer tabs with the "Informações" tab (the XML view, the help memo, the log
// and the side panel); document tabs with their button bar; the "clear
// fields" walk over every editor; and the save dialog of an XML file.
#pragma once

#include <QLocale>
#include <QSize>
#include <QString>
#include <QStringList>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gui/field_table.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace cte::gui {

class ValueListEditor;
class XmlView;

// The editors of a form in creation order, found by object name.
class EditorSet {
 public:
  void Add(ValueListEditor* editor) { editors_.push_back(editor); }
  ValueListEditor* Find(std::string_view name) const;  // nullptr when absent
  ValueListEditor& Get(std::string_view name) const;   // throws std::out_of_range when absent
  const std::vector<ValueListEditor*>& InOrder() const { return editors_; }

 private:
  std::vector<ValueListEditor*> editors_;
};

// Builds the tabs of pages in root. Pages come parent first and siblings in
// order; a page with an editor and nested pages shows the editor at its top
// and the nested tabs below it. Each editor gets its object name and the key
// column width.
EditorSet BuildPageTree(QTabWidget* root, std::span<const PageEntry> pages, int keyColumnWidth);
// The page widget at a path of captions ("InfCTe/Ide/Toma3"), or nullptr.
QWidget* PageAt(QTabWidget* root, std::string_view path);
// The captions from root down to the page that holds w ("InfCTe/Ide").
QString PagePathOf(QTabWidget* root, const QWidget* w);

// Appends the rows to their editors, in order.
void FillEditors(const EditorSet& editors, std::span<const EditorRow> rows);
// An editor above other controls takes no more height than its rows need.
void FitHeightToRows(ValueListEditor* editor);
// The start text of a table row: its preset, with ISO dates shown in the
// locale's short date (and long time).
QString PresetText(const FieldRow& row, const QLocale& locale = QLocale());

// "Limpar Campos": every data row of every editor, in the set's order, gets
// "0"; rows whose keys repeat an earlier row's included.
void ClearEditors(const EditorSet& editors);

// The tab that shows documents and the log.
struct InfoPanelTexts {
  QString version;  // "Demo v1.0"
  QString layout;   // "Formatado para PL_CTe_300"
  QString manual;   // "Conforme Manual Versão 3.00"
  QString portal;   // "portal nacional do CT-e em breve!"
};
struct InfoTab {
  QWidget* page = nullptr;
  XmlView* WebBrowser1 = nullptr;
  QPlainTextEdit* Memo3 = nullptr;  // help: blue bold, 200 pixels high
  QPlainTextEdit* Memo1 = nullptr;  // log: 93 pixels high
};
InfoTab BuildInfoTab(const InfoPanelTexts& texts, const QStringList& helpLines);
// The form's frame: object name "Form1", the title and size, filled by the
// outer tabs "PageControl25" whose first tab is "Informações". The form adds
// its document tabs after it.
struct MainPages {
  QTabWidget* PageControl25 = nullptr;
  InfoTab info;
};
MainPages BuildMainPages(QWidget* form, const QString& title, QSize size, const InfoPanelTexts& texts,
                         const QStringList& helpLines);
// Replaces a memo's lines (each line as given, trailing blanks kept).
void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines);
QStringList MemoLines(const QPlainTextEdit* memo);

// The panel along the bottom of a document tab (54 pixels high) and its
// bold-captioned buttons, left to right in the order added. Where the window
// is too narrow for them in one row, they wrap to a second row and the panel
// grows, each staying whole and in sight.
QWidget* BuildButtonBar();
QPushButton* AddBarButton(QWidget* bar, const char* objectName, const QString& caption);
// A document tab, no margins: top (may be null) at its own height, body
// taking the spare height, the button bar along the bottom. The object name
// is set when given. Top and body lie in a scroll area ("ScrollBox") that
// scrolls when the window is smaller than they need, so that the bar stays
// in sight on a small screen.
QWidget* BuildDocumentTab(const char* objectName, QWidget* top, QWidget* body, QWidget* bar);
// Shows a program's main form maximised, first made to fill its screen's
// available area, frame included: where no window manager maximises it, it
// lies there all the same, not past the screen's edges.
void ShowMainForm(QWidget* form);
// A titled group of radio items side by side; the first is selected.
QGroupBox* AddBarRadioGroup(QWidget* bar, const char* objectName, const QString& title, const QStringList& items);

// Runs the save dialog for an XML file: the suggested name in the home
// folder, the filter "Arquivos XML (*.xml)", and ".xml" added to a chosen
// name that has no extension. Empty when the user cancels.
QString AskXmlSaveFile(QWidget* parent, const QString& suggestedName);

}  // namespace cte::gui
