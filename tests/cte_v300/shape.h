// A compact, readable picture of an element subtree for the binding tests:
//   name              an empty element
//   name=text         an element holding only text
//   name[a=v b=w]     attributes, in document order
//   name(c1 c2 ...)   child elements, in document order
// Elements outside the CT-e namespace show it in front: {uri}name, {}name
// for no namespace. White-space text between elements is left out, so an
// indented file and a compact one give the same picture.
#pragma once

#include <string>

#include "common/xml/node.h"

namespace cte_v300_test {

std::string Shape(const xmlb::TXMLNode& node);

}  // namespace cte_v300_test
