/*
 * Implements the handle operations over a libxml2 tree. Reading a child, attribute or element text
 * creates it when absent, so getters can change the document. Each TXMLNode pairs the shared
 * DocumentData with one xmlNode. Element look-ups go through that data's child index, and each
 * element added here is reported to it: as an append when it goes at the end, as a change
 * otherwise. Handing out the raw tree through DOMNode or DOMDocument drops the indexes.
 * TXMLDocument loads, creates, binds and saves the tree held in that same DocumentData.
 */
#include "common/xml/node.h"

#include "common/load/document_load.h"
#include "common/xml/document_data.h"
#include "common/xml/document_io.h"
#include "common/xml/dom_match.h"
#include "common/xml/refusals.h"

namespace xmlb {

using detail::FindAttribute;
using detail::NameIs;
using detail::SameNamespace;
using detail::Text;

namespace {

// Views the string's bytes as libxml2 characters. The pointer lives only as long as s, which is
// why callers copy a string_view into a local std::string and keep it through the call; a view
// need not be NUL-terminated.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

[[noreturn]] void ThrowNotSingleText() { throw EXMLDocError(detail::NodeText(detail::NodeError::kNotSingleText)); }

// The not-found text, with its {no} key filled by the name asked for.
std::string NotFound(std::string_view name) {
  return detail::NodeText(detail::NodeError::kNodeNotFound, {cte::Words("no", std::string(name))});
}

// The element child of that name in the parent's namespace, appended (with
// the parent's namespace and so its prefix) when absent. On the document
// node a child is created only while there is no document element.
xmlNodePtr ChildOrCreate(DocumentData& d, xmlNodePtr parent, std::string_view name) {
  // Text, comment and attribute nodes have no element children, so asking one for a child reads as
  // the name not found.
  if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE) throw EXMLDocError(NotFound(name));
  // The first indexed match is reused; only when there is none is an element made.
  if (xmlNodePtr found = d.children.First(parent, name)) return found;
  // A document holds a single root. With one already present under another name, nothing is
  // created and the name is reported not found.
  if (parent->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(d.doc) != nullptr) throw EXMLDocError(NotFound(name));
  std::string tag(name);
  // Under an element the child takes the parent's ns, and so its prefix, with no new declaration.
  // The document node has no namespace to pass on.
  xmlNodePtr child = xmlNewDocNode(d.doc, parent->type == XML_ELEMENT_NODE ? parent->ns : nullptr, X(tag), nullptr);
  if (child == nullptr) throw std::bad_alloc();
  xmlAddChild(parent, child);
  // Tells the parent's child index that the element was added at the end, so the next look-up of
  // this name finds it.
  d.children.Appended(parent, child);
  return child;
}

// The one text or CDATA child of an element, an empty text node being
// appended to an element without children; anything else throws.
xmlNodePtr SingleTextChild(DocumentData& d, xmlNodePtr element) {
  xmlNodePtr c = element->children;
  // A read on an element without children adds this empty text node, so NodeText and leaf_ change
  // the tree.
  if (c == nullptr) {
    c = xmlNewDocText(d.doc, reinterpret_cast<const xmlChar*>(""));
    if (c == nullptr) throw std::bad_alloc();
    xmlAddChild(element, c);
    return c;
  }
  // Example: <a>x<b/></a> has a second child and <a><b/></a> an element child; both throw, as does
  // a lone comment.
  if (c->next != nullptr || (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE)) ThrowNotSingleText();
  return c;
}

std::string AttributeText(xmlAttrPtr a) {
  xmlNodePtr c = a->children;
  if (c == nullptr) return {};
  // The common case, one plain text child, is read without allocating.
  if (c->next == nullptr && c->type == XML_TEXT_NODE) return Text(c->content);
  // Otherwise libxml2 joins the children into one string, replacing entity references with their
  // content. The buffer it returns must be released with xmlFree.
  xmlChar* joined = xmlNodeListGetString(a->doc, c, 1);
  std::string out = Text(joined);
  xmlFree(joined);
  return out;
}

// Stores the bytes as they are in a text or CDATA node. (On a text node this
// call parses nothing; it is never used on an element, where it would.)
void SetTextContent(xmlNodePtr textNode, std::string_view text) {
  // The length is passed explicitly, so the bytes need no terminator.
  xmlNodeSetContentLen(textNode, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

// ---- TXMLNode ---------------------------------------------------------------

static void Need(const TXMLNode& n) {
  // Each operation that reads or changes the tree through the handle starts here. The name
  // accessors below return empty for a null handle instead.
  if (n.IsNull()) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoNode));
}

TXMLNode TXMLNode::ChildByName(std::string_view name) const {
  Need(*this);
  return TXMLNode(doc_, ChildOrCreate(*doc_, node_, name));
}

TXMLNode TXMLNode::AttributeByName(std::string_view name) const {
  Need(*this);
  // Only elements carry attributes; asking any other node reports the name not found.
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError(NotFound(name));
  // FindAttribute matches the name in any namespace. A new attribute is made plain, with no
  // namespace, and holds "" so that it stays present.
  xmlAttrPtr a = FindAttribute(node_, name);
  if (a == nullptr) {
    std::string plain(name);
    a = xmlSetNsProp(node_, nullptr, X(plain), reinterpret_cast<const xmlChar*>(""));
    if (a == nullptr) throw std::bad_alloc();
  }
  // libxml2 lays out xmlAttr like xmlNode in its leading members (type, name, children, parent).
  // The handle keeps it as a node and later switches back on its type.
  return TXMLNode(doc_, reinterpret_cast<xmlNodePtr>(a));
}

std::string TXMLNode::NodeText() const {
  Need(*this);
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      // An element's text comes from its single text or CDATA child, which is created empty when
      // there is none.
      return Text(SingleTextChild(*doc_, node_)->content);
    case XML_DOCUMENT_NODE:
      // The document node has no text of its own. ThrowNotSingleText never returns, so control
      // never falls through.
      ThrowNotSingleText();
    case XML_ATTRIBUTE_NODE:
      return AttributeText(reinterpret_cast<xmlAttrPtr>(node_));
    default:
      // Text, CDATA, comment and other such nodes hold their text in content.
      return Text(node_->content);
  }
}

