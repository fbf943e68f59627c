#include "signing/document_scan.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "common/xml/document_io.h"
#include "common/text/quoted_text.h"
#include "signing/parsed_text.h"
#include "signing/refusal_texts.h"
#include "signing/scan_work.h"

namespace polvenir {

namespace {

using xmlb::detail::kMaxDepth;
using xmlb::detail::kMaxNameBytes;
using xmlb::detail::kMaxValueBytes;
using xmlb::detail::ParserLimit;
using xmlb::detail::PastParserLimitText;

// Far above any real document: a CT-e element has at most a handful of
// attributes and a SOAP envelope some tens of declarations; a batch at the
// size bound declares some tens of thousands of namespaces in all.
constexpr size_t kAttributesPerElementLimit = 256;
constexpr uint64_t kNamespaceDeclarationsLimit = 200'000;
// Each element and attribute costs the parse and the canonical form about
// a microsecond: a batch of CT-e at the size bound has some 2,300,000.
constexpr uint64_t kElementsAndAttributesLimit = 4'000'000;
// Every node costs about as much, whatever its kind, but a comment, an
// instruction or a CDATA section twice as much (the parser allocates each a
// buffer of its own, besides the node and its text): the same batch has
// some 6,200,000 nodes once its texts (the blanks between elements too)
// are counted.
constexpr uint64_t kNodesLimit = 6'500'000;
// libxml2 keeps every name it reads (of elements, attributes, prefixes,
// instructions, entities), every namespace name, and short texts and
// values in one dictionary that stops growing at some sixteen thousand
// chains: past that, each look-up walks longer chains, and a million
// distinct names cost a minute; at the bound, the longer chains cost the
// 4,000,000 elements a file may hold about what a plain batch does. A CT-e
// has some two hundred; a batch of every kind of document, a few thousand.
constexpr size_t kDistinctStringsLimit = 25'000;
// A CT-e has no document type; one that declares what its elements are
// has some hundreds of declarations.
constexpr uint64_t kDeclarationsInDocumentTypeLimit = 10'000;
// The steps of the namespace look-ups (signing/scan_work.h), summed over
// the file, each taking a nanosecond or two: a plain batch at the size
// bound makes some 100,000,000; one inside 70 wrappers that each declare
// their namespace again, or inside a SOAP envelope of three prefixes, some
// 900,000,000 and 560,000,000. 64 namespaces declared on the root reach the
// bound with some hundred thousand elements, and elements 250 levels deep
// with two million, which then cost about what a plain batch does.
constexpr uint64_t kNamespaceWorkLimit = 1'200'000'000;
// The comparisons of ordering attributes by name, each a nanosecond or so,
// summed over the file: a batch of CT-e makes some hundred thousand.
constexpr uint64_t kAttributeOrderLimit = 1'000'000'000;

// A refusal, thrown out of the scan.
struct Refused {
  std::string why;
};
// Where the parser stops at an error of its own at the latest: the scan
// follows no further.
struct Stop {};

// The bytes that end a name (none of them a name character).
struct NameEnds {
  bool table[256] = {};
  NameEnds() {
    for (unsigned char c : std::string_view(" \t\r\n/>=<\"'?[]()|,%;&!#*+")) table[c] = true;
  }
};
const NameEnds kNameEnds;

// An element's name as the clerk sees it, cut where it is long.
std::string TagAt(std::string_view name) { return "<" + cte::Shortened(name) + ">"; }

std::string NodesText(uint64_t limit, const char* what) {
  return "O arquivo tem mais de " + cte::Thousands(limit) + " " + what + ", somados os de todo o arquivo; mesmo um lote "
         "de documentos do CT-e do tamanho máximo aceito (64 MiB) tem menos, e com tantos a leitura e a assinatura "
         "do arquivo ficariam lentas demais." + kGenerateAgain;
}

class Scan {
 public:
  explicit Scan(std::string_view s) : s_(s), n_(s.size()) {}

