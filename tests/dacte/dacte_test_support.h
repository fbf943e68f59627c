// What the DACTE tests share: the host's header texts they pass, a small
// report project of our own standing in for the real DACTE layouts, and a
// readable comparison of parameter maps.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dacte/param_table.h"
#include "platform/report/report_params.h"

namespace dacte::testing {

inline HostHeader TestHeader() {
  return {"/logos/logo.png", "Transportes Exemplo", "Rua das Flores, 10", "Centro",
          "São Paulo",       "SP",                  "1133334444",         "01001000"};
}

// A one-page project in our report format, portrait or landscape, that
// prints a few values of every kind: static text naming the layout, masked
// fields, a barcode and a block shown only for a complement CT-e.
inline std::string TestProject(bool landscape, const std::string& extra = "") {
  std::string orientation = landscape ? "landscape" : "portrait";
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<reportProject>)" + extra + R"(
  <report name="Report1" orientation=")" + orientation + R"(" size="9">
    <text x="10" y="10" w="120" h="6" bold="1">DACTE de teste )" + (landscape ? "PAISAGEM" : "RETRATO") + R"(</text>
    <field x="10" y="20" w="120" h="6" param="XNome_Emi"/>
    <text x="10" y="28" w="120" h="6">CNPJ {CNPJ_Emi|cnpj}</text>
    <text x="10" y="36" w="150" h="6">Chave {Barcode|key}</text>
    <barcode x="10" y="44" w="120" h="12" param="Barcode"/>
    <text x="10" y="60" w="120" h="6">Emissão {DhEmi|date} Total {VTPrest|money}</text>
    <text x="10" y="68" w="120" h="6">Tomador {CPF_CNPJ_TOM|cnpjcpf}</text>
    <text x="10" y="74" w="120" h="6">{Nome} - {Mun}</text>
    <group x="10" y="80" when="Chave">
      <text x="0" y="0" w="120" h="6">Complementa {Chave|key}</text>
    </group>
  </report>
</reportProject>
)";
}

// Both maps keyed by the case-folded name, as the report compares names.
inline std::map<std::string, std::string> Folded(const std::map<std::string, std::string>& m) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : m) {
    std::string f = k;
    for (char& c : f) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    out[f] = v;
  }
  return out;
}

// Adds one failure per name that is missing, extra or different; a wanted
// empty value means the name must be absent.
inline void ExpectSameParams(const cte::report::ReportParams& got, const std::map<std::string, std::string>& want,
                             const std::string& label) {
  auto g = Folded(got.Snapshot());
  auto w = Folded(want);
  for (const auto& [k, v] : w) {
    auto it = g.find(k);
    if (v.empty()) {  // wanted absent
      if (it != g.end()) ADD_FAILURE() << label << ": " << k << " = \"" << it->second << "\", want it absent";
    } else if (it == g.end()) ADD_FAILURE() << label << ": missing " << k << " = \"" << v << "\"";
    else if (it->second != v) ADD_FAILURE() << label << ": " << k << " = \"" << it->second << "\", want \"" << v << "\"";
  }
  for (const auto& [k, v] : g)
    if (!w.count(k) && !v.empty()) ADD_FAILURE() << label << ": unexpected " << k << " = \"" << v << "\"";
}

}  // namespace dacte::testing
