/*
 * Turns a report project XML file into a Project, and shares parsed projects between callers while
 * their file stays unchanged. Reader walks the root element with libxml2, collecting stored params
 * and reports; each report's items are read recursively, with style attributes passed down from
 * report to group to text. Every unknown element or bad value stops the load through Fail, which
 * throws ReportError with the file and line. LoadProjectFile parses anew on each call, while
 * SharedProjectFile stats the file before and after parsing and keeps the result only when both
 * stats agree.
 */
#include "platform/report/report_project.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace cte::report {

namespace {

// Deleters that let unique_ptr free libxml2's document and parser context on every exit path, the
// throwing ones included.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// Reads one project file; each failure names the file and the line.
class Reader {
 public:
  explicit Reader(std::string fileName) : file_(std::move(fileName)) {}

  Project Read() {
    std::error_code ec;
    // The error_code form never throws: a missing path, a directory or an unreadable entry all
    // give false and the "not found" error.
    if (!std::filesystem::is_regular_file(file_, ec))
      throw ReportError("Arquivo de projeto de relatório não encontrado: " + file_);
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw ReportError("Sem memória para ler o projeto de relatório " + file_);
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadFile(ctxt.get(), file_.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
      const xmlError* e = xmlCtxtGetLastError(ctxt.get());
      std::string why = e && e->message ? e->message : "erro de leitura";
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      throw ReportError("Projeto de relatório inválido (" + file_ + ", linha " + std::to_string(e ? e->line : 0) +
                        "): " + why);
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // Fail never returns, so from here on root is a <reportProject> element.
    if (!root || Name(root) != "reportProject") Fail(root, "o elemento raiz deve ser <reportProject>");

    Project project;
    project.fileName = file_;
    for (xmlNode* n = root->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (Name(n) == "param") {
        // Stored params keep file order, and duplicates stay as separate entries; the value is the
        // element's whole text content.
        project.storedParams.emplace_back(Required(n, "name"), Content(n));
      } else if (Name(n) == "report") {
        project.reports.push_back(ReadReport(n));
      } else {
        Fail(n, "elemento desconhecido <" + Name(n) + ">");
      }
    }
    return project;
  }

 private:
  [[noreturn]] void Fail(const xmlNode* n, const std::string& why) const {
    throw ReportError("Projeto de relatório inválido (" + file_ + ", linha " +
                      std::to_string(n ? xmlGetLineNo(n) : 0) + "): " + why);
  }

  static std::string Name(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

  static std::optional<std::string> Attr(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
  }

  std::string Required(const xmlNode* n, const char* name) const {
    auto v = Attr(n, name);
    // An attribute present but empty, such as name="", is refused just like a missing one.
    if (!v || v->empty()) Fail(n, std::string("falta o atributo ") + name + " em <" + Name(n) + ">");
    return *v;
  }

  static std::string Content(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
  }

  double Number(const xmlNode* n, const char* name, double fallback) const {
    auto v = Attr(n, name);
    if (!v) return fallback;
    double d = 0;
    // from_chars is locale-independent and must consume the whole text: "12.5" passes, while
    // "12,5" or "12.5mm" stop early and fail, as does anything outside ±10000.
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), d);
    if (ec != std::errc() || end != v->data() + v->size() || d < -10000 || d > 10000)
      Fail(n, std::string("número inválido em ") + name + "=\"" + *v + "\"");
    return d;
  }

  bool Flag(const xmlNode* n, const char* name, bool fallback) const {
    auto v = Attr(n, name);
    if (!v) return fallback;
    if (*v == "1" || *v == "true") return true;
    if (*v == "0" || *v == "false") return false;
    // Only the four exact spellings are accepted; "yes" or "True" fail.
    Fail(n, std::string("valor inválido em ") + name + "=\"" + *v + "\" (use 1 ou 0)");
  }

  template <class E>
  E Choice(const xmlNode* n, const char* name, E fallback, std::initializer_list<std::pair<const char*, E>> options) const {
    auto v = Attr(n, name);
    if (!v) return fallback;
    for (const auto& [text, value] : options)
      if (*v == text) return value;
    Fail(n, std::string("valor inválido em ") + name + "=\"" + *v + "\"");
  }

  std::string Color(const xmlNode* n, const char* name, const std::string& fallback) const {
    auto v = Attr(n, name);
    if (!v) return fallback;
    // Exactly seven characters, "#" plus six hex digits of either case: "#1a2B3c" passes, "#abc"
    // fails.
    bool ok = v->size() == 7 && (*v)[0] == '#' &&
              v->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) Fail(n, std::string("cor inválida em ") + name + "=\"" + *v + "\" (use #rrggbb)");
    return *v;
  }

