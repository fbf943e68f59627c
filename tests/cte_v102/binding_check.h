// Test helpers for the cte_v102 binding. A document is planted from path
// texts with libxml2 alone ("infCte/rem/infNF[1]/nDoc", "infCte/@versao"),
// so the unit's element names are checked against names typed apart from it.
// A leaf table pairs each path with the unit's getter and setter for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dacte/cte_v102.h"

namespace v102test {

using cte_v102::TXMLTCTe;

struct LeafCase {
  const char* path;
  std::string (*get)(const TXMLTCTe&);
  void (*set)(const TXMLTCTe&, std::string_view);
};

// One table line: the path, the holder reached from the root r, the suffix.
#define LEAF_CASE(path, holder, Suffix)                                              \
  ::v102test::LeafCase {                                                             \
    path, [](const ::cte_v102::TXMLTCTe& r) { return (holder).Get_##Suffix(); },     \
        [](const ::cte_v102::TXMLTCTe& r, std::string_view v) { (holder).Set_##Suffix(v); } \
  }

// Plants every path of the table (its text being the path), binds the
// document, and checks that each getter reads its own path without creating
// anything, and that each setter writes there.
void ExpectLeavesAtTheirPaths(const std::vector<LeafCase>& table);

// Binds <CTe xmlns=CT-e><infCte versao="1.04">inner</infCte></CTe>.
TXMLTCTe WithInfCte(std::string_view inner);
// Binds a whole document held in memory, as LoadCTe binds a file.
TXMLTCTe Bind(std::string_view xml);
// The document's serialisation: compare it to see whether a call added nodes.
std::string Saved(const TXMLTCTe& root);

// The text of the element or attribute at the path below the document
// element of xml; nullopt when a step is missing.
std::optional<std::string> TextAt(std::string_view xml, std::string_view path);
// How many elements the path's last step names under its holder.
int CountAt(std::string_view xml, std::string_view path);

// The message of the exception f throws, or "" when it throws none.
std::string ErrorOf(const std::function<void()>& f);

}  // namespace v102test
