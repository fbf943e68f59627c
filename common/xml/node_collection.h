// Lists over the node layer: TXMLNodeCollection (the items of one repeated
// child element below a holder) and TXMLList, the list class of the
// bindings. Included by node.h; include that one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/xml/node.h"

namespace xmlb {

// The items of one repeated child element below a holder element: the
// holder's child elements whose local name is the item tag and, unless
// anyNamespace, whose namespace is the holder's. Items are counted from 0
// among themselves; Insert positions count every child node of the holder.
// A holder with many children is looked in through the document's index of
// them (common/xml/child_index.h): the count and each item then cost the
// same however many children come before.
class TXMLNodeCollection : public TXMLNode {
 public:
  TXMLNodeCollection() = default;
  TXMLNodeCollection(TXMLNode holder, std::string_view itemTag, bool anyNamespace = false);

  int Get_Count() const;
  TXMLNode ItemAt(int index) const;  // throws "List index out of bounds (%d)"
  void Clear() const;                // takes every item out of the document
  void Delete(int index) const;      // takes the item at index out; throws as ItemAt
  const std::string& ItemTag() const { return itemTag_; }

 protected:
  TXMLNode addItem_(int index) const { return AddItemAt(itemTag_, index); }

 private:
  void needHolder_() const;  // throws "No XML node" on a null holder
  xmlNodePtr itemAt_(int index) const;

  std::string itemTag_;
  bool anyNamespace_ = false;
};

// A list class: a collection hosted on its holder's node, whose items bind to
// Item. One instantiation per item class, so each unit's lists are types of
// their own (TXMLPassList is TXMLList<TXMLPass>).
template <class Item>
class TXMLList : public TXMLNodeCollection {
 public:
  using TXMLNodeCollection::TXMLNodeCollection;
  Item Add() const { return Item(addItem_(-1)); }
  Item Insert(int Index) const { return Item(addItem_(Index)); }
  Item Get_Item(int Index) const { return Item(ItemAt(Index)); }
};

}  // namespace xmlb
