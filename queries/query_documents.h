// What both query tools do with their documents apart from any window: the
// file name a save dialog proposes,
// and the message "Testa Retorno" shows for a status code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/xml/node.h"

namespace queries {

// The proposed file name: value followed by suffix ("351000012345678" and
// "-ped-rec.xml"). The value comes from a form row that an opened file may
// have filled, so it is kept to one file name: path separators and control
// characters become "_", and a value of only dots is dropped.
std::string SuggestedFileName(std::string_view value, std::string_view suffix);

// The message of a status code text (an integer by the integer-text rule),
// or nullopt when the text is no integer. A code the table lacks gives the
// table's fallback text.
std::optional<std::string> StatusMessageOf(std::string_view cStat);

}  // namespace queries