void TXMLNode::SetNodeText(std::string_view text) const {
  Need(*this);
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      // Going through the one text child means the element never gains a second one, and the bytes
      // are stored unparsed.
      SetTextContent(SingleTextChild(*doc_, node_), text);
      break;
    case XML_DOCUMENT_NODE:
      ThrowNotSingleText();
    case XML_ATTRIBUTE_NODE: {
      xmlAttrPtr a = reinterpret_cast<xmlAttrPtr>(node_);
      std::string value(text);
      // The attribute is found again on its element by its own namespace and name, and its value
      // is replaced. The value string outlives the call.
      xmlSetNsProp(a->parent, a->ns, a->name, X(value));
      break;
    }
    default:
      // Text and CDATA nodes take the bytes directly.
      SetTextContent(node_, text);
  }
}

void TXMLNode::SetAttributeValue(std::string_view name, std::string_view text) const {
  Need(*this);
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError(NotFound(name));
  std::string plain(name), value(text);
  // A null namespace makes this a plain attribute. An existing one of that name without namespace
  // is replaced, and "" keeps it present.
  if (xmlSetNsProp(node_, nullptr, X(plain), X(value)) == nullptr) throw std::bad_alloc();
}

TXMLNode TXMLNode::AddItemAt(std::string_view itemTag, int index) const {
  Need(*this);
  if (itemTag.empty()) throw EXMLDocError(detail::NodeText(detail::NodeError::kItemTagMissing));
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError(NotFound(itemTag));
  // Walked only as far as the position: appending walks nothing.
  xmlNodePtr before = nullptr;
  // -1 appends and 0 inserts before the first child. Anything below -1 is out of range before any
  // walk.
  bool inRange = index >= -1;
  if (index > 0) {
    int at = 0;
    // Every child node counts, text and comments included. Example with children A, B, C: index 2
    // stops at 2 with before on C, so the item goes before C. Index 3 ends with before null at 3,
    // which is an append. Index 4 also ends at 3, so inRange fails and the call throws.
    for (before = node_->children; before != nullptr && at < index; before = before->next) ++at;
    inRange = at == index;
  } else if (index == 0) {
    before = node_->children;
  }
  if (!inRange)
    throw EXMLDocError(detail::IndexOutOfBoundsText(index));
  std::string tag(itemTag);
  // The item takes the holder's namespace, and so its prefix.
  xmlNodePtr item = xmlNewDocNode(doc_->doc, node_->ns, X(tag), nullptr);
  if (item == nullptr) throw std::bad_alloc();
  if (before != nullptr) {
    xmlAddPrevSibling(before, item);
    // An item placed before others is reported as a change of the holder's children. Only an
    // addition at the end is reported as an append.
    doc_->children.Changed(node_);
  } else {
    xmlAddChild(node_, item);
    doc_->children.Appended(node_, item);
  }
  return TXMLNode(doc_, item);
}

