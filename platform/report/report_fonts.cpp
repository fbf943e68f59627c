#include "platform/report/report_fonts.h"

#include <QFontDatabase>
#include <QRawFont>
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace cte::report {

namespace {

uint32_t Read16(const QByteArray& b, qsizetype at) {
  return (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]);
}
uint32_t Read32(const QByteArray& b, qsizetype at) { return (Read16(b, at) << 16) | Read16(b, at + 2); }
void Put16(QByteArray& b, uint32_t v) {
  b.append(char(v >> 8));
  b.append(char(v));
}
void Put32(QByteArray& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xffff);
}
void Set16(QByteArray& b, qsizetype at, uint32_t v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v);
}

// Every table a TrueType font may carry that layout or drawing reads; the
// hinting programs ('fpgm', 'prep') are left out on purpose.
constexpr const char* kTables[] = {"OS/2", "cmap", "cvt ", "gasp", "glyf", "head", "hhea", "hmtx", "kern", "loca",
                                   "maxp", "name", "post", "hdmx", "LTSH", "VDMX", "vhea", "vmtx", "GDEF", "GPOS",
                                   "GSUB", "BASE", "JSTF", "MATH", "PCLT", "meta", "COLR", "CPAL", "morx", "kerx",
                                   "feat", "trak", "bsln", "opbd", "prop", "lcar", "just", "mort"};

// The glyphs without their instructions, and the offsets of the new table
// (long form). Empty when the tables do not read as TrueType outlines.
std::optional<std::pair<QByteArray, QByteArray>> GlyphsWithoutInstructions(const QByteArray& glyf,
                                                                         const QByteArray& loca, bool longLoca,
                                                                         uint32_t glyphs) {
  if (loca.size() < qsizetype((glyphs + 1) * (longLoca ? 4 : 2))) return std::nullopt;
  auto offset = [&](uint32_t i) -> qsizetype { return longLoca ? Read32(loca, i * 4) : Read16(loca, i * 2) * 2; };
  QByteArray outGlyf, outLoca;
  for (uint32_t i = 0; i < glyphs; ++i) {
    Put32(outLoca, uint32_t(outGlyf.size()));
    qsizetype start = offset(i), end = offset(i + 1);
    if (end < start || end > glyf.size()) return std::nullopt;
    if (end == start) continue;
    QByteArray g = glyf.mid(start, end - start);
    if (g.size() < 10) return std::nullopt;
    int16_t contours = int16_t(Read16(g, 0));
    if (contours >= 0) {
      qsizetype at = 10 + 2 * contours;
      if (at + 2 > g.size()) return std::nullopt;
      qsizetype length = Read16(g, at);
      if (at + 2 + length > g.size()) return std::nullopt;
      g.remove(at + 2, length);
      Set16(g, at, 0);
    } else {
      qsizetype at = 10;
      uint32_t flags = 0;
      do {
        if (at + 4 > g.size()) return std::nullopt;
        flags = Read16(g, at);
        Set16(g, at, flags & ~0x0100u);  // no instructions follow
        at += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008) at += 2;
        else if (flags & 0x0040) at += 4;
        else if (flags & 0x0080) at += 8;
      } while (flags & 0x0020);
      if (at > g.size()) return std::nullopt;
      g.truncate(at);
    }
    while (g.size() % 4) g.append('\0');
    outGlyf.append(g);
  }
  Put32(outLoca, uint32_t(outGlyf.size()));
  return std::make_pair(outGlyf, outLoca);
}

// The naming table with every family name replaced by family (ASCII).
std::optional<QByteArray> Renamed(const QByteArray& name, const QByteArray& family) {
  if (name.size() < 6) return std::nullopt;
  uint32_t count = Read16(name, 2), strings = Read16(name, 4);
  if (name.size() < qsizetype(6 + 12 * count)) return std::nullopt;
  QByteArray utf16;
  for (char c : family) Put16(utf16, uint8_t(c));
  QByteArray records, storage;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    qsizetype r = 6 + 12 * i;
    uint32_t platform = Read16(name, r), encoding = Read16(name, r + 2), language = Read16(name, r + 4),
             id = Read16(name, r + 6), length = Read16(name, r + 8), offset = Read16(name, r + 10);
    if (language >= 0x8000) continue;  // tagged languages live in a table form not written here
    QByteArray text;
    if (id == 1 || id == 16 || id == 21) text = platform == 1 ? family : utf16;
    else if (strings + offset + length <= uint32_t(name.size())) text = name.mid(strings + offset, length);
    else return std::nullopt;
    for (uint32_t v : {platform, encoding, language, id, uint32_t(text.size()), uint32_t(storage.size())})
      Put16(records, v);
    storage.append(text);
    ++kept;
  }
  QByteArray out;
  Put16(out, 0);
  Put16(out, kept);
  Put16(out, 6 + 12 * kept);
  return out + records + storage;
}