  std::string Run() {
    try {
      if (At("<?xml") && n_ > 5 && IsBlank(s_[5])) i_ = Find("?>", 5) + 2;  // the XML declaration
      bool doctype = false;
      for (;;) {
        SkipBlanks();
        if (i_ >= n_) break;
        if (At("<!--")) {
          Comment();
        } else if (At("<?")) {
          Instruction();
        } else if (!doctype && At("<!DOCTYPE")) {
          DocumentType();
          doctype = true;
        } else if (s_[i_] == '<' && i_ + 1 < n_ && !kNameEnds.table[static_cast<unsigned char>(s_[i_ + 1])]) {
          Root();
          break;  // what follows the root is read as the prolog was, below
        } else {
          return {};  // not well-formed: the parser stops here
        }
      }
      for (;;) {
        SkipBlanks();
        if (i_ >= n_) break;
        if (At("<!--"))
          Comment();
        else if (At("<?"))
          Instruction();
        else
          break;  // extra content: the parser stops here
      }
    } catch (const Refused& r) {
      return r.why;
    } catch (const Stop&) {
    }
    return {};
  }

 private:
  bool At(std::string_view w) const { return s_.compare(i_, w.size(), w) == 0; }

  size_t Find(std::string_view w, size_t from) const {
    const size_t at = s_.find(w, from);
    if (at == std::string_view::npos) throw Stop{};
    return at;
  }

  bool SkipBlanks() {
    const size_t from = i_;
    while (i_ < n_ && IsBlank(s_[i_])) ++i_;
    return i_ > from;
  }

  void Expect(char c) {
    if (i_ >= n_ || s_[i_] != c) throw Stop{};
    ++i_;
  }

  // The bytes of s_[from, to) as the parser keeps them: a CR LF is one line end.
  uint64_t ContentBytes(size_t from, size_t to) const {
    uint64_t bytes = to - from;
    for (const char* p = s_.data() + from; const void* cr = std::memchr(p, '\r', s_.data() + to - p);) {
      p = static_cast<const char*>(cr) + 1;
      if (p < s_.data() + to && *p == '\n') --bytes;
    }
    return bytes;
  }

  void CountNode(uint64_t weight = 1) {
    nodes_ += weight;
    if (nodes_ > kNodesLimit)
      throw Refused{NodesText(kNodesLimit, "nós (elementos, atributos, textos, comentários, instruções de "
                                           "processamento, seções CDATA, referências a entidades e declarações do "
                                           "DOCTYPE; cada comentário, instrução e seção CDATA conta por dois)")};
  }
  // A string libxml2 keeps in its dictionary (the same bytes once). Names
  // repeat: the last few seen are compared before the set is looked at.
  void Keep(std::string_view kept) {
    std::string_view& recent = recent_[(kept.size() * 31 + (kept.empty() ? 0 : kept[0])) % std::size(recent_)];
    if (recent.data() != nullptr && recent == kept) return;
    recent = kept;
    if (kept_.insert(kept).second && kept_.size() > kDistinctStringsLimit)
      throw Refused{"O arquivo tem mais de " + cte::Thousands(kDistinctStringsLimit) + " nomes distintos (de elementos, "
                    "atributos, prefixos, namespaces e instruções, contados também os textos e valores curtos "
                    "distintos); um documento do CT-e tem algumas centenas, e com tantos a leitura do arquivo "
                    "ficaria lenta demais." + kGenerateAgain};
  }
  // Each part of a name with a prefix is kept apart.
  void KeepName(std::string_view name) {
    const size_t colon = name.find(':');
    Keep(name.substr(0, colon));
    if (colon != std::string_view::npos) Keep(name.substr(colon + 1));
  }
  // A declaration of the document type.
  void CountDeclaration() {
    CountNode();
    if (++typeDeclarations_ > kDeclarationsInDocumentTypeLimit)
      throw Refused{"O DOCTYPE do arquivo tem mais de " + cte::Thousands(kDeclarationsInDocumentTypeLimit) +
                    " declarações; um documento do CT-e não traz DOCTYPE, e com tantas a leitura do arquivo "
                    "ficaria lenta demais." + kGenerateAgain};
  }

  void CountElementOrAttribute() {
    CountNode();
    if (++elementsAndAttributes_ > kElementsAndAttributesLimit)
      throw Refused{NodesText(kElementsAndAttributesLimit, "elementos e atributos")};
  }

  // A name; its parts around ":" each within the parser's limit, or the
  // whole name where it is not one with a prefix.
  std::string_view Name(bool qualified) {
    const size_t from = i_;
    while (i_ < n_ && !kNameEnds.table[static_cast<unsigned char>(s_[i_])]) ++i_;
    const std::string_view name = s_.substr(from, i_ - from);
    if (name.empty()) throw Stop{};
    for (size_t start = 0; start <= name.size();) {
      const size_t colon = qualified ? name.find(':', start) : std::string_view::npos;
      const size_t end = colon == std::string_view::npos ? name.size() : colon;
      if (end - start > kMaxNameBytes) throw Refused{PastParserLimitText(ParserLimit::Name)};
      start = end + 1;
    }
    return name;
  }

