#include "platform/gui/xml_view.h"

#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTimer>
#include <QTreeWidget>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <algorithm>
#include <memory>
#include <string>

#include "common/files/regular_file.h"
#include "common/load/document_load.h"

namespace cte::gui {

namespace {

QString U(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

QString QualifiedName(xmlNodePtr n) {
  if (n->ns && n->ns->prefix) return U(n->ns->prefix) + u':' + U(n->name);
  return U(n->name);
}

QString Escaped(const QString& s, bool attribute) {
  QString r = s.toHtmlEscaped();  // & < > " as entities
  if (!attribute) r.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  return r;
}

QString OpenTag(xmlNodePtr n) {
  QString t = u'<' + QualifiedName(n);
  for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
    t += ns->prefix ? QStringLiteral(" xmlns:%1=\"%2\"").arg(U(ns->prefix), Escaped(U(ns->href), true))
                    : QStringLiteral(" xmlns=\"%1\"").arg(Escaped(U(ns->href), true));
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    QString name = (a->ns && a->ns->prefix) ? U(a->ns->prefix) + u':' + U(a->name) : U(a->name);
    t += QStringLiteral(" %1=\"%2\"").arg(name, Escaped(U(v), true));
    xmlFree(v);
  }
  return t;
}

bool IsBlankText(xmlNodePtr n) { return n->type == XML_TEXT_NODE && xmlIsBlankNode(n); }

// The element's content, as shown, when it holds only text (or nothing).
bool TextOnly(xmlNodePtr n, QString* text) {
  QString t;
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE) t += Escaped(U(c->content), false);
    else if (c->type == XML_CDATA_SECTION_NODE) t += QStringLiteral("<![CDATA[%1]]>").arg(U(c->content));
    else if (c->type == XML_ENTITY_REF_NODE) t += u'&' + U(c->name) + u';';
    else return false;
  }
  *text = t;
  return true;
}

// The line that shows a shown node.
QString Label(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE: {
      QString text;
      if (!TextOnly(n, &text)) return OpenTag(n) + u'>';
      if (text.isEmpty()) return OpenTag(n) + QStringLiteral("/>");
      return OpenTag(n) + u'>' + text + QStringLiteral("</") + QualifiedName(n) + u'>';
    }
    case XML_TEXT_NODE: return Escaped(U(n->content).trimmed(), false);
    case XML_CDATA_SECTION_NODE: return QStringLiteral("<![CDATA[%1]]>").arg(U(n->content));
    case XML_COMMENT_NODE: return QStringLiteral("<!--%1-->").arg(U(n->content));
    case XML_PI_NODE: return QStringLiteral("<?%1 %2?>").arg(U(n->name), U(n->content));
    case XML_ENTITY_REF_NODE: return u'&' + U(n->name) + u';';
    default: return {};
  }
}

// Whether the view shows the node: not a blank text, nor a declaration of
// the document type.
bool Shown(xmlNodePtr n) {
  switch (n->type) {
    case XML_TEXT_NODE: return !IsBlankText(n);
    case XML_ELEMENT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE: case XML_PI_NODE:
    case XML_ENTITY_REF_NODE: return true;
    default: return false;
  }
}

// An element shown on one line holds only text; any other has items under it.
bool HasItems(xmlNodePtr n) {
  if (n->type != XML_ELEMENT_NODE) return false;
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE && c->type != XML_ENTITY_REF_NODE) return true;
  return false;
}

// What an item stands for: the node, whether the items under it are made,
// and for the item that offers the next children, how many are left.
enum ItemRole { kNode = Qt::UserRole, kKind, kLeft };
enum ItemKind { kLine, kUnfilled, kFilled, kMore };

xmlNodePtr NodeOf(const QTreeWidgetItem* item) {
  return reinterpret_cast<xmlNodePtr>(item->data(0, kNode).value<quintptr>());
}
int KindOf(const QTreeWidgetItem* item) { return item->data(0, kKind).toInt(); }

qsizetype ShownCount(xmlNodePtr first) {
  qsizetype count = 0;
  for (xmlNodePtr n = first; n; n = n->next) count += Shown(n);
  return count;
}

