// Reaching the groups of a form field table in a document: a group path
// ("infCte/infCTeNorm/seg[0]") names elements from the root down, "[0]"
// standing for item 0 of a repeated element. The walks of the programs'
// "new" and "open" handlers write each table row into the group its block
// names. Qt-free; it works on the node layer, so every binding unit's
// documents take it.
#pragma once

#include <string_view>

#include "common/xml/node.h"
#include "platform/gui/field_table.h"

namespace cte::gui {

// The group at path below root, every element on the way created when absent
// (appended as its parent's last child); "" is root itself. An item step needs
// item 0 to exist: throws "List index out of bounds (0)" when the list is empty.
xmlb::TXMLNode GroupAt(const xmlb::TXMLNode& root, std::string_view path);

// The items named by the last step of itemPath ("infCte/ide/infPercurso[0]":
// the infPercurso elements of ide), their holder reached as GroupAt does.
xmlb::TXMLNodeCollection ListAt(const xmlb::TXMLNode& root, std::string_view itemPath);
// Appends a new item to that list, as its holder's last child, and returns it.
xmlb::TXMLNode AppendItem(const xmlb::TXMLNode& root, std::string_view itemPath);

// Writes value into the row's element or attribute of group, creating it when
// absent; an empty value leaves it present and empty.
void WriteField(const xmlb::TXMLNode& group, const FieldRow& row, std::string_view value);

}  // namespace cte::gui
