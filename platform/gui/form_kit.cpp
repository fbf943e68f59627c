/*
 * Builds the Qt widgets of a program's main form. BuildPageTree makes a tree of tab pages from
 * PageEntry rows, and each page may hold a ValueListEditor that an EditorSet collects by object
 * name. Helpers fill, size, preset and clear those editors. BuildMainPages makes the outer tabs
 * with the information tab, and BuildDocumentTab wraps a body over a button bar whose BarLayout
 * wraps controls into more rows when the bar is narrow. The editors must exist before FillEditors
 * or ClearEditors look them up, and PageAt and PagePathOf map between caption paths and the pages
 * of that tree.
 */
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
#include <QScreen>
#include <QScrollArea>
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

// A linear search comparing object names. When two editors share a name, the first one added is
// returned.
ValueListEditor* EditorSet::Find(std::string_view name) const {
  const QString wanted = QString::fromUtf8(name.data(), name.size());
  for (ValueListEditor* e : editors_)
    if (e->objectName() == wanted) return e;
  return nullptr;
}

// For names the table must hold: a missing editor is an error here, not an empty result.
ValueListEditor& EditorSet::Get(std::string_view name) const {
  if (ValueListEditor* e = Find(name)) return *e;
  throw std::out_of_range("no editor named " + std::string(name));
}

namespace {

// Bookkeeping for a page already made, kept by BuildPageTree under its full caption path so that
// its child pages can find its layout.
struct Page {
  QWidget* widget = nullptr;
  QVBoxLayout* layout = nullptr;
  QTabWidget* tabs = nullptr;  // its nested pages, made when the first arrives
};

// "A/B/C" gives "A/B". A path without a slash gives an empty string, which puts the page directly
// in root.
QString ParentPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash);
}

// lastIndexOf returns -1 when there is no slash, so mid(0) returns the whole path. "Ide" gives
// "Ide", and "InfCTe/Ide" gives "Ide".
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
      // at() throws std::out_of_range when the parent's entry has not come earlier in pages, so
      // pages must list parents before their children.
      Page& parent = made.at(parentPath);
      // The nested tab widget is made on the first child, so a page without children gets no empty
      // tab bar. Its stretch of 2 against the editor's 3 splits the page's spare height 3:2.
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
      // The editor is made without a parent; adding it to the layout reparents it to page.widget.
      // FillEditors relies on this when it takes parentWidget() as the page.
      auto* editor = new ValueListEditor(nullptr, keyColumnWidth);
      editor->setObjectName(QString::fromUtf8(entry.editor));
      page.layout->addWidget(editor, 3);
      editors.Add(editor);
    }
    // The tab shows only the last caption step, which is why PageAt matches one caption per level.
    const int index = holder->addTab(page.widget, LastStep(path));
    // When several entries under the same holder set start, the last one wins, because each call
    // moves the current index.
    if (entry.start) holder->setCurrentIndex(index);
    // A repeated path replaces the earlier map entry, so later children attach to the newer page.
    made[path] = page;
  }
  return editors;
}

QWidget* PageAt(QTabWidget* root, std::string_view path) {
  QTabWidget* tabs = root;
  QWidget* page = nullptr;
  // Walks one caption per level: "InfCTe/Ide" finds tab "InfCTe" in root, then "Ide" in that
  // page's nested tab widget.
  for (const std::string& step : GroupSteps(path)) {
    if (!tabs) return nullptr;
    page = nullptr;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == QString::fromStdString(step)) page = tabs->widget(i);
    if (!page) return nullptr;
    // This is the direct child tab widget that BuildPageTree put in the page's layout. It is null
    // for a leaf page, and any further step then returns nullptr.
    tabs = page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return page;
}

QString PagePathOf(QTabWidget* root, const QWidget* w) {
  QStringList steps;
  // Climbs from w towards root. A tab page is recognised by its parent being the QStackedWidget
  // inside a QTabWidget, and its caption is prepended so the result reads outer first.
  for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
    auto* stack = qobject_cast<const QStackedWidget*>(p->parentWidget());
    auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) steps.prepend(tabs->tabText(tabs->indexOf(const_cast<QWidget*>(p))));
  }
  // Empty when w lies in no tab page below root.
  return steps.join(u'/');
}

void FillEditors(const EditorSet& editors, std::span<const EditorRow> rows) {
  // Get throws for a row whose editor is not in the set; rows before it stay appended.
  for (const EditorRow& row : rows)
    editors.Get(row.editor).AppendRow(QString::fromStdString(row.key), QString::fromStdString(row.preset));
  // Only editors whose page also holds nested tabs are capped, so they leave the spare height to
  // the tabs below. An editor alone on its page keeps filling it.
  for (ValueListEditor* editor : editors.InOrder()) {
    QWidget* page = editor->parentWidget();
    if (page && page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly)) FitHeightToRows(editor);
  }
}

