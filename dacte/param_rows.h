// The row vocabulary of the parameter tables (param_table.h). Include it
// only in a table's .cpp, after its other includes. In every row, group is
// an accessor path from c, the document's infCte (and from i, the item of an
// indexed block), and leaf the getter that reads the value from that group:
//
//   VALUE ("CUF",          c.Get_Ide(),                         Get_CUF())
//   EITHER("CPF_CNPJ_Rem", c.Get_Rem(),                         Get_CNPJ(), Get_CPF())
//   VALUE ("CUnid",        c.Get_InfCTeNorm().Get_InfCarga().Get_InfQ().Get_Item(i), Get_CUnid())
//   HEADER("Nome",         Nome)
//
// VALUE sets the leaf's text; MAPPED(name, group, leaf, fn) the leaf's text
// passed through fn; EITHER the first leaf when its text is not empty, else
// the second when its text is not empty, else nothing (the second is not
// read when the first has a text); HEADER a text of the host.
// WHEN(condition) and COUNT(list) give a block's guard and item count, with
// c the infCte; Has(list) is true when the list has an item.
#pragma once

#include "dacte/param_table.h"

namespace dacte {

inline bool Has(const xmlb::TXMLNodeCollection& list) { return list.Get_Count() > 0; }

}  // namespace dacte

#define DACTE_ROW_(name, group, body)                                            \
  ::dacte::Setting {                                                             \
    name, [](const ::dacte::Source& s_, int i) -> ::dacte::Value {               \
      (void)i;                                                                   \
      const auto c = s_.InfCte();                                                \
      const auto g_ = group;                                                     \
      if (!s_.Loaded(g_)) return std::nullopt;                                   \
      body                                                                       \
    }                                                                            \
  }

#define VALUE(name, group, leaf) DACTE_ROW_(name, group, return g_.leaf;)

#define EITHER(name, group, first, second)             \
  DACTE_ROW_(name, group, {                            \
    if (auto v_ = g_.first; !v_.empty()) return v_;    \
    if (auto v_ = g_.second; !v_.empty()) return v_;   \
    return std::nullopt;                               \
  })

#define MAPPED(name, group, leaf, fn) DACTE_ROW_(name, group, return fn(g_.leaf);)

#define HEADER(name, field) \
  ::dacte::Setting { name, [](const ::dacte::Source& s_, int) -> ::dacte::Value { return s_.Header().field; } }

#define WHEN(condition) [](const cte_v102::TXMLInfCte& c) -> bool { return condition; }
#define COUNT(list) [](const cte_v102::TXMLInfCte& c) -> int { return (list).Get_Count(); }