  // Starts from the inherited style and overrides only the attributes present here; the size check
  // runs on the merged values, so an inherited size also has to be positive.
  TextStyle Style(const xmlNode* n, TextStyle s) const {
    if (auto f = Attr(n, "font")) s.font = *f;
    s.size = Number(n, "size", s.size);
    s.minSize = Number(n, "minSize", s.minSize);
    if (s.size <= 0 || s.minSize <= 0) Fail(n, "tamanho de fonte deve ser positivo");
    s.bold = Flag(n, "bold", s.bold);
    s.italic = Flag(n, "italic", s.italic);
    s.align = Choice(n, "align", s.align,
                     {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right},
                      {"justify", HAlign::Justify}});
    s.valign = Choice(n, "valign", s.valign, {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}});
    s.fit = Choice(n, "fit", s.fit, {{"shrink", Fit::Shrink}, {"wrap", Fit::Wrap}, {"clip", Fit::Clip}});
    s.padding = Number(n, "padding", s.padding);
    s.color = Color(n, "color", s.color);
    return s;
  }

  // Splits on "|" first, then each alternative on "&": "A&B|C" gives anyOf {{A, B}, {C}}. An item
  // without when keeps an empty Condition.
  Condition When(const xmlNode* n) const {
    Condition c;
    auto v = Attr(n, "when");
    if (!v) return c;
    std::string_view all(*v);
    while (true) {
      size_t bar = all.find('|');
      std::string_view alt = all.substr(0, bar);
      std::vector<Term> terms;
      while (true) {
        size_t amp = alt.find('&');
        terms.push_back(ParseTerm(n, alt.substr(0, amp)));
        if (amp == std::string_view::npos) break;
        alt.remove_prefix(amp + 1);
      }
      c.anyOf.push_back(std::move(terms));
      if (bar == std::string_view::npos) break;
      all.remove_prefix(bar + 1);
    }
    return c;
  }

  // "Tipo!=1" gives Differs, name "Tipo", value "1"; "!Logo" gives Empty on "Logo"; a bare "Logo"
  // keeps Term's default op. An empty piece, as in "A||B", leaves an empty name and fails below.
  Term ParseTerm(const xmlNode* n, std::string_view t) const {
    auto trim = [](std::string_view s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return s;
    };
    t = trim(t);
    Term term;
    size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
      bool differs = eq > 0 && t[eq - 1] == '!';
      term.op = differs ? Term::Op::Differs : Term::Op::Equals;
      term.name = trim(t.substr(0, differs ? eq - 1 : eq));
      term.value = t.substr(eq + 1);
    } else if (!t.empty() && t[0] == '!') {
      term.op = Term::Op::Empty;
      term.name = trim(t.substr(1));
    } else {
      term.name = t;
    }
    // A name still holding a space or "!", as from "!!A" or "A B", is refused; the message quotes
    // the whole when attribute.
    if (term.name.empty() || term.name.find_first_of(" !") != std::string::npos)
      Fail(n, "condição inválida em when=\"" + *Attr(n, "when") + "\"");
    return term;
  }

  Mask MaskNamed(const xmlNode* n, std::string_view name) const {
    auto m = MaskByName(name);
    if (!m) Fail(n, "máscara desconhecida \"" + std::string(name) + "\"");
    return *m;
  }

  // "CNPJ: {CNPJ_Emi|cnpj}" into pieces; "{{" and "}}" are braces.
  std::vector<TextPiece> Template(const xmlNode* n, std::string_view s) const {
    std::vector<TextPiece> pieces;
    std::string literal;
    for (size_t i = 0; i < s.size(); ++i) {
      // A doubled brace adds one brace to the literal, and the extra increment skips its twin.
      if ((s[i] == '{' || s[i] == '}') && i + 1 < s.size() && s[i + 1] == s[i]) {
        literal += s[i++];
      } else if (s[i] == '{') {
        size_t close = s.find('}', i);
        if (close == std::string_view::npos) Fail(n, "\"{\" sem \"}\" no texto");
        // For "{CNPJ_Emi|cnpj}", ref is "CNPJ_Emi|cnpj": param CNPJ_Emi, mask cnpj; without a bar
        // the piece has Mask::None.
        std::string_view ref = s.substr(i + 1, close - i - 1);
        size_t bar = ref.find('|');
        TextPiece p;
        p.param = ref.substr(0, bar);
        if (p.param.empty()) Fail(n, "referência vazia \"{}\" no texto");
        if (bar != std::string_view::npos) p.mask = MaskNamed(n, ref.substr(bar + 1));
        // The pending literal is flushed first so pieces keep their order in the text.
        if (!literal.empty()) pieces.push_back({std::move(literal), {}, Mask::None});
        literal.clear();
        pieces.push_back(std::move(p));
        i = close;
      } else if (s[i] == '}') {
        Fail(n, "\"}\" sem \"{\" no texto");
      } else {
        literal += s[i];
      }
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), {}, Mask::None});
    return pieces;
  }

  void Box(const xmlNode* n, Item& it) const {
    it.x = Number(n, "x", 0);
    it.y = Number(n, "y", 0);
    it.w = Number(n, "w", 0);
    it.h = Number(n, "h", 0);
    if (it.w < 0 || it.h < 0) Fail(n, "largura e altura não podem ser negativas");
  }

  Item ReadItem(const xmlNode* n, const TextStyle& inherited) const {
    Item it;
    // The source line is kept on the item so later messages can point back into the file.
    it.sourceLine = static_cast<int>(xmlGetLineNo(n));
    it.when = When(n);
    std::string name = Name(n);
    if (name == "box" || name == "line") {
      it.kind = name == "box" ? Item::Kind::Box : Item::Kind::Line;
      if (it.kind == Item::Kind::Box) {
        Box(n, it);
        it.fill = Color(n, "fill", "");
      } else {
        it.x = Number(n, "x1", 0);
        it.y = Number(n, "y1", 0);
        it.x2 = Number(n, "x2", 0);
        it.y2 = Number(n, "y2", 0);
      }
      // Without a line attribute the width is the Item default; 0 draws no border or line.
      it.lineWidth = Number(n, "line", it.lineWidth);
      if (it.lineWidth < 0) Fail(n, "espessura de linha negativa");
      it.lineColor = Color(n, "lineColor", it.lineColor);
    } else if (name == "text" || name == "field") {
      it.kind = Item::Kind::Text;
      Box(n, it);
      it.style = Style(n, inherited);
      if (name == "text") {
        it.text = Template(n, Content(n));
      } else {
        auto mask = Attr(n, "mask");
        // A field is one piece with an empty literal: the parameter, with its mask if named.
        it.text.push_back({{}, Required(n, "param"), mask ? MaskNamed(n, *mask) : Mask::None});
      }
    } else if (name == "image" || name == "barcode") {
      it.kind = name == "image" ? Item::Kind::Image : Item::Kind::Barcode;
      Box(n, it);
      it.param = Required(n, "param");
      if (it.kind == Item::Kind::Image) it.keepAspect = Flag(n, "keepAspect", true);
      else it.setC = Choice(n, "set", true, {{"C", true}, {"auto", false}});
    } else if (name == "group") {
      it.kind = Item::Kind::Group;
      it.x = Number(n, "x", 0);
      it.y = Number(n, "y", 0);
      // A group has no width or height; its style attributes become the inherited style of
      // everything inside it.
      it.children = ReadItems(n, Style(n, inherited));
    } else {
      Fail(n, "elemento desconhecido <" + name + ">");
    }
    return it;
  }

  std::vector<Item> ReadItems(const xmlNode* parent, const TextStyle& style) const {
    std::vector<Item> items;
    for (const xmlNode* n = parent->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE) items.push_back(ReadItem(n, style));
    return items;
  }

  Report ReadReport(const xmlNode* n) const {
    Report r;
    r.name = Required(n, "name");
    r.landscape = Choice(n, "orientation", false, {{"portrait", false}, {"landscape", true}});
    // The Report defaults are portrait, so landscape just swaps width and height.
    if (r.landscape) std::swap(r.width, r.height);
    // The report's own style attributes are laid over the default TextStyle and become the base
    // for all its items.
    r.items = ReadItems(n, Style(n, TextStyle{}));
    return r;
  }

  std::string file_;
};

}  // namespace