std::string TXMLNode::leaf_(std::string_view elem) const {
  Need(*this);
  // Follows the same path as ChildByName followed by NodeText, so a read can create both the child
  // and its empty text node.
  return Text(SingleTextChild(*doc_, ChildOrCreate(*doc_, node_, elem))->content);
}

void TXMLNode::setLeaf_(std::string_view elem, std::string_view v) const {
  Need(*this);
  // Creates the child when absent, then stores v unparsed in its one text child.
  SetTextContent(SingleTextChild(*doc_, ChildOrCreate(*doc_, node_, elem)), v);
}

std::string TXMLNode::attr_(std::string_view name) const {
  Need(*this);
  // A found attribute is read directly; an absent one, or a non-element node, falls through to the
  // line below.
  if (node_->type == XML_ELEMENT_NODE)
    if (xmlAttrPtr a = FindAttribute(node_, name)) return AttributeText(a);
  AttributeByName(name);  // creates it empty, or throws on a node without attributes
  return {};
}

TXMLDocument TXMLNode::OwnerDocument() const { return TXMLDocument(doc_); }

TXMLNode TXMLNode::ParentNode() const {
  // The root element's parent is the document node, so its handle has type XML_DOCUMENT_NODE. Only
  // the document node itself yields a null parent.
  if (IsNull() || node_->parent == nullptr) return {};
  return TXMLNode(doc_, node_->parent);
}

std::string TXMLNode::LocalName() const {
  // Only elements and attributes have a name here; other nodes give an empty string.
  if (IsNull() || (node_->type != XML_ELEMENT_NODE && node_->type != XML_ATTRIBUTE_NODE)) return {};
  return Text(node_->name);
}

std::string TXMLNode::NodeName() const {
  if (IsNull()) return {};
  switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      // Example: an element Signature whose namespace has prefix ds gives "ds:Signature". With no
      // prefix, the local name stands alone.
      return Prefix().empty() ? Text(node_->name) : Prefix() + ":" + Text(node_->name);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    default: return Text(node_->name);
  }
}

std::string TXMLNode::Prefix() const {
  if (IsNull() || (node_->type != XML_ELEMENT_NODE && node_->type != XML_ATTRIBUTE_NODE) || node_->ns == nullptr)
    return {};
  return Text(node_->ns->prefix);
}

std::string TXMLNode::NamespaceURI() const {
  if (IsNull() || (node_->type != XML_ELEMENT_NODE && node_->type != XML_ATTRIBUTE_NODE) || node_->ns == nullptr)
    return {};
  return Text(node_->ns->href);
}

std::string TXMLNode::XML() const {
  Need(*this);
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) throw std::bad_alloc();
  // Level 0 and format 0 write the node with no indentation or added line breaks. The buffer is
  // copied by length and freed before returning.
  xmlNodeDump(buffer, doc_->doc, node_, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return out;
}

xmlNodePtr TXMLNode::DOMNode() const {
  // Marks the tree as handed out, so the document's child indexes are dropped. A handle without a
  // document just returns the pointer.
  if (doc_) doc_->TreeHandedOut();
  return node_;
}

// ---- TXMLDocument -----------------------------------------------------------

static DocumentData& Need(const std::shared_ptr<DocumentData>& d) {
  // A default TXMLDocument has no data; each operation below that needs the tree throws here.
  if (!d) throw EXMLDocError(detail::NodeText(detail::NodeError::kNoDocument));
  return *d;
}

// A loaded tree handed to the document that owns it from then on.
static std::shared_ptr<DocumentData> Owning(cte::load::OwnedDoc doc, const std::string& fileName) {
  // The data takes the raw tree before doc lets go of it. If make_shared throws, doc still frees
  // the tree; after release, the tree has a single owner.
  auto data = std::make_shared<DocumentData>(doc.get(), fileName);
  doc.release();
  return data;
}