// The Unicode map of the full repertoire (format 12, or nothing) as one
// array from U+0000 (format 10): the same characters to the same glyphs, each
// found at once where a search through the ranges would take a dozen steps.
// A PDF writer looks up every character of the basic plane in each font it
// embeds, to say which characters the glyphs are.
std::optional<QByteArray> DirectUnicodeMap(const QByteArray& cmap, uint32_t* last) {
  if (cmap.size() < 4) return std::nullopt;
  uint32_t count = Read16(cmap, 2);
  for (uint32_t i = 0; i < count && 4 + 8 * (i + 1) <= uint32_t(cmap.size()); ++i) {
    uint32_t platform = Read16(cmap, 4 + 8 * i), encoding = Read16(cmap, 6 + 8 * i), at = Read32(cmap, 8 + 8 * i);
    if (platform != 3 || encoding != 10 || at + 16 > uint32_t(cmap.size()) || Read16(cmap, at) != 12) continue;
    uint32_t groups = Read32(cmap, at + 12);
    if (at + 16 + uint64_t(groups) * 12 > uint32_t(cmap.size()) || groups == 0) return std::nullopt;
    *last = Read32(cmap, at + 16 + (groups - 1) * 12 + 4);
    if (*last > 0x2FFFF) return std::nullopt;  // too wide for one array
    std::vector<uint16_t> glyphs(*last + 1, 0);
    for (uint32_t g = 0; g < groups; ++g) {
      qsizetype r = at + 16 + g * 12;
      uint32_t start = Read32(cmap, r), end = Read32(cmap, r + 4), glyph = Read32(cmap, r + 8);
      if (start > end || end > *last) return std::nullopt;
      for (uint32_t c = start; c <= end; ++c) glyphs[c] = uint16_t(glyph + (c - start));
    }
    QByteArray out;
    Put16(out, 0);  // version
    Put16(out, 1);  // one map
    Put16(out, 3);
    Put16(out, 10);
    Put32(out, 12);
    Put16(out, 10);
    Put16(out, 0);
    Put32(out, 20 + 2 * uint32_t(glyphs.size()));
    Put32(out, 0);  // language
    Put32(out, 0);  // from U+0000
    Put32(out, uint32_t(glyphs.size()));
    for (uint16_t g : glyphs) Put16(out, g);
    return out;
  }
  return std::nullopt;
}

uint32_t Checksum(const QByteArray& table) {
  uint32_t sum = 0;
  QByteArray padded = table;
  while (padded.size() % 4) padded.append('\0');
  for (qsizetype i = 0; i < padded.size(); i += 4) sum += Read32(padded, i);
  return sum;
}

