#include "platform/gui/form_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <stdexcept>

#include "platform/gui/dialogs.h"
#include "platform/gui/locale_dates.h"
#include "platform/gui/value_list_editor.h"
#include "platform/gui/xml_view.h"

namespace cte::gui {

ValueListEditor* EditorSet::Find(std::string_view name) const {
  const QString wanted = QString::fromUtf8(name.data(), name.size());
  for (ValueListEditor* e : editors_)
    if (e->objectName() == wanted) return e;
  return nullptr;
}

ValueListEditor& EditorSet::Get(std::string_view name) const {
  if (ValueListEditor* e = Find(name)) return *e;
  throw std::out_of_range("no editor named " + std::string(name));
}

namespace {

struct Page {
  QWidget* widget = nullptr;
  QVBoxLayout* layout = nullptr;
  QTabWidget* tabs = nullptr;  // its nested pages, made when the first arrives
};

QString ParentPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash);
}

QString LastStep(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

}  // namespace

EditorSet BuildPageTree(QTabWidget* root, std::span<const PageEntry> pages, int keyColumnWidth) {
  EditorSet editors;
  std::map<QString, Page> made;
  for (const PageEntry& entry : pages) {
    const QString path = QString::fromUtf8(entry.path);
    const QString parentPath = ParentPath(path);
    QTabWidget* holder = root;
    if (!parentPath.isEmpty()) {
      Page& parent = made.at(parentPath);
      if (!parent.tabs) {
        parent.tabs = new QTabWidget;
        parent.tabs->setObjectName(QStringLiteral("PageControl:") + parentPath);
        parent.layout->addWidget(parent.tabs, 2);
      }
      holder = parent.tabs;
    }
    Page page;
    page.widget = new QWidget;
    page.widget->setObjectName(QStringLiteral("TabSheet:") + path);
    page.layout = new QVBoxLayout(page.widget);
    page.layout->setContentsMargins(2, 2, 2, 2);
    if (entry.editor) {
      auto* editor = new ValueListEditor(nullptr, keyColumnWidth);
      editor->setObjectName(QString::fromUtf8(entry.editor));
      page.layout->addWidget(editor, 3);
      editors.Add(editor);
    }
    const int index = holder->addTab(page.widget, LastStep(path));
    if (entry.start) holder->setCurrentIndex(index);
    made[path] = page;
  }
  return editors;
}

QWidget* PageAt(QTabWidget* root, std::string_view path) {
  QTabWidget* tabs = root;
  QWidget* page = nullptr;
  for (const std::string& step : GroupSteps(path)) {
    if (!tabs) return nullptr;
    page = nullptr;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == QString::fromStdString(step)) page = tabs->widget(i);
    if (!page) return nullptr;
    tabs = page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return page;
}

QString PagePathOf(QTabWidget* root, const QWidget* w) {
  QStringList steps;
  for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
    auto* stack = qobject_cast<const QStackedWidget*>(p->parentWidget());
    auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) steps.prepend(tabs->tabText(tabs->indexOf(const_cast<QWidget*>(p))));
  }
  return steps.join(u'/');
}

void FillEditors(const EditorSet& editors, std::span<const EditorRow> rows) {
  for (const EditorRow& row : rows)
    editors.Get(row.editor).AppendRow(QString::fromStdString(row.key), QString::fromStdString(row.preset));
  for (ValueListEditor* editor : editors.InOrder()) {
    QWidget* page = editor->parentWidget();
    if (page && page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly)) FitHeightToRows(editor);
  }
}

void FitHeightToRows(ValueListEditor* editor) {
  int rowsHeight = 0;
  for (int r = 0; r < editor->rowCount(); ++r) rowsHeight += editor->rowHeight(r);
  const int chrome = editor->horizontalHeader()->sizeHint().height() + 2 * editor->frameWidth() + 2;
  editor->setMaximumHeight(chrome + rowsHeight);
}

QString PresetText(const FieldRow& row, const QLocale& locale) {
  const QString preset = QString::fromUtf8(row.preset);
  if (row.date == DateKind::None || preset.isEmpty()) return preset;
  const QDateTime iso = QDateTime::fromString(preset, Qt::ISODate);
  if (row.date == DateKind::DateTime && iso.isValid()) return DateTimeText(iso, locale);
  const QDate date = QDate::fromString(preset.left(10), Qt::ISODate);
  return date.isValid() ? DateText(date, locale) : preset;
}

void ClearEditors(const EditorSet& editors) {
  for (ValueListEditor* editor : editors.InOrder())
    for (int row = 1; row < editor->RowCount(); ++row) editor->SetValueAt(row, QStringLiteral("0"));
}

namespace {

// The CT-e emblem of the side panel, drawn rather than shipped as a picture.
QPixmap Emblem() {
  QPixmap pm(96, 96);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 70, 140), 4));
  p.setBrush(QColor(220, 235, 250));
  p.drawRoundedRect(QRectF(6, 6, 84, 84), 14, 14);
  QFont f(QStringLiteral("Sans Serif"), 20, QFont::Black);
  p.setFont(f);
  p.setPen(QColor(0, 70, 140));
  p.drawText(QRectF(6, 6, 84, 84), Qt::AlignCenter, QStringLiteral("CT-e"));
  return pm;
}