// The document the bytes load to; a refusal is thrown in the load-error
// format, in the words of a reader (the signing loads on its own).
static std::shared_ptr<DocumentData> LoadedTree(std::string_view bytes, const std::string& fileName) {
  cte::load::Loaded loaded = cte::load::LoadOrRefuse(bytes);
  // The refusal is worded for a reader, in the load-error format.
  if (loaded.refusal) throw EXMLDocError(cte::load::LoadErrorText(*loaded.refusal, cte::load::Purpose::kReading));
  return Owning(std::move(loaded.doc), fileName);
}

TXMLDocument TXMLDocument::LoadDocumentFile(const std::string& fileName) {
  const cte::load::DocumentFile file = cte::load::ReadDocumentFile(fileName);
  // A file that cannot be read is refused as a whole: no line to point at.
  if (file.error != 0) throw EXMLDocError(file.refusal);
  // The file's name is kept for FileName; a document loaded from memory keeps "".
  return TXMLDocument(LoadedTree(file.bytes, fileName));
}

TXMLDocument TXMLDocument::LoadDocumentXML(std::string_view xml) { return TXMLDocument(LoadedTree(xml, std::string())); }

TXMLDocument TXMLDocument::NewDocument(const std::string& version) {
  // An empty version passes null, leaving the choice to libxml2.
  xmlDocPtr doc = xmlNewDoc(version.empty() ? nullptr : X(version));
  if (doc == nullptr) throw std::bad_alloc();
  return TXMLDocument(std::make_shared<DocumentData>(doc, std::string()));
}

TXMLNode TXMLDocument::BindDocumentElement(std::string_view tag, std::string_view ns) const {
  DocumentData& d = Need(d_);
  // An existing root is never replaced: it is either accepted or refused.
  xmlNodePtr root = xmlDocGetRootElement(d.doc);
  if (root == nullptr) {
    std::string name(tag), uri(ns);
    root = xmlNewDocNode(d.doc, nullptr, X(name), nullptr);
    if (root == nullptr) throw std::bad_alloc();
    // No declaration is in scope for a new root: it declares its namespace
    // on itself, as default namespace.
    if (!uri.empty()) xmlSetNs(root, xmlNewNs(root, X(uri), nullptr));
    // Attaches the new element as the document's root.
    xmlDocSetRootElement(d.doc, root);
    // The document node's children changed, so its index is told; ChildOrCreate on the document
    // node then finds this root.
    d.children.Changed(reinterpret_cast<xmlNodePtr>(d.doc));
    return TXMLNode(d_, root);
  }
  // An empty ns accepts any root, with or without a namespace. Otherwise the root must have a
  // namespace that SameNamespace accepts.
  bool nsMatches = ns.empty() || (root->ns != nullptr && SameNamespace(ns, root->ns->href));
  // A wrong name and a wrong namespace both give the same kNotSupported text.
  if (!NameIs(root, tag) || !nsMatches) throw EXMLDocError(detail::NodeText(detail::NodeError::kNotSupported));
  return TXMLNode(d_, root);
}

TXMLNode TXMLDocument::DocumentElement() const {
  if (!d_) return {};
  xmlNodePtr root = xmlDocGetRootElement(d_->doc);
  // A null handle is returned both for a document without a root and for a null document.
  return root != nullptr ? TXMLNode(d_, root) : TXMLNode();
}

std::string TXMLDocument::SaveToFile(const std::string& fileName) const {
  // Serialises with the same function as SaveToXML, so the file holds exactly those bytes. The
  // returned note comes from WriteFileBytes.
  return detail::WriteFileBytes(fileName, detail::SerializeDocument(Need(d_).doc));
}

std::string TXMLDocument::SaveToXML() const { return detail::SerializeDocument(Need(d_).doc); }

std::string TXMLDocument::FileName() const { return d_ ? d_->fileName : std::string(); }

void TXMLDocument::SetEncoding(const std::string& encoding) const {
  xmlDocPtr d = DOMDocument();
  // libxml2 owns the encoding string, so the old one is released with xmlFree and the new one
  // stored as an xmlStrdup copy.
  if (d->encoding) xmlFree(const_cast<xmlChar*>(d->encoding));
  d->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(encoding.c_str()));
}

xmlDocPtr TXMLDocument::DOMDocument() const {
  if (!d_) return nullptr;
  // As with DOMNode, handing out the tree drops the child indexes.
  d_->TreeHandedOut();
  return d_->doc;
}

}  // namespace xmlb