void FitHeightToRows(ValueListEditor* editor) {
  int rowsHeight = 0;
  for (int r = 0; r < editor->rowCount(); ++r) rowsHeight += editor->rowHeight(r);
  // Header height, the frame on both sides and 2 pixels more. Example: 3 rows of 20, a header of
  // 22 and a frame of 1 give 22 + 2 + 2 + 60 = 86 as the maximum height.
  const int chrome = editor->horizontalHeader()->sizeHint().height() + 2 * editor->frameWidth() + 2;
  editor->setMaximumHeight(chrome + rowsHeight);
}

QString PresetText(const FieldRow& row, const QLocale& locale) {
  const QString preset = QString::fromUtf8(row.preset);
  // Non-date rows and empty presets are returned unchanged.
  if (row.date == DateKind::None || preset.isEmpty()) return preset;
  const QDateTime iso = QDateTime::fromString(preset, Qt::ISODate);
  // A DateTime row shows date and time only when its preset parses as a full ISO date and time.
  // Otherwise it falls through to the date alone.
  if (row.date == DateKind::DateTime && iso.isValid()) return DateTimeText(iso, locale);
  // left(10) keeps the "YYYY-MM-DD" part, so a preset with a time part still shows its date. A
  // preset that does not parse is shown as written.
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
  // Drawn on a 96-pixel white square. The rounded frame is inset 6 pixels (84 square), and the
  // text is centred in that same rectangle.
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

// A pointSize of 0 or less keeps the label's default size. The colour goes in through a style
// sheet using the colour's #rrggbb name.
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
  // Left column: the XML view takes all spare height (stretch 1) above the fixed-height help and
  // log memos. On the right is the fixed-width panel.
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
  // Without autoFillBackground the palette's white Window colour would not be painted, and the
  // parent's background would show.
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
  // The stretch pushes the portal label to the bottom of the panel.
  col->addStretch(1);
  QLabel* portal = PanelLabel(texts.portal, QColor(0, 128, 0), 0, true);
  // Only the cursor is set here; this function connects no action to the label.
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
  // The layout on form reparents the outer tabs to it. The caller gets the tab widget back to add
  // its document tabs after "Informações".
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

namespace {

// The bar's least height, which is also the height of a single row.
constexpr int kBarHeight = 54;
constexpr QMargins kBarMargins(8, 4, 8, 4);
constexpr int kBarSpacing = 6;

// The bar's controls left to right, at their own sizes. Where the window is
// too narrow for one row, they go on in a second row (and more), and the bar
// grows taller, so that every one stays whole and in sight.
class BarLayout : public QLayout {
 public:
  using QLayout::QLayout;
  // The layout owns its items and deletes them; takeAt returns nullptr once the list is empty,
  // which ends the loop. Deleting a layout item leaves the widget it wraps to its parent.
  ~BarLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // QList::value gives nullptr for an index out of range, as itemAt must.
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  // Grows in no direction: the bar keeps its computed size rather than taking spare room.
  Qt::Orientations expandingDirections() const override { return {}; }
  // Lets the parent layout give the bar more height once it wraps. Arrange with place unset only
  // measures.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }

  // One row, as designed.
  QSize sizeHint() const override {
    // Each visible width plus one spacing, then one spacing taken off. Three 121-pixel buttons
    // give 3 × 127 = 381, minus 6 is 375, plus 16 of margins is 391 wide and 54 high.
    int width = 0;
    for (const QLayoutItem* item : Visible()) width += item->sizeHint().width() + kBarSpacing;
    return {kBarMargins.left() + std::max(0, width - kBarSpacing) + kBarMargins.right(), kBarHeight};
  }
  // As narrow as the widest control: the rows take the rest.
  QSize minimumSize() const override {
    int width = 0;
    // The widest control plus the margins, so the window may narrow until each row holds a single
    // control.
    for (const QLayoutItem* item : Visible()) width = std::max(width, item->sizeHint().width());
    return {kBarMargins.left() + width + kBarMargins.right(), kBarHeight};
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
  }

 private:
  // isEmpty is true for a hidden widget, so hidden controls take no room and no spacing.
  QList<QLayoutItem*> Visible() const {
    QList<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
      if (!item->isEmpty()) out.append(item);
    return out;
  }

  // Places the controls in rect when place is set; returns the height they take.
  int Arrange(const QRect& rect, bool place) const {
    const QRect inner = rect.marginsRemoved(kBarMargins);
    // Rows of controls, each row as tall as its tallest.
    QList<QList<QLayoutItem*>> rows(1);
    int x = 0;
    for (QLayoutItem* item : Visible()) {
      const int w = item->sizeHint().width();
      // A new row starts when the next control would pass the inner width, but never on an empty
      // row, so a control wider than the bar still gets a row to itself. With an inner width of
      // 300 and three 121-pixel controls, x goes 0, 127, 254; then 254 + 121 > 300 starts row two.
      if (!rows.last().isEmpty() && x + w > inner.width()) {
        rows.append(QList<QLayoutItem*>());
        x = 0;
      }
      rows.last().append(item);
      // x carries the spacing after each control, so the check above counts the gap before the
      // next one.
      x += w + kBarSpacing;
    }
    QList<int> heights;
    int total = 0;
    for (const auto& row : rows) {
      int h = 0;
      for (const QLayoutItem* item : row) h = std::max(h, item->sizeHint().height());
      heights.append(h);
      total += h;
    }
    // Spacing lies only between rows, hence rows − 1.
    total += kBarSpacing * (static_cast<int>(rows.size()) - 1);
    // Never below kBarHeight. Two rows of 25 give 4 + 25 + 6 + 25 + 4 = 64.
    const int height = std::max(kBarHeight, kBarMargins.top() + total + kBarMargins.bottom());
    if (place) {
      // One row fills the designed height, as a row of the panel did.
      if (rows.size() == 1) heights[0] = std::max(heights[0], inner.height());
      int y = inner.top();
      for (int r = 0; r < rows.size(); ++r) {
        int left = inner.left();
        for (QLayoutItem* item : rows[r]) {
          const QSize hint = item->sizeHint();
          // A control is no taller than its maximum height and is centred in its row. With a row
          // of 46 and a maximum of 30, it sits (46 − 30) / 2 = 8 pixels down.
          const int h = std::min(heights[r], item->maximumSize().height());
          // Widths are always the size hints; controls are never stretched sideways.
          item->setGeometry(QRect(left, y + (heights[r] - h) / 2, hint.width(), h));
          left += hint.width() + kBarSpacing;
        }
        y += heights[r] + kBarSpacing;
      }
    }
    return height;
  }

  QList<QLayoutItem*> items_;
};

// bar must come from BuildButtonBar, whose BarLayout receives the widget.
void AddToBar(QWidget* bar, QWidget* w) { bar->layout()->addWidget(w); }

}  // namespace

QWidget* BuildButtonBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("Panel1"));
  // Constructed with bar as its parent, the layout installs itself as bar's layout and is owned by
  // it.
  new BarLayout(bar);
  return bar;
}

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
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  if (top) contentLayout->addWidget(top);
  contentLayout->addWidget(body, 1);
  // The content lies in a resizable scroll area, so it follows the viewport while there is room
  // and scrolls when there is not. The bar is outside the scroll area.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("ScrollBox"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // A frame for the controls, not a stop of the keyboard's own.
  scroll->setFocusPolicy(Qt::NoFocus);

  auto* tab = new QWidget;
  if (objectName) tab->setObjectName(QString::fromUtf8(objectName));
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll, 1);
  layout->addWidget(bar);
  return tab;
}

