// The XML node layer every binding stands on: small copyable handles over a
// libxml2 tree. A TXMLDocument owns the tree; a TXMLNode is (document, node)
// and keeps nothing else, so two handles on one node always agree. Texts are
// UTF-8 in and out.
//
// Documents behave as with the options "create absent nodes, no indenting,
// automatic prefix, declare a namespace that is not in scope": reading an
// absent child or attribute creates it, new elements take their parent's
// namespace and prefix, and a new root declares its namespace as default.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace xmlb {

// The namespace of the published CT-e schemas; every unit binds its root in it.
inline constexpr const char* kCteNamespace = "http://www.portalfiscal.inf.br/cte";

// Every failure of the node layer and the bindings ("Interface not supported",
// "List index out of bounds (3)", "Element does not contain a single text
// node", parser errors).
class EXMLDocError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DocumentData;
class TXMLNode;

// A parsed or new document. Copies share the one tree.
class TXMLDocument {
 public:
  TXMLDocument() = default;

  // Loads the file through the one guarded load of a document read from
  // outside (common/load/document_load.h: no network, no DTD, no entity
  // expansion, the scan and its bounds before the parse); throws the
  // load's error (common/load/refusals.h): a refusal of the whole document
  // (missing, unreadable, past a bound) in its words alone, one at a line in
  // the format "%s%s%s: %d%s%s" (reason, "Line", its number, the line's
  // start).
  static TXMLDocument LoadDocumentFile(const std::string& fileName);
  // Parses a text held in memory, with the same rules and errors.
  static TXMLDocument LoadDocumentXML(std::string_view xml);
  // An empty document whose declaration carries the version.
  static TXMLDocument NewDocument(const std::string& version);

  // The document element bound by tag and namespace: creates it (declaring
  // the namespace as default) when the document has none; throws
  // "Interface not supported" when the element has another name or namespace.
  TXMLNode BindDocumentElement(std::string_view tag, std::string_view ns) const;

  TXMLNode DocumentElement() const;  // null handle when there is none

  // Throws on a write failure; returns what the clerk is to be told though
  // the file was written ("" for nothing): where its earlier text was kept.
  std::string SaveToFile(const std::string& fileName) const;
  std::string SaveToXML() const;                        // the bytes SaveToFile writes
  std::string FileName() const;                         // "" for a new document
  // Names the encoding in the XML declaration; later saves write the text in it.
  void SetEncoding(const std::string& encoding) const;
  xmlDocPtr DOMDocument() const;  // the libxml2 tree; see TXMLNode::DOMNode
  bool IsNull() const { return !d_; }

 private:
  friend class TXMLNode;
  explicit TXMLDocument(std::shared_ptr<DocumentData> d) : d_(std::move(d)) {}
  std::shared_ptr<DocumentData> d_;
};

// A handle on one element, attribute or other node. A default handle is null.
class TXMLNode {
 public:
  TXMLNode() = default;
  TXMLNode(std::shared_ptr<DocumentData> doc, xmlNodePtr node) : doc_(std::move(doc)), node_(node) {}

  bool IsNull() const { return node_ == nullptr; }

  // The first child element of that name (qualified or local, case-exact) in
  // this node's namespace (URIs compared without case; a node without
  // namespace matches any); appended, with this node's prefix, when absent.
  TXMLNode ChildByName(std::string_view name) const;
  // The first attribute of that name in any namespace; an empty one is added
  // when absent.
  TXMLNode AttributeByName(std::string_view name) const;
  // The text of an element with no child (an empty text node is added) or
  // exactly one text/CDATA child, or of an attribute; else throws
  // "Element does not contain a single text node".
  std::string NodeText() const;
  // Replaces the text, with the same check; never trims or converts.
  void SetNodeText(std::string_view text) const;
  // Creates or replaces the attribute of that plain name; "" stays present.
  void SetAttributeValue(std::string_view name, std::string_view text) const;
  // A new element named itemTag in this node's namespace (and prefix),
  // inserted before child position index (all child nodes count), or
  // appended for -1 or the child count; other values throw
  // "List index out of bounds (%d)".
  TXMLNode AddItemAt(std::string_view itemTag, int index) const;

  TXMLDocument OwnerDocument() const;
  TXMLNode ParentNode() const;
  std::string LocalName() const;
  std::string NodeName() const;  // qualified name
  std::string Prefix() const;
  std::string NamespaceURI() const;
  std::string XML() const;  // this node serialised, without indentation
  // The libxml2 node, for code that must work on the tree itself (signing).
  // The document's indexes of children are dropped on each call, so a change
  // made through the pointer before the next look-up is seen by it.
  xmlNodePtr DOMNode() const;
  // The same node only to compare or read, never to change: it drops no
  // index, so a walk that asks it at every step stays linear.
  const xmlNode* NodeIdentity() const { return node_; }

 protected:
  // Used by the binding macros (common/xml/binding_begin.h): the same as
  // ChildByName(elem).NodeText() and so on, without making handles.
  std::string leaf_(std::string_view elem) const;
  void setLeaf_(std::string_view elem, std::string_view v) const;
  std::string attr_(std::string_view name) const;
  void setAttr_(std::string_view name, std::string_view v) const { SetAttributeValue(name, v); }
  template <class C>
  C child_(std::string_view elem) const { return C(ChildByName(elem)); }

  std::shared_ptr<DocumentData> doc_;
  xmlNodePtr node_ = nullptr;
};

// Root functions of a unit: load a file or make a new document, bind its
// element tag in namespace ns, and hand back the root class.
template <class Root>
Root LoadRoot(const std::string& fileName, std::string_view tag, std::string_view ns = kCteNamespace) {
  return Root(TXMLDocument::LoadDocumentFile(fileName).BindDocumentElement(tag, ns));
}
template <class Root>
Root NewRoot(std::string_view tag, std::string_view ns = kCteNamespace) {
  return Root(TXMLDocument::NewDocument("1.0").BindDocumentElement(tag, ns));
}

}  // namespace xmlb

// Lists and collections build on the handles above.
#include "common/xml/node_collection.h"
