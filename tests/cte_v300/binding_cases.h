// Table-driven checks shared by the cte_v300 tests: a case acts on a fresh
// document and names the element whose picture (shape.h) it expects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/cte/cte_v300.h"
#include "tests/cte_v300/shape.h"

namespace cte_v300_test {

using cte_v300::IXMLTCTe;

struct Case {
  const char* what;
  std::function<xmlb::TXMLNode(const IXMLTCTe&)> act;  // returns the element to picture
  const char* want;
};

// A CTe bound over a document held in memory, as LoadCTe binds a file.
inline IXMLTCTe LoadText(const std::string& xml) {
  return IXMLTCTe(xmlb::TXMLDocument::LoadDocumentXML(xml).BindDocumentElement("CTe", xmlb::kCteNamespace));
}

// Runs every case on a new CT-e, or on the given text loaded afresh.
inline void RunCases(const std::vector<Case>& cases, const std::string& loaded = "") {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IXMLTCTe cte = loaded.empty() ? cte_v300::NewCTe() : LoadText(loaded);
    EXPECT_EQ(Shape(c.act(cte)), c.want);
  }
}

// The text of the failure the call throws, or "" when it does not throw.
inline std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const xmlb::EXMLDocError& e) {
    return e.what();
  }
  return "";
}

// A CT-e text around the given content of infCte.
inline std::string CTeWith(const std::string& infCte) {
  return std::string("<?xml version=\"1.0\"?><CTe xmlns=\"") + xmlb::kCteNamespace +
         "\"><infCte versao=\"3.00\">" + infCte + "</infCte></CTe>";
}

}  // namespace cte_v300_test