void ShowMainForm(QWidget* form) {
  // screen() can be null; then the form is only maximised.
  if (QScreen* screen = form->screen()) {
    // The frame is known only once a window manager has framed the window:
    // a common one is assumed.
    const QMargins frame(8, 31, 8, 8);
    // With an available area of 1920 × 1040 at (0,0), area is 1904 × 1001 at (8,31).
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    // expandedTo keeps the form at least its minimum size hint, even on a small screen.
    form->resize(area.size().expandedTo(form->minimumSizeHint()));
    // (8,31) − (8,31) = (0,0): the assumed frame's outer corner lands on the corner of the
    // available area.
    form->move(area.topLeft() - QPoint(frame.left(), frame.top()));  // the frame's corner
  }
  // Called after resize and move, so where maximising is not honoured, the geometry set above
  // stays.
  form->showMaximized();
}

QGroupBox* AddBarRadioGroup(QWidget* bar, const char* objectName, const QString& title, const QStringList& items) {
  auto* group = new QGroupBox(title);
  group->setObjectName(QString::fromUtf8(objectName));
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(6, 0, 6, 0);
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i]);
    // Radio buttons sharing a parent are auto-exclusive, so checking item 0 leaves only it
    // selected.
    radio->setChecked(i == 0);
    layout->addWidget(radio);
  }
  AddToBar(bar, group);
  return group;
}

QString AskXmlSaveFile(QWidget* parent, const QString& suggestedName) {
  const QString chosen = CurrentDialogs().SaveFileName(parent, QString(), QDir::home().filePath(suggestedName),
                                                       QStringLiteral("Arquivos XML (*.xml)"));
  // An empty result (cancel) and any name with an extension are returned as chosen. "nota" becomes
  // "nota.xml", while "nota.txt" stays as it is.
  if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
  return chosen + QStringLiteral(".xml");
}

}  // namespace cte::gui
