#include "platform/gui/xml_view.h"

#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTreeWidget>
#include <libxml/parser.h>
#include <libxml/tree.h>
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

void AddNode(QTreeWidgetItem* parent, QTreeWidget* tree, xmlNodePtr n) {
  QString label;
  switch (n->type) {
    case XML_ELEMENT_NODE: {
      QString text;
      if (TextOnly(n, &text))
        label = text.isEmpty() ? OpenTag(n) + QStringLiteral("/>")
                               : OpenTag(n) + u'>' + text + QStringLiteral("</") +
                                     QualifiedName(n) + u'>';
      else
        label = OpenTag(n) + u'>';
      break;
    }
    case XML_TEXT_NODE:
      if (IsBlankText(n)) return;
      label = Escaped(U(n->content).trimmed(), false);
      break;
    case XML_CDATA_SECTION_NODE: label = QStringLiteral("<![CDATA[%1]]>").arg(U(n->content)); break;
    case XML_COMMENT_NODE: label = QStringLiteral("<!--%1-->").arg(U(n->content)); break;
    case XML_PI_NODE: label = QStringLiteral("<?%1 %2?>").arg(U(n->name), U(n->content)); break;
    case XML_ENTITY_REF_NODE: label = u'&' + U(n->name) + u';'; break;
    default: return;
  }
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, label);
  QString ignored;
  if (n->type == XML_ELEMENT_NODE && !TextOnly(n, &ignored)) {
    for (xmlNodePtr c = n->children; c; c = c->next) AddNode(item, tree, c);
    item->setExpanded(true);
  }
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
}

bool XmlView::ShowsTree() const { return currentWidget() == tree_ && tree_->topLevelItemCount() > 0; }

void XmlView::Navigate(const QString& path) {
  file_ = path;
  tree_->clear();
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
  const cte::load::OwnedDoc doc = cte::load::LoadOrRefuse(read).doc;
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    raw_->setPlainText(DecodeRaw(QByteArray::fromStdString(read)));
    setCurrentWidget(raw_);
    return;
  }
  QString decl = QStringLiteral("<?xml version=\"%1\"").arg(U(doc->version));
  if (doc->encoding) decl += QStringLiteral(" encoding=\"%1\"").arg(U(doc->encoding));
  decl += QStringLiteral("?>");
  (new QTreeWidgetItem(tree_))->setText(0, decl);
  for (xmlNodePtr n = doc->children; n; n = n->next) AddNode(nullptr, tree_, n);
  setCurrentWidget(tree_);
}

}  // namespace cte::gui