QLabel* PanelLabel(const QString& text, const QColor& color, int pointSize, bool bold) {
  auto* label = new QLabel(text);
  QFont f = label->font();
  f.setBold(bold);
  if (pointSize > 0) f.setPointSize(pointSize);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

}  // namespace

InfoTab BuildInfoTab(const InfoPanelTexts& texts, const QStringList& helpLines) {
  InfoTab tab;
  tab.page = new QWidget;
  auto* row = new QHBoxLayout(tab.page);
  row->setContentsMargins(0, 0, 0, 0);

  auto* left = new QVBoxLayout;
  tab.WebBrowser1 = new XmlView;
  tab.WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  tab.Memo3 = new QPlainTextEdit;
  tab.Memo3->setObjectName(QStringLiteral("Memo3"));
  tab.Memo3->setFixedHeight(200);
  tab.Memo3->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
  tab.Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetMemoLines(tab.Memo3, helpLines);
  tab.Memo1 = new QPlainTextEdit;
  tab.Memo1->setObjectName(QStringLiteral("Memo1"));
  tab.Memo1->setFixedHeight(93);
  tab.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  left->addWidget(tab.WebBrowser1, 1);
  left->addWidget(tab.Memo3);
  left->addWidget(tab.Memo1);
  row->addLayout(left, 1);

  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Panel2"));
  panel->setFixedWidth(248);
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pal);
  auto* col = new QVBoxLayout(panel);
  col->addWidget(PanelLabel(texts.version, Qt::black, 0, false));
  col->addWidget(PanelLabel(texts.layout, Qt::black, 0, false));
  col->addWidget(PanelLabel(texts.manual, Qt::black, 0, false));
  auto* emblem = new QLabel;
  emblem->setPixmap(Emblem());
  emblem->setAlignment(Qt::AlignHCenter);
  col->addSpacing(12);
  col->addWidget(emblem);
  col->addSpacing(12);
  col->addWidget(PanelLabel(QStringLiteral("Conhecimento"), Qt::red, 18, true));
  col->addWidget(PanelLabel(QStringLiteral("de Transporte"), Qt::red, 18, true));
  col->addWidget(PanelLabel(QStringLiteral("Eletrônico"), Qt::blue, 18, true));
  col->addStretch(1);
  QLabel* portal = PanelLabel(texts.portal, QColor(0, 128, 0), 0, true);
  portal->setCursor(Qt::PointingHandCursor);
  col->addWidget(portal);
  row->addWidget(panel);
  return tab;
}

MainPages BuildMainPages(QWidget* form, const QString& title, QSize size, const InfoPanelTexts& texts,
                         const QStringList& helpLines) {
  form->setObjectName(QStringLiteral("Form1"));
  form->setWindowTitle(title);
  form->resize(size);
  MainPages main;
  main.PageControl25 = new QTabWidget;
  main.PageControl25->setObjectName(QStringLiteral("PageControl25"));
  main.info = BuildInfoTab(texts, helpLines);
  main.PageControl25->addTab(main.info.page, QStringLiteral("Informações"));
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(main.PageControl25);
  return main;
}

void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines) { memo->setPlainText(lines.join(u'\n')); }

QStringList MemoLines(const QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QWidget* BuildButtonBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("Panel1"));
  bar->setFixedHeight(54);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addStretch(1);
  return bar;
}

namespace {
void AddToBar(QWidget* bar, QWidget* w) {
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  layout->insertWidget(layout->count() - 1, w);  // before the closing stretch
}
}  // namespace

QPushButton* AddBarButton(QWidget* bar, const char* objectName, const QString& caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(QString::fromUtf8(objectName));
  QFont f = button->font();
  f.setBold(true);
  button->setFont(f);
  button->setMinimumSize(121, 25);
  AddToBar(bar, button);
  return button;
}

QWidget* BuildDocumentTab(const char* objectName, QWidget* top, QWidget* body, QWidget* bar) {
  auto* tab = new QWidget;
  if (objectName) tab->setObjectName(QString::fromUtf8(objectName));
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  if (top) layout->addWidget(top);
  layout->addWidget(body, 1);
  layout->addWidget(bar);
  return tab;
}

QGroupBox* AddBarRadioGroup(QWidget* bar, const char* objectName, const QString& title, const QStringList& items) {
  auto* group = new QGroupBox(title);
  group->setObjectName(QString::fromUtf8(objectName));
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(6, 0, 6, 0);
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i]);
    radio->setChecked(i == 0);
    layout->addWidget(radio);
  }
  AddToBar(bar, group);
  return group;
}

QString AskXmlSaveFile(QWidget* parent, const QString& suggestedName) {
  const QString chosen = CurrentDialogs().SaveFileName(parent, QString(), QDir::home().filePath(suggestedName),
                                                       QStringLiteral("Arquivos XML (*.xml)"));
  if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
  return chosen + QStringLiteral(".xml");
}

}  // namespace cte::gui