// Adds items under parent for the shown nodes from `from` on, `left` of
// them, at most kChildrenAtATime, and then an item that offers the rest.
// Returns how many items it made.
int AddChildren(QTreeWidgetItem* parent, xmlNodePtr from, qsizetype left) {
  int made = 0;
  xmlNodePtr n = from;
  for (; n && made < XmlView::kChildrenAtATime; n = n->next) {
    if (!Shown(n)) continue;
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, Label(n));
    ++made;
    if (!HasItems(n)) continue;
    item->setData(0, kNode, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
    item->setData(0, kKind, kUnfilled);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  left -= made;
  if (left <= 0) return made;
  const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
  auto* more = new QTreeWidgetItem(parent);
  more->setText(0, QStringLiteral("(mais %1 nós: abra este item para ver os próximos %2)")
                       .arg(brazil.toString(left), brazil.toString(std::min<qsizetype>(left, XmlView::kChildrenAtATime))));
  more->setData(0, kNode, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
  more->setData(0, kKind, kMore);
  more->setData(0, kLeft, QVariant::fromValue(static_cast<qlonglong>(left)));
  more->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return made + 1;
}

QString DecodeRaw(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  return QString::fromLatin1(bytes);
}

}  // namespace

XmlView::XmlView(QWidget* parent) : QStackedWidget(parent), tree_(new QTreeWidget), raw_(new QPlainTextEdit) {
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  raw_->setReadOnly(true);
  raw_->setLineWrapMode(QPlainTextEdit::NoWrap);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  tree_->setFont(mono);
  raw_->setFont(mono);
  addWidget(tree_);
  addWidget(raw_);
  setCurrentWidget(raw_);
  // The item that offers more children is replaced once the view is done
  // with the click or key that opened it.
  const auto offered = [this](QTreeWidgetItem* item) {
    if (KindOf(item) != kMore) return;
    item->setData(0, kKind, kLine);  // once, though both signals come
    QTimer::singleShot(0, this, [this, item, shown = shown_] {
      if (shown == shown_) ShowMore(item);
    });
  };
  connect(tree_, &QTreeWidget::itemExpanded, this, [this, offered](QTreeWidgetItem* item) {
    if (KindOf(item) == kUnfilled) Fill(item);
    else offered(item);
  });
  connect(tree_, &QTreeWidget::itemActivated, this, offered);
}

void XmlView::Fill(QTreeWidgetItem* item) {
  if (KindOf(item) != kUnfilled) return;
  item->setData(0, kKind, kFilled);
  const xmlNodePtr n = NodeOf(item);
  AddChildren(item, n->children, ShownCount(n->children));
}

void XmlView::ShowMore(QTreeWidgetItem* more) {
  QTreeWidgetItem* parent = more->parent() ? more->parent() : tree_->invisibleRootItem();
  const xmlNodePtr from = NodeOf(more);
  const qsizetype left = more->data(0, kLeft).toLongLong();
  delete parent->takeChild(parent->indexOfChild(more));
  AddChildren(parent, from, left);
}

void XmlView::OpenInOrder(QTreeWidgetItem* item, int& budget) {
  for (int i = 0; i < item->childCount() && budget > 0; ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (KindOf(child) != kUnfilled) continue;
    Fill(child);
    budget -= child->childCount();
    child->setExpanded(true);
    OpenInOrder(child, budget);
  }
}

bool XmlView::ShowsTree() const { return currentWidget() == tree_ && tree_->topLevelItemCount() > 0; }

void XmlView::Navigate(const QString& path) {
  file_ = path;
  ++shown_;
  tree_->clear();
  doc_.reset();
  raw_->clear();
  // Read as every file the toolkit is given: only a regular file, up to the
  // document bound, so a FIFO or an endless file cannot hold the form.
  const std::string name = QFile::encodeName(path).toStdString();
  std::string read;
  if (const int err = cte::ReadRegularFile(name, read)) {
    raw_->setPlainText(QString::fromStdString(cte::ReadFailureText(name, err)));
    setCurrentWidget(raw_);
    return;
  }
  // The one load of a document read from outside: a file it refuses, as one
  // that is not well-formed, shows as raw text.
  doc_ = cte::load::LoadOrRefuse(read).doc;
  if (!doc_ || !xmlDocGetRootElement(doc_.get())) {
    doc_.reset();
    raw_->setPlainText(DecodeRaw(QByteArray::fromStdString(read)));
    setCurrentWidget(raw_);
    return;
  }
  QString decl = QStringLiteral("<?xml version=\"%1\"").arg(U(doc_->version));
  if (doc_->encoding) decl += QStringLiteral(" encoding=\"%1\"").arg(U(doc_->encoding));
  decl += QStringLiteral("?>");
  QTreeWidgetItem* top = tree_->invisibleRootItem();
  (new QTreeWidgetItem(top))->setText(0, decl);
  int budget = kItemsOpenedAtFirst - AddChildren(top, doc_->children, ShownCount(doc_->children));
  OpenInOrder(top, budget);
  setCurrentWidget(tree_);
}

}  // namespace cte::gui