  std::string_view Literal() {
    if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) throw Stop{};
    const size_t end = Find(std::string_view(&s_[i_], 1), i_ + 1);
    const std::string_view value = s_.substr(i_ + 1, end - i_ - 1);
    i_ = end + 1;
    return value;
  }

  // A character or entity reference at '&': the bytes of UTF-8 it stands
  // for. An entity other than the five predefined is a node of its own (and
  // declared nowhere: the parser stops at it).
  uint64_t Reference() {
    ++i_;
    if (i_ < n_ && s_[i_] == '#') {
      const bool hex = i_ + 1 < n_ && s_[i_ + 1] == 'x';
      i_ += hex ? 2 : 1;
      uint32_t value = 0;
      size_t digits = 0;
      for (; i_ < n_ && s_[i_] != ';'; ++i_, ++digits) {
        const char c = s_[i_];
        int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) throw Stop{};
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
      }
      Expect(';');
      if (digits == 0 || value == 0 || value >= 0x110000) throw Stop{};
      return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    }
    const std::string_view name = Name(false);
    Expect(';');
    if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") return 1;
    Keep(name);
    CountNode();
    return 0;
  }

  // An attribute value at its quote: its bytes once read (references
  // resolved, a line end one blank).
  uint64_t Value() {
    const char quote = s_[i_++];
    const char ends[] = {quote, '<', '&', '\0'};
    uint64_t bytes = 0;
    for (;;) {
      const size_t at = s_.find_first_of(ends, i_);
      if (at == std::string_view::npos || s_[at] == '<') throw Stop{};
      bytes += ContentBytes(i_, at);
      i_ = at;
      if (s_[at] == quote) break;
      bytes += Reference();
    }
    ++i_;
    if (bytes > kMaxValueBytes) throw Refused{PastParserLimitText(ParserLimit::AttributeValue)};
    return bytes;
  }

  // A run of characters and references between two other nodes: one text.
  // Before a tag, a text of three bytes or less, or of blanks under sixty,
  // is kept in the dictionary.
  void Text() {
    const size_t from = i_;
    uint64_t bytes = 0;
    while (i_ < n_ && s_[i_] != '<') {
      size_t at = s_.find_first_of("<&", i_);
      if (at == std::string_view::npos) at = n_;
      bytes += ContentBytes(i_, at);
      i_ = at;
      if (i_ < n_ && s_[i_] == '&') bytes += Reference();
    }
    if (bytes > kMaxValueBytes) throw Refused{PastParserLimitText(ParserLimit::Text)};
    CountNode();
    const std::string_view text = s_.substr(from, i_ - from);
    if (i_ + 1 < n_ && s_[i_ + 1] != '!' &&
        (text.size() <= 3 || (text.size() < 60 && text.find_first_not_of(" \t\r\n") == std::string_view::npos)))
      Keep(text);
  }

  // From `open` (past the opening) to the closing, as one node.
  void Delimited(size_t open, std::string_view close, ParserLimit limit) {
    const size_t end = Find(close, open);
    if (ContentBytes(open, end) > kMaxValueBytes) throw Refused{PastParserLimitText(limit)};
    CountNode(2);
    i_ = end + close.size();
  }
  void Comment() { Delimited(i_ + 4, "-->", ParserLimit::Comment); }
  void CData() { Delimited(i_ + 9, "]]>", ParserLimit::CData); }
  void Instruction() {
    i_ += 2;
    const std::string_view target = Name(false);
    Keep(target);
    // An XML declaration anywhere but at the start stops the parser.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
      throw Stop{};
    SkipBlanks();
    Delimited(i_, "?>", ParserLimit::Instruction);
  }

  void DocumentType() {
    i_ += 9;
    if (!SkipBlanks()) throw Stop{};
    Keep(Name(false));
    CountNode();
    SkipBlanks();
    if (At("SYSTEM") || At("PUBLIC")) {
      const bool system = At("SYSTEM");
      i_ += 6;
      SkipBlanks();
      std::string_view id = Literal();
      if (!system) {
        SkipBlanks();
        if (i_ < n_ && (s_[i_] == '"' || s_[i_] == '\'')) id = Literal();
      }
      throw Refused{ExternalDtdText(id)};
    }
    if (i_ < n_ && s_[i_] == '[') {
      ++i_;
      InternalSubset();
      SkipBlanks();
    }
    Expect('>');
  }

