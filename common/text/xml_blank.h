// White space as XML reads it between markup and in declarations.
#pragma once

namespace cte::xml {

// Blank, tab, CR or LF: nothing else is white space to an XML parser.
constexpr bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace cte::xml
