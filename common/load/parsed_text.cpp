#include "common/load/parsed_text.h"

#include <libxml/encoding.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <memory>
#include <new>

#include "common/load/error_scope.h"
#include "common/load/refusals.h"

namespace cte::load {

namespace {

bool NameIs(std::string_view name, const char* a, const char* b) {
  const std::string n(name);
  return xmlStrcasecmp(BAD_CAST n.c_str(), BAD_CAST a) == 0 || xmlStrcasecmp(BAD_CAST n.c_str(), BAD_CAST b) == 0;
}
bool NamesUtf8(std::string_view name) { return NameIs(name, "UTF-8", "UTF8"); }
bool NamesUtf16(std::string_view name) { return NameIs(name, "UTF-16", "UTF16"); }
bool NamesUtf16Order(std::string_view name, bool bigEndian) {
  return bigEndian ? NameIs(name, "UTF-16BE", "UTF16BE") : NameIs(name, "UTF-16LE", "UTF16LE");
}

struct HandlerClose {
  void operator()(xmlCharEncodingHandler* h) const { xmlCharEncCloseFunc(h); }
};
using Handler = std::unique_ptr<xmlCharEncodingHandler, HandlerClose>;

// Memory ran out while decoding (std::bad_alloc from the text, or a buffer
// of libxml2's that could not grow).
struct NoMemory {};

// Notes a decoder's refusal of bytes. libxml2 tells it as an error, and
// returns the characters decoded before it where there are any: a decoder
// that passes over what it refuses (ICU's) would go on after it otherwise.
void NoteRefusedBytes(void* refused, xmlErrorPtr error) {
  if (error != nullptr && error->domain == XML_FROM_I18N && error->code == XML_I18N_CONV_FAILED)
    *static_cast<bool*>(refused) = true;
}

// Appends the bytes decoded by the handler to out; the offset of the first
// byte it could not decode (a cut character at the end included), or the
// bytes' size when all were: the decoding stops at the first bytes the
// decoder refuses, whatever the decoder. Throws NoMemory.
size_t Decode(xmlCharEncodingHandlerPtr handler, std::string_view raw, std::string& out) {
  bool refused = false;
  cte::load::ErrorScope quiet(NoteRefusedBytes, &refused);  // the refusal says it in our words
  xmlBufferPtr in = xmlBufferCreate(), decoded = xmlBufferCreate();
  constexpr size_t kChunk = 1 << 20;
  constexpr int kLongestCharacter = 8;  // bytes of a character the decoder may wait on for the next chunk
  size_t added = 0;
  bool stuck = false, noMemory = in == nullptr || decoded == nullptr;
  while (!stuck && !noMemory && added < raw.size()) {
    const size_t piece = std::min(kChunk, raw.size() - added);
    // Room for the piece in UTF-8 (at most three bytes for each byte read).
    noMemory = xmlBufferAdd(in, BAD_CAST raw.data() + added, static_cast<int>(piece)) != 0 ||
               xmlBufferGrow(decoded, static_cast<unsigned>(3 * piece + 16)) < 0;
    if (noMemory) break;
    added += piece;
    for (int before = -1; !refused && xmlBufferLength(in) > 0 && xmlBufferLength(in) != before;) {
      before = xmlBufferLength(in);
      if (xmlCharEncInFunc(handler, decoded, in) == -2) refused = true;
    }
    try {
      out.append(reinterpret_cast<const char*>(xmlBufferContent(decoded)), xmlBufferLength(decoded));
    } catch (const std::bad_alloc&) {
      noMemory = true;
    }
    xmlBufferEmpty(decoded);
    stuck = refused || xmlBufferLength(in) > (added < raw.size() ? kLongestCharacter : 0);
  }
  // Where the decoder refused bytes, what it had not read of the chunk, and
  // the bytes it passed over, are left: the refusal is at the bytes read.
  const size_t left = !in ? raw.size() : refused ? std::max<size_t>(xmlBufferLength(in), 1) : xmlBufferLength(in);
  xmlBufferFree(in);
  xmlBufferFree(decoded);
  if (noMemory) throw NoMemory{};
  return added - std::min(left, added);
}

// The offset of the first UTF-16 unit that is half of no pair: a high
// surrogate not followed by a low one, or a low one alone (which libxml2's
// decoder lets through, to fail the parse in its own words); npos when none.
size_t LoneSurrogate(std::string_view raw, bool bigEndian) {
  bool high = false;  // the unit before was a high surrogate
  for (size_t at = 0; at + 1 < raw.size(); at += 2) {
    const auto first = static_cast<unsigned char>(raw[at]), second = static_cast<unsigned char>(raw[at + 1]);
    const unsigned unit = bigEndian ? first << 8 | second : second << 8 | first;
    const bool isHigh = (unit & 0xFC00) == 0xD800, isLow = (unit & 0xFC00) == 0xDC00;
    if (high != isLow) return high ? at - 2 : at;
    high = isHigh;
  }
  if (high) return (raw.size() & ~size_t{1}) - 2;  // the last whole unit
  return std::string_view::npos;
}

// Bytes from the offset (counted from 0) on that are no character of the
// encoding named.
Refused Undecodable(size_t offset, std::string_view encoding) {
  return {Refusal::kUndecodable, {Counted("byte", offset + 1), Quoted("codificacao", encoding)}};
}

// Decodes raw[from..] into storage after the text before it; a refusal when
// some byte is no character of the encoding.
ParsedText DecodeFrom(std::string_view raw, size_t from, xmlCharEncodingHandlerPtr handler, std::string_view name,
                      std::string_view before, std::string& storage) {
  storage.assign(before);
  const size_t done = from + Decode(handler, raw.substr(from), storage);
  if (done < raw.size()) return {{}, Undecodable(done, name)};
  return {storage, {}, true};
}

ParsedText Parsed(std::string_view bytes, xmlCharEncoding detected, std::string& storage) {
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (detected) {
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE: {
      const bool bom = (first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF);
      const size_t lone = LoneSurrogate(bytes.substr(bom ? 2 : 0), detected == XML_CHAR_ENCODING_UTF16BE);
      if (lone != std::string_view::npos) return {{}, Undecodable((bom ? 2 : 0) + lone, "UTF-16")};
      ParsedText parsed =
          DecodeFrom(bytes, bom ? 2 : 0, xmlGetCharEncodingHandler(detected), "UTF-16", {}, storage);
      if (parsed.refusal) return parsed;
      // Only a declaration of UTF-16, or of UTF-16 in the byte order found,
      // agrees. Of anything else the parser reads the rest in that; of
      // UTF-8 it keeps UTF-16, but a verifier may follow the declaration, so
      // that is refused too.
      parsed.declaration = ReadXmlDeclaration(parsed.text);
      const std::string_view declared = parsed.declaration.encoding;
      if (!declared.empty() && !NamesUtf16(declared) &&
          !NamesUtf16Order(declared, detected == XML_CHAR_ENCODING_UTF16BE))
        return {{}, Refused{bom ? Refusal::kUtf16MarkContradicted : Refusal::kUtf16Contradicted,
                            {Quoted("declarada", declared)}}};
      return parsed;
    }
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412:
      return {{}, Refused{Refusal::kUcs4}};
    case XML_CHAR_ENCODING_EBCDIC: {
      // The code page is the one the declaration names, read through the
      // common EBCDIC table; the parser decodes the whole file by it.
      Handler common(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_EBCDIC));
      std::string start;
      if (!common) return {{}, Undecodable(0, "EBCDIC")};
      Decode(common.get(), bytes.substr(0, 200), start);
      const XmlDeclaration declared = ReadXmlDeclaration(start);
      if (declared.encoding.empty()) return DecodeFrom(bytes, 0, common.get(), "EBCDIC", {}, storage);
      Handler page(xmlFindCharEncodingHandler(std::string(declared.encoding).c_str()));
      if (!page) return {{}, Refused{Refusal::kUnknownEncoding, {Quoted("codificacao", declared.encoding)}}};
      ParsedText parsed = DecodeFrom(bytes, 0, page.get(), declared.encoding, {}, storage);
      if (parsed.refusal) return parsed;
      // Where the declaration reads otherwise in its own code page, the
      // parser's reading depends on where it changes tables (just after the
      // encoding name's closing quote).
      const size_t switchAt = declared.encodingEnd;
      if (parsed.text.substr(0, switchAt) != std::string_view(start).substr(0, switchAt))
        return {{}, Refused{Refusal::kEbcdicDeclaration, {Quoted("pagina", declared.encoding)}}};
      return parsed;
    }
    default:
      break;
  }
  // Bytes that look ASCII: read as they are up to the declaration's encoding
  // name, then in that encoding.
  const bool utf8Mark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const std::string_view text = bytes.substr(utf8Mark ? 3 : 0);
  const XmlDeclaration declaration = ReadXmlDeclaration(text);
  const std::string_view declared = declaration.encoding;
  if (declared.empty() || NamesUtf8(declared)) return {text, {}, false, declaration};
  if (utf8Mark) return {{}, Refused{Refusal::kUtf8MarkContradicted, {Quoted("declarada", declared)}}};
  if (NamesUtf16(declared) || NamesUtf16Order(declared, false) || NamesUtf16Order(declared, true))
    return {{}, Refused{Refusal::kUtf16DeclaredOnBytes, {Quoted("declarada", declared)}}};
  Handler handler(xmlFindCharEncodingHandler(std::string(declared).c_str()));
  if (!handler) return {{}, Refused{Refusal::kUnknownEncoding, {Quoted("codificacao", declared)}}};
  // The parser reads on in the declared encoding just after its name's
  // closing quote. A declaration the grammar does not have is refused by
  // the scan, after the decoding by whatever name it gave before its fault.
  const size_t switchAt = declaration.encodingEnd;
  return DecodeFrom(text, switchAt, handler.get(), declared, text.substr(0, switchAt), storage);
}

}  // namespace

ParsedText AsParsed(std::string_view bytes, xmlCharEncoding detected, std::string& storage) {
  try {
    ParsedText parsed = Parsed(bytes, detected, storage);
    // A decoded text's declaration is read in the characters the parser
    // reads; the bytes' own was read where they are read as they are.
    if (parsed.decoded && !parsed.refusal && !parsed.declaration.present)
      parsed.declaration = ReadXmlDeclaration(parsed.text);
    return parsed;
  } catch (const NoMemory&) {
  } catch (const std::bad_alloc&) {
  }
  storage.clear();
  storage.shrink_to_fit();
  return {{}, Refused{Refusal::kNoMemory}};
}

}  // namespace cte::load
