// Printing the DACTE of one CT-e file of the layout before 2.00: the C++
// core of the export fncImprimeDacte. It loads the document, opens the
// portrait or landscape report project beside the host program, hands the
// report every parameter of the six steps, and runs "Report1" through the
// report layer's windows (or whatever output a test installed).
#pragma once

#include <string>

#include "dacte/param_table.h"

namespace dacte {

inline constexpr const char* kPortraitProject = "DACTE_Retrato.rav";
inline constexpr const char* kLandscapeProject = "DACTE_Paisagem.rav";
inline constexpr const char* kReportName = "Report1";

// The result text (UTF-8): "" when the report ran, whatever the person chose
// in its windows; "-2 ERRO: ..." followed by the path when no file is there
// (a folder does not count); "-1 ERRO: ..." followed by the failure's message
// when loading, filling or running the report failed. Exceptions that are
// not std::exception pass through.
std::string ImprimeDacte(const std::string& arquivoXML, const HostHeader& header, bool paisagem);

}  // namespace dacte
