// A list of 8-bit text lines with the line rules that the request text and
// the file functions follow: setting the text splits it at CR LF, LF or a
// lone CR (a break at the very end gives no empty last line, a zero byte ends
// the text); reading it gives every line followed by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gundabel {

struct StringList {
  std::vector<std::string> lines;

  void SetText(std::string_view text);
  std::string Text() const;
};

// text as it comes back out of a list: line breaks made CR LF, one at the end.
// Made in one piece, without a string per line: a message of many short lines
// costs no more than its text.
std::string ListText(std::string_view text);

}  // namespace gundabel