Project LoadProjectFile(const std::string& fileName) { return Reader(fileName).Read(); }

namespace {

// Two stats are the same file only when device, inode, size and the modification time to the
// nanosecond all match.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::optional<FileIdentity> IdentityOf(const std::string& fileName) {
  struct stat st {};
  // A failed stat or a path that is not a regular file gives no identity, which turns caching off
  // for that call.
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

struct Parsed {
  FileIdentity identity;
  std::shared_ptr<const Project> project;
};

}  // namespace

std::shared_ptr<const Project> SharedProjectFile(const std::string& fileName) {
  static std::mutex lock;
  static std::map<std::string, Parsed> parsed;
  auto before = IdentityOf(fileName);
  if (before) {
    std::lock_guard guard(lock);
    auto at = parsed.find(fileName);
    // A cached project is returned only when the file's identity still matches the one it was
    // parsed from.
    if (at != parsed.end() && at->second.identity == *before) return at->second.project;
  }
  // Parsed outside the lock: a slow file does not hold up other projects.
  auto project = std::make_shared<const Project>(LoadProjectFile(fileName));
  auto after = IdentityOf(fileName);
  std::lock_guard guard(lock);
  // Two threads may parse the same file at once; each returns its own copy, and the later store
  // replaces the earlier entry.
  if (before && after && *before == *after) parsed[fileName] = {*after, project};
  else parsed.erase(fileName);  // changed while being read: the next call reads it again
  return project;
}

}  // namespace cte::report