// The face of raw as a font file without hinting programs, its families
// renamed to family. Empty when raw is not a TrueType-outline font.
QByteArray CopyWithoutHinting(const QRawFont& raw, const QByteArray& family, uint32_t* lastCharacter) {
  std::map<QByteArray, QByteArray> tables;
  for (const char* tag : kTables) {
    QByteArray t = raw.fontTable(tag);
    if (!t.isEmpty()) tables[tag] = t;
  }
  for (const char* needed : {"head", "maxp", "glyf", "loca", "name", "cmap", "hhea", "hmtx"})
    if (!tables.count(needed)) return {};
  QByteArray& head = tables["head"];
  const QByteArray& maxp = tables["maxp"];
  if (head.size() < 54 || maxp.size() < 6) return {};
  auto glyphs = GlyphsWithoutInstructions(tables["glyf"], tables["loca"], Read16(head, 50) != 0, Read16(maxp, 4));
  auto name = Renamed(tables["name"], family);
  if (!glyphs || !name) return {};
  tables["glyf"] = glyphs->first;
  tables["loca"] = glyphs->second;
  tables["name"] = *name;
  *lastCharacter = 0;
  if (auto direct = DirectUnicodeMap(tables["cmap"], lastCharacter)) tables["cmap"] = *direct;
  // maxp keeps its instruction sizes: a font that declares none would be
  // handed to the autohinter instead.
  Set16(head, 50, 1);
  head.replace(8, 4, QByteArray(4, '\0'));

  QByteArray out;
  uint32_t n = uint32_t(tables.size()), pow = 1, log = 0;
  while (pow * 2 <= n) pow *= 2, ++log;
  Put32(out, 0x00010000);
  Put16(out, n);
  Put16(out, pow * 16);
  Put16(out, log);
  Put16(out, n * 16 - pow * 16);
  uint32_t at = 12 + 16 * n;
  QByteArray body;
  for (const auto& [tag, data] : tables) {  // std::map: tags in byte order, as the directory needs
    out.append(tag.leftJustified(4, ' ', true));
    Put32(out, Checksum(data));
    Put32(out, at + uint32_t(body.size()));
    Put32(out, uint32_t(data.size()));
    body.append(data);
    while (body.size() % 4) body.append('\0');
  }
  return out + body;
}

// Whether both fonts give each character below end the same glyph.
bool SameCharacters(const QRawFont& a, const QRawFont& b, uint32_t end) {
  QList<char32_t> characters(end);
  for (uint32_t c = 0; c < end; ++c) characters[c] = c;
  QString text = QString::fromUcs4(characters.constData(), characters.size());
  int count = int(text.size());
  QList<quint32> ga(count), gb(count);
  int na = count, nb = count;
  if (!a.glyphIndexesForChars(text.constData(), count, ga.data(), &na) ||
      !b.glyphIndexesForChars(text.constData(), count, gb.data(), &nb))
    return false;
  return na == nb && ga.mid(0, na) == gb.mid(0, nb);
}

using FaceKey = std::tuple<QString, int, bool, int>;

// The private family standing for a face, made on first use; empty when the
// face is drawn as it is.
QString PrivateFamily(const QFont& base) {
  static std::mutex lock;
  struct Copy {
    int id = -1;  // in the application's font database
    QString family;
  };
  static std::map<FaceKey, Copy> copies;
  FaceKey key{base.family(), base.weight(), base.italic(), base.stretch()};
  std::lock_guard guard(lock);
  auto at = copies.find(key);
  // A new application starts with no application fonts: the copy is made again.
  if (at != copies.end() && (at->second.id < 0 || !QFontDatabase::applicationFontFamilies(at->second.id).isEmpty()))
    return at->second.family;
  Copy& made = copies[key];
  made = {};
  QString& family = made.family;
  QRawFont raw = QRawFont::fromFont(base);
  if (!raw.isValid()) return family;
  static qulonglong madeCount = 0;
  QByteArray name = "CteUnhinted" + QByteArray::number(++madeCount);
  uint32_t lastCharacter = 0;
  QByteArray data = CopyWithoutHinting(raw, name, &lastCharacter);
  if (data.isEmpty()) return family;
  int id = QFontDatabase::addApplicationFontFromData(data);
  if (id < 0) return family;
  // Only when the copy is the same face to whoever lays out text with it.
  QFont copy(base);
  copy.setFamily(QString::fromLatin1(name));
  QRawFont check = QRawFont::fromFont(copy);
  bool same = check.isValid() && check.familyName() == QString::fromLatin1(name);
  for (const char* tag : {"hmtx", "hhea", "OS/2", "kern", "GPOS", "GSUB", "post"})
    same = same && check.fontTable(tag) == raw.fontTable(tag);
  same = same && SameCharacters(raw, check, std::max<uint32_t>(lastCharacter, 0xFFFF) + 1);
  if (same) {
    family = QString::fromLatin1(name);
    made.id = id;
  } else {
    QFontDatabase::removeApplicationFont(id);
  }
  return family;
}

}  // namespace

QFont UnhintedFont(const QFont& base) {
  QString family = PrivateFamily(base);
  if (family.isEmpty()) return base;
  QFont f(base);
  f.setFamily(family);
  return f;
}

}  // namespace cte::report
