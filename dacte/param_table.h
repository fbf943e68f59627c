// The report parameters of the DACTE as data. Each of the six parameter
// steps of the print is a table of settings (parameter name and where its
// value comes from: an accessor path below infCte, or an argument of the
// host), grouped in blocks that carry the step's guard ("when the list has
// an item") or repeat for the first items of a list with the index appended
// to the names. One interpreter runs them all, in table order.
//
// A setting reads its value at the moment it is made, walking from the
// document root, and is not made at all when the group that holds its value
// was not in the document as loaded: an absent group then leaves in place
// whatever an earlier group set under the same name, instead of removing it
// with an empty value.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "dacte/cte_v102.h"
#include "dacte/loaded_elements.h"

namespace cte::report {
class ReportComponent;
}

namespace dacte {

// The host's header texts and logo path (UTF-8), passed on as parameters.
struct HostHeader {
  std::string pFoto, Nome, End, Bairro, Mun, UF, Telefone, CEP;
};

// What the settings read from: the loaded document and the host's header.
class Source {
 public:
  Source(cte_v102::TXMLTCTe root, HostHeader header)
      : root_(std::move(root)), loaded_(root_), header_(std::move(header)) {}

  cte_v102::TXMLInfCte InfCte() const { return root_.Get_InfCte(); }
  const HostHeader& Header() const { return header_; }
  // True when the group's element was in the document as loaded.
  bool Loaded(const xmlb::TXMLNode& group) const { return loaded_.Contains(group); }

 private:
  cte_v102::TXMLTCTe root_;
  LoadedElements loaded_;
  HostHeader header_;
};

// A value to set, or nullopt to make no setting.
using Value = std::optional<std::string>;

struct Setting {
  const char* name;                        // the parameter, or the prefix of an indexed one
  Value (*read)(const Source&, int item);  // item: the list position in an indexed block
};

// Settings made together, in order. Once, when guard is null or holds; or,
// with count, once per item i from 0 while i is below the count (taken once,
// before the first) and below limit, each name followed by i in decimal.
struct Block {
  std::span<const Setting> settings;
  bool (*guard)(const cte_v102::TXMLInfCte&) = nullptr;
  int (*count)(const cte_v102::TXMLInfCte&) = nullptr;
  int limit = 0;
};

using Step = std::span<const Block>;

// Makes the settings of step on the report, in order.
void RunStep(Step step, const Source& source, cte::report::ReportComponent& report);

// The six steps of the print, in their order: header, identification, taker
// and complement; issuer and parties; service values and taxes; normal CT-e;
// modal groups; complement, annulment and substitution.
void RunParameterSteps(const Source& source, cte::report::ReportComponent& report);

}  // namespace dacte