  // Declarations, instructions and comments up to the subset's "]". The
  // parser reads parameter entity references and conditional sections only
  // in an external subset; here they (and anything else) stop it.
  void InternalSubset() {
    for (;;) {
      SkipBlanks();
      if (i_ >= n_) throw Stop{};
      if (s_[i_] == ']') {
        ++i_;
        return;
      }
      if (At("<!--")) {
        Comment();
      } else if (At("<?")) {
        Instruction();
      } else if (At("<!ENTITY")) {
        i_ += 8;
        SkipBlanks();
        const bool parameter = i_ < n_ && s_[i_] == '%';
        if (parameter) ++i_;
        SkipBlanks();
        throw Refused{EntityDeclaredText(Name(false), parameter)};
      } else if (At("<!ATTLIST")) {
        AttributeListDeclaration();
      } else if (At("<!ELEMENT")) {
        i_ = Find(">", i_) + 1;  // a content model holds no literal
        CountDeclaration();
      } else if (At("<!NOTATION")) {
        for (i_ += 10; i_ < n_ && s_[i_] != '>';) {
          if (s_[i_] == '"' || s_[i_] == '\'')
            Literal();
          else
            ++i_;
        }
        Expect('>');
        CountDeclaration();
      } else {
        throw Stop{};
      }
    }
  }

  // Each attribute's name, type and default; a default value is refused.
  void AttributeListDeclaration() {
    i_ += 9;
    SkipBlanks();
    const std::string_view element = Name(true);
    for (;;) {
      SkipBlanks();
      if (i_ < n_ && s_[i_] == '>') {
        ++i_;
        return;
      }
      const std::string_view attribute = Name(true);
      SkipBlanks();
      if (i_ < n_ && s_[i_] != '(' && Name(false) == "NOTATION") SkipBlanks();
      if (i_ < n_ && s_[i_] == '(') i_ = Find(")", i_) + 1;
      SkipBlanks();
      if (i_ < n_ && s_[i_] == '#') {
        ++i_;
        if (Name(false) == "FIXED") {
          SkipBlanks();
          throw Refused{AttributeDefaultText(attribute, element, Literal())};
        }
      } else {
        throw Refused{AttributeDefaultText(attribute, element, Literal())};
      }
      KeepName(element);
      KeepName(attribute);
      CountDeclaration();
    }
  }

  // The root element and everything in it.
  void Root() {
    StartTag();
    while (scope_.Depth() > 0) {
      if (i_ >= n_) throw Stop{};
      if (s_[i_] != '<') {
        Text();
      } else if (At("</")) {
        EndTag();
      } else if (At("<!--")) {
        Comment();
      } else if (At("<![CDATA[")) {
        CData();
      } else if (At("<?")) {
        Instruction();
      } else if (At("<!")) {
        throw Stop{};
      } else {
        StartTag();
      }
    }
  }

  void EndTag() {
    i_ += 2;
    Name(true);
    SkipBlanks();
    Expect('>');
    scope_.Leave();
  }

