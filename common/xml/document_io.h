// Bytes out of a libxml2 document: serialisation in the document's declared
// encoding, and the whole-file write (the bytes in are the load's,
// common/load/document_load.h). Internal to the node layer (TXMLDocument is
// the public face).
#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "common/xml/node.h"

namespace xmlb::detail {

// The document's bytes: the XML declaration with the document's version and,
// when it declared one, its encoding (the bytes are in that encoding, else
// UTF-8); no indentation added.
std::string SerializeDocument(xmlDocPtr doc);

// Replaces the file's contents with the bytes (cte::ReplaceFileContents: a
// failed write leaves a whole text); throws EXMLDocError with the clerk's
// text. Returns what the clerk is to be told though the file was written
// ("" for nothing).
std::string WriteFileBytes(const std::string& fileName, std::string_view bytes);

}  // namespace xmlb::detail
