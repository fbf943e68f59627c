// Whether an answer body came whole, as far as its markup tells: a server
// that frames its answer by closing the connection, and closes it early,
// leaves a body that reads like a shorter answer.
#pragma once

#include <string_view>

namespace cte::http {

// True when body opens an Envelope element (with any prefix, or none) and
// ends before that element's end tag, or ends inside its first start tag
// (just after its "<" too), before the element could be told. True as well
// when body opens with an XML declaration and ends inside it, or after it
// with nothing but blanks, comments, processing instructions or a document
// type before the end: a declaration promises an element. Comments, CDATA
// sections, processing instructions and quoted attribute values are passed
// over, so a tag that only appears inside them counts for nothing; a "<"
// that no name follows ("consultas < 10") is text. A body that does not
// open with markup (after a byte-order mark and blanks), an empty one
// included, is plain text and not judged (false); neither is a body with no
// Envelope element once its first element has begun, nor what follows the
// end tag.
bool EnvelopeCutShort(std::string_view body);

}  // namespace cte::http
