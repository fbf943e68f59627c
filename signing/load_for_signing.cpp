#include "signing/load_for_signing.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <new>

#include "common/xml/document_io.h"
#include "signing/document_scan.h"
#include "signing/parsed_text.h"
#include "signing/refusal_texts.h"

namespace polvenir {

namespace {

// libxml2 takes a NUL character for the end of the document. In UTF-16 and
// UCS-4 every character holds zero bytes: only a whole unit of zeros is a
// NUL there.
std::string NulRefusal(std::string_view bytes, xmlCharEncoding detected) {
  size_t unit = 1;
  switch (detected) {
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
      unit = 2;
      break;
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412:
      unit = 4;
      break;
    default:
      break;
  }
  size_t at = std::string_view::npos;
  if (unit == 1) at = bytes.find('\0');
  for (size_t i = 0; unit > 1 && at == std::string_view::npos && i + unit <= bytes.size(); i += unit)
    if (bytes.substr(i, unit).find_first_not_of('\0') == std::string_view::npos) at = i;
  return at == std::string_view::npos ? std::string() : NulText(at);
}

// The text the parse reads, or why there is none.
struct Prepared {
  std::string storage;
  ParsedText parsed;
};

void Prepare(std::string_view bytes, Prepared& p) {
  const xmlCharEncoding detected = xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<int>(std::min<size_t>(bytes.size(), 4)));
  p.parsed.refusal = NulRefusal(bytes, detected);
  if (p.parsed.refusal.empty()) p.parsed = AsParsed(bytes, detected, p.storage);
  if (p.parsed.refusal.empty()) p.parsed.refusal = ScanDocument(p.parsed.text);
}

}  // namespace

LoadedForSigning LoadForSigning(std::string_view bytes) {
  LoadedForSigning loaded;
  try {
    // Nothing at all is told as an empty file, by the parse.
    Prepared p;
    if (!bytes.empty()) Prepare(bytes, p);
    if (!p.parsed.refusal.empty()) {
      loaded.refusal = std::move(p.parsed.refusal);
      return loaded;
    }
    using xmlb::detail::Scanned;
    loaded.doc.reset(bytes.empty() ? xmlb::detail::ParseDocument(bytes)
                     : xmlb::detail::ParseDocument(p.parsed.text, p.parsed.decoded ? Scanned::kLimitsAndDecoded
                                                                                   : Scanned::kLimits));
  } catch (const xmlb::detail::ELoadRefused& e) {
    loaded.refusal = e.Reason();  // our own words: no parser's line to point at
  } catch (const xmlb::EXMLDocError& e) {
    loaded.refusal = e.what();
  } catch (const std::bad_alloc&) {
    loaded.doc.reset();
    loaded.refusal = NoMemoryText();
  }
  return loaded;
}

std::string RefusalBeforeParse(std::string_view bytes) {
  Prepared p;
  Prepare(bytes, p);
  return p.parsed.refusal;
}

}  // namespace polvenir