  static std::string_view PrefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  }

  void StartTag() {
    ++i_;
    const std::string_view name = Name(true);
    if (scope_.Depth() >= kMaxDepth) throw Refused{PastParserLimitText(ParserLimit::Depth)};
    CountElementOrAttribute();
    KeepName(name);
    declared_.clear();
    prefixed_.clear();
    orderBytes_.clear();
    size_t attributes = 0;
    bool open = true;
    for (;;) {
      SkipBlanks();
      if (i_ >= n_) throw Stop{};
      if (s_[i_] == '>') {
        ++i_;
        break;
      }
      if (s_[i_] == '/') {
        ++i_;
        Expect('>');
        open = false;
        break;
      }
      const std::string_view attribute = Name(true);
      SkipBlanks();
      Expect('=');
      SkipBlanks();
      if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) throw Stop{};
      const size_t valueFrom = i_ + 1;
      const uint64_t valueBytes = Value();
      const std::string_view value = s_.substr(valueFrom, i_ - 1 - valueFrom);
      CountElementOrAttribute();
      KeepName(attribute);
      if (++attributes > kAttributesPerElementLimit)
        throw Refused{"O elemento " + TagAt(name) + " do arquivo tem mais de " +
                      std::to_string(kAttributesPerElementLimit) + " atributos (contadas as declarações xmlns); um "
                      "elemento de um documento do CT-e tem poucos, e com tantos a leitura e a assinatura do arquivo "
                      "ficariam lentas demais." + kGenerateAgain};
      if (attribute == "xmlns" || attribute.substr(0, 6) == "xmlns:") {
        if (++declarations_ > kNamespaceDeclarationsLimit)
          throw Refused{"O arquivo tem mais de " + cte::Thousands(kNamespaceDeclarationsLimit) + " declarações de "
                        "namespace (atributos xmlns), somadas as de todos os elementos; mesmo um lote grande de "
                        "documentos do CT-e tem muito menos, e com tantas a leitura e a assinatura do arquivo "
                        "ficariam lentas demais." + kGenerateAgain};
        declared_.push_back({attribute.substr(std::min<size_t>(attribute.size(), 6)), valueBytes});
        orderBytes_.push_back(attribute.size());
        Keep(value);  // a namespace name
        continue;
      }
      if (value.size() <= 3) Keep(value);  // kept as a short text
      if (attribute.find(':') != std::string_view::npos)
        prefixed_.push_back(attribute);
      else
        orderBytes_.push_back(attribute.size());
    }
    scope_.Enter(declared_);
    uint64_t work = scope_.CanonicalSteps() + scope_.LookupSteps(PrefixOf(name));
    for (std::string_view attribute : prefixed_) {
      const std::string_view prefix = PrefixOf(attribute);
      work += scope_.LookupSteps(prefix);
      orderBytes_.push_back(attribute.size() + scope_.NameBytes(prefix));
    }
    namespaceWork_ += work;
    if (namespaceWork_ > kNamespaceWorkLimit)
      throw Refused{"O arquivo tem declarações de namespace (atributos xmlns) que valem em elementos demais, ou "
                    "prefixos longos demais: para ler o arquivo e preparar a assinatura, cada elemento procura cada "
                    "declaração que vale nele (as repetidas também), e cada atributo com prefixo a do seu prefixo, "
                    "subindo até o elemento que a faz e comparando os prefixos byte a byte; somados os passos e os "
                    "bytes comparados de todos os elementos, o arquivo passa de " +
                    cte::Thousands(kNamespaceWorkLimit) + ", e mesmo um lote grande de documentos do CT-e fica abaixo "
                    "disso. Com tanto, a assinatura ficaria lenta demais." + kGenerateAgain};
    orderWork_ += AttributeOrderSteps(orderBytes_);
    if (orderWork_ > kAttributeOrderLimit)
      throw Refused{"O arquivo tem elementos com atributos demais, ou de nomes longos demais: para preparar a "
                    "assinatura, os atributos de cada elemento são postos em ordem comparando os seus nomes (e os "
                    "namespaces dos que têm prefixo) byte a byte, e, somados os bytes comparados de todos os "
                    "elementos, o arquivo passa de " + cte::Thousands(kAttributeOrderLimit) + "; mesmo um lote grande "
                    "de documentos do CT-e fica muito abaixo disso, e com tanto a assinatura ficaria lenta "
                    "demais." + kGenerateAgain};
    if (!open) scope_.Leave();
  }

  const std::string_view s_;
  const size_t n_;
  size_t i_ = 0;
  uint64_t nodes_ = 0, elementsAndAttributes_ = 0, declarations_ = 0, namespaceWork_ = 0, orderWork_ = 0;
  uint64_t typeDeclarations_ = 0;
  std::unordered_set<std::string_view> kept_;
  std::string_view recent_[64];
  NamespaceWork scope_;
  // Of the start tag being read: its declarations, its prefixed attributes,
  // and the bytes each of its attributes is ordered by.
  std::vector<NamespaceWork::Declaration> declared_;
  std::vector<std::string_view> prefixed_;
  std::vector<uint64_t> orderBytes_;
};

}  // namespace

std::string WhyRefusedBeforeParse(std::string_view bytes, std::string& decoded) {
  std::string storage;
  const ParsedText parsed = AsParsed(bytes, storage);
  if (!parsed.refusal.empty()) return parsed.refusal;
  std::string why = Scan(parsed.text).Run();
  if (why.empty() && !storage.empty() && parsed.text.data() == storage.data()) decoded = std::move(storage);
  return why;
}

std::string WhyRefusedBeforeParse(std::string_view bytes) {
  std::string decoded;
  return WhyRefusedBeforeParse(bytes, decoded);
}

}  // namespace polvenir
