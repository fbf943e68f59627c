/*
 * Resolves field-table group paths against an XML node tree. GroupAt walks the steps from a root,
 * going down to a named child or to item 0 of a repeated element. ListAt and AppendItem reach the
 * list named by a path's last step, and WriteField sets one row's value on a group reached this
 * way.
 */
#include "platform/gui/group_path.h"

#include <string>
#include <vector>

namespace cte::gui {

namespace {

// Plain steps go through ChildByName. Item steps build a collection of the bare element name and
// take its item 0.
xmlb::TXMLNode Step(const xmlb::TXMLNode& holder, const std::string& step) {
  if (!StepIsItem(step)) return holder.ChildByName(StepElement(step));
  return xmlb::TXMLNodeCollection(holder, StepElement(step)).ItemAt(0);
}

}  // namespace

xmlb::TXMLNode GroupAt(const xmlb::TXMLNode& root, std::string_view path) {
  xmlb::TXMLNode node = root;
  for (const std::string& step : GroupSteps(path)) node = Step(node, step);
  return node;
}

xmlb::TXMLNodeCollection ListAt(const xmlb::TXMLNode& root, std::string_view itemPath) {
  const size_t slash = itemPath.rfind('/');
  // "ide/x[0]" gives the holder "ide" and the last step "x[0]". A path without a slash takes root
  // itself as the holder.
  const std::string_view holderPath = slash == std::string_view::npos ? std::string_view() : itemPath.substr(0, slash);
  const std::string_view last = slash == std::string_view::npos ? itemPath : itemPath.substr(slash + 1);
  return xmlb::TXMLNodeCollection(GroupAt(root, holderPath), StepElement(last));
}

xmlb::TXMLNode AppendItem(const xmlb::TXMLNode& root, std::string_view itemPath) {
  const xmlb::TXMLNodeCollection list = ListAt(root, itemPath);
  return list.AddItemAt(list.ItemTag(), -1);
}

void WriteField(const xmlb::TXMLNode& group, const FieldRow& row, std::string_view value) {
  // The row's attribute flag alone chooses between an attribute of group and a child element's
  // text.
  if (row.attribute)
    group.SetAttributeValue(row.element, value);
  else
    group.ChildByName(row.element).SetNodeText(value);
}

}  // namespace cte::gui
