#include "platform/report/report_renderer.h"

#include "common/files/regular_file.h"
#include "platform/report/report_fonts.h"

#include <zint.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace cte::report {

namespace {

EngineOptions& Options() {
  static EngineOptions options;
  return options;
}

class PageMapper {
 public:
  PageMapper(const QRectF& page, const Report& r)
      : origin_(page.topLeft()), sx_(page.width() / r.width), sy_(page.height() / r.height) {}
  QPointF Point(double x, double y) const { return origin_ + QPointF(x * sx_, y * sy_); }
  QRectF Rect(double x, double y, double w, double h) const { return {Point(x, y), QSizeF(w * sx_, h * sy_)}; }
  double Length(double mm) const { return mm * std::min(sx_, sy_); }

 private:
  QPointF origin_;
  double sx_, sy_;
};

// Each pen change is written to a PDF: the pen is set only when it changes.
void SetPen(QPainter& p, const QPen& pen) {
  if (p.pen() != pen || !CurrentEngineOptions().lightDrawing) p.setPen(pen);
}

// "#rrggbb" as a colour; the few a page uses are read once.
QColor ColorOf(const std::string& text) {
  if (!CurrentEngineOptions().lightDrawing) return QColor(QString::fromStdString(text));
  thread_local std::map<std::string, QColor, std::less<>> colors;
  auto at = colors.find(text);
  if (at == colors.end()) at = colors.emplace(text, QColor(QString::fromStdString(text))).first;
  return at->second;
}

QFont MakeFont(const TextStyle& s, double size, bool hinted) {
  QFont f(QString::fromStdString(s.font));
  f.setPointSizeF(size);
  f.setBold(s.bold);
  f.setItalic(s.italic);
  if (!hinted) {
    f.setHintingPreference(QFont::PreferNoHinting);
    // Latin text needs no shaping: without it no ligature replaces letters.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return UnhintedFont(f);
  }
  return f;
}

// A page asks for the same few fonts hundreds of times: each is made once.
QFont FontOf(const TextStyle& s, double size) {
  using Key = std::tuple<std::string, double, bool, bool, bool>;
  // Never destroyed: fonts outliving the application are not released.
  thread_local auto* fonts = new std::map<Key, QFont>;
  thread_local const QCoreApplication* app = nullptr;
  if (app != QCoreApplication::instance()) {
    fonts->clear();  // another application, another font database
    app = QCoreApplication::instance();
  }
  bool hinted = CurrentEngineOptions().hintedText;
  if (!CurrentEngineOptions().lightDrawing) return MakeFont(s, size, hinted);
  Key key{s.font, size, s.bold, s.italic, hinted};
  auto at = fonts->find(key);
  if (at == fonts->end()) at = fonts->emplace(key, MakeFont(s, size, hinted)).first;
  return at->second;
}

// The width of a text on one line. The captions of a layout come back on
// every page: each is measured once per font and resolution (dynamic texts
// fill a bounded table, emptied when full).
double AdvanceOf(const TextStyle& s, double size, const QPaintDevice* device, const QFontMetricsF& fm,
                 const QString& text) {
  if (!CurrentEngineOptions().lightDrawing) return fm.horizontalAdvance(text);
  using Key = std::tuple<std::string, double, bool, bool, bool, int, int, QString>;
  thread_local std::map<Key, double> widths;
  thread_local const QCoreApplication* app = nullptr;
  if (app != QCoreApplication::instance() || widths.size() >= 8192) {
    widths.clear();
    app = QCoreApplication::instance();
  }
  Key key{s.font, size, s.bold, s.italic, CurrentEngineOptions().hintedText, device->logicalDpiX(),
          device->logicalDpiY(), text};
  auto at = widths.find(key);
  if (at == widths.end()) at = widths.emplace(std::move(key), fm.horizontalAdvance(text)).first;
  return at->second;
}

// Sets a clip for the rest of one item, undone when the item is drawn.
class ItemClip {
 public:
  ~ItemClip() {
    if (painter_) painter_->restore();
  }
  void Set(QPainter& p, const QRectF& r) {
    if (!painter_) p.save();
    painter_ = &p;
    p.setClipRect(r);
  }

 private:
  QPainter* painter_ = nullptr;
};

// Lines of text laid out at the width, broken between words; returns the
// height they take. A word wider than the width runs past its line's end and
// sets overflow, unless anywhere lets it be broken where the line ends.
double LayOut(QTextLayout& layout, const QFont& font, double width, const TextStyle& s, QPaintDevice* device,
              bool anywhere, bool* overflow) {
  QTextOption opt;
  opt.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
  opt.setAlignment(s.align == HAlign::Justify ? Qt::AlignJustify
                   : s.align == HAlign::Center ? Qt::AlignHCenter
                   : s.align == HAlign::Right  ? Qt::AlignRight
                                               : Qt::AlignLeft);
  layout.setFont(QFont(font, device));
  layout.setTextOption(opt);
  layout.beginLayout();
  double y = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    if (line.naturalTextWidth() > width + 1.0 / 64) *overflow = true;  // beyond the layout's own rounding
  }
  layout.endLayout();
  return y;
}

// Lines in r, the box padded; box clips only what cannot fit: a line higher
// than the box.
void DrawWrapped(QPainter& p, const QRectF& box, const QRectF& r, const QString& text, const TextStyle& s,
                 ItemClip& clip) {
  QString lines = text;
  lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
  double size = s.size;
  QTextLayout layout(lines);
  bool overflow = false;
  double height = LayOut(layout, FontOf(s, size), r.width(), s, p.device(), false, &overflow);
  // A smaller size rather than a word broken in two.
  while ((height > r.height() || overflow) && size > s.minSize) {
    size = std::max(s.minSize, size - 0.25);
    layout.clearLayout();
    overflow = false;
    height = LayOut(layout, FontOf(s, size), r.width(), s, p.device(), false, &overflow);
  }
  if (overflow) {  // a word wider than the box even at the smallest size: broken where its line ends
    layout.clearLayout();
    height = LayOut(layout, FontOf(s, size), r.width(), s, p.device(), true, &overflow);
  }
  double top = r.top();
  if (height <= r.height()) {
    if (s.valign == VAlign::Middle) top += (r.height() - height) / 2;
    if (s.valign == VAlign::Bottom) top += r.height() - height;
    layout.draw(&p, QPointF(r.left(), top));
    return;
  }
  // Still too long at the smallest size: the lines that fit whole, the last
  // of them ending in "…" where the text goes on.
  int shown = 0;
  while (shown < layout.lineCount() && layout.lineAt(shown).rect().bottom() <= r.height()) ++shown;
  if (shown == 0) {
    shown = 1;  // a box lower than one line shows what it can
    clip.Set(p, box);
  }
  for (int i = 0; i + 1 < shown; ++i) layout.lineAt(i).draw(&p, QPointF(r.left(), top));
  QTextLine last = layout.lineAt(shown - 1);
  QString rest = lines.mid(last.textStart()).simplified();
  QFont font(FontOf(s, size), p.device());
  QFontMetricsF fm(font, p.device());
  // The rest on one line: whole when it fits there, else cut with the mark.
  QString cut = fm.elidedText(rest, Qt::ElideRight, r.width());
  int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignTop;
  flags |= s.align == HAlign::Center ? Qt::AlignHCenter : s.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
  p.setFont(font);
  p.drawText(QRectF(r.left(), top + last.y(), r.width(), last.height()), flags, cut);
}

// One line in box, padded by pad on the left and right; above and below the
// padding gives way to the line's height (ascenders and descenders), and
// where the box is lower than a line, the font is made smaller too.
void DrawOneLine(QPainter& p, const QRectF& box, double pad, QString text, const TextStyle& s, ItemClip& clip) {
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QRectF r = box.adjusted(pad, 0, -pad, 0);
  double size = s.size;
  QFont font = FontOf(s, size);
  // Each font tried is measured once: shaping the text is what costs.
  QFontMetricsF fm(font, p.device());
  double advance = AdvanceOf(s, size, p.device(), fm, text);
  auto tooBig = [&] { return (s.fit == Fit::Shrink && advance > r.width()) || fm.height() > box.height(); };
  auto measure = [&] {
    font = FontOf(s, size);
    fm = QFontMetricsF(font, p.device());
    advance = AdvanceOf(s, size, p.device(), fm, text);
  };
  if (tooBig()) {
    // Guess from the ratios, then step down: advances do not scale exactly.
    double ratio = fm.height() > box.height() ? box.height() / fm.height() : 1;
    if (s.fit == Fit::Shrink && advance > 0) ratio = std::min(ratio, r.width() / advance);
    size = std::max(s.minSize, size * ratio);
    measure();
    while (tooBig() && size > s.minSize) {
      size = std::max(s.minSize, size - 0.25);
      measure();
    }
  }
  if (fm.height() > box.height()) clip.Set(p, box);  // lower than a line even at the smallest size
  double vpad = std::clamp((box.height() - fm.height()) / 2, 0.0, pad);
  r.adjust(0, vpad, 0, -vpad);
  if (!CurrentEngineOptions().lightDrawing) advance = fm.horizontalAdvance(text);  // measured again, as it once was
  if (advance > r.width()) text = fm.elidedText(text, Qt::ElideRight, r.width());
  // Qt's own clip would be the padded box, which the line's height may pass.
  int flags = Qt::TextSingleLine | Qt::TextDontClip;
  flags |= s.align == HAlign::Center ? Qt::AlignHCenter : s.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
  flags |= s.valign == VAlign::Top ? Qt::AlignTop : s.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
  p.setFont(font);
  p.drawText(r, flags, text);
}

// The text cut where nothing after it could show in a box of this width,
// on one line or wrapped in this height: past twice the characters that
// would fill every line at the smallest size, each counted at the narrowest
// advance among those kept (a margin for kerning and ligatures). Blanks,
// marks and invisible characters are kept but not counted, as they may take
// no room. Laying out a run without a blank costs the square of its length,
// and a host passes what its user typed; cut, a text still overflows its box
// at every size, so its lines and its mark are drawn as the whole text's.
QString ShowableText(const QString& text, const TextStyle& s, double width, double wrapHeight,
                     const QPaintDevice* device) {
  if (text.size() <= 256 || !CurrentEngineOptions().cutLongTexts) return text;  // laid out whole at little cost
  QFont font(FontOf(s, std::min(s.size, s.minSize)), device);
  QFontMetricsF fm(font, device);
  // A box lower than a line still shows one.
  double lines = std::floor(std::min(wrapHeight / fm.height(), 1e6)) + 1;
  std::map<char32_t, double> advances;
  double narrowest = 0;
  qsizetype counted = 0;
  for (qsizetype i = 0; i < text.size();) {
    qsizetype start = i;
    char32_t c = text.at(i++).unicode();
    if (QChar::isHighSurrogate(c) && i < text.size() && text.at(i).isLowSurrogate())
      c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text.at(i++).unicode());
    switch (QChar::category(c)) {
      case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
      case QChar::Separator_Space: case QChar::Separator_Line: case QChar::Separator_Paragraph:
      case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate:
        continue;
      default: break;
    }
    auto at = advances.find(c);
    if (at == advances.end()) at = advances.emplace(c, fm.horizontalAdvance(text.mid(start, i - start))).first;
    if (at->second <= 0) continue;
    narrowest = counted ? std::min(narrowest, at->second) : at->second;
    if (++counted > 2 * lines * (width / narrowest + 1)) return text.left(i);
  }
  return text;
}

void DrawText(QPainter& p, const PageMapper& m, const Item& it, double ox, double oy, const ReportParams& params) {
  QString text = QString::fromStdString(ExpandText(it.text, params));
  if (text.isEmpty()) return;
  QRectF box = m.Rect(ox + it.x, oy + it.y, it.w, it.h);
  double pad = m.Length(it.style.padding);
  QRectF inner = box.adjusted(pad, pad, -pad, -pad);
  if (inner.width() <= 0 || box.height() <= 0) return;
  bool wraps = it.style.fit == Fit::Wrap && inner.height() > 0;
  text = ShowableText(text, it.style, inner.width(), wraps ? inner.height() : 0, p.device());
  // Texts are fitted to their boxes: a clip is set only where one cannot be.
  bool light = CurrentEngineOptions().lightDrawing;
  if (!light) p.save();
  SetPen(p, QPen(ColorOf(it.style.color)));
  {
    ItemClip clip;
    if (wraps) DrawWrapped(p, box, inner, text, it.style, clip);
    else DrawOneLine(p, box, pad, text, it.style, clip);
  }
  if (!light) p.restore();
}

void DrawImage(QPainter& p, const PageMapper& m, const Item& it, double ox, double oy, const ReportParams& params) {
  const std::string& path = params.Get(it.param);
  if (path.empty()) return;
  // Read by us, so that a FIFO or a device named as the picture is refused
  // rather than waited on or read without end. A logo is a few KB; 8 MiB
  // leaves room for a photograph.
  constexpr size_t kPictureSizeLimit = size_t{8} << 20;
  std::string bytes;
  if (cte::ReadRegularFile(path, bytes, kPictureSizeLimit) != 0) return;  // the page prints without it
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);  // the format is told by the bytes
  QImage image = reader.read();
  if (image.isNull()) return;
  QRectF box = m.Rect(ox + it.x, oy + it.y, it.w, it.h);
  QRectF target = box;
  if (it.keepAspect) {
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    target = QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
  }
  p.drawImage(target, image);
}

void DrawBarcode(QPainter& p, const PageMapper& m, const Item& it, double ox, double oy, const ReportParams& params) {
  double modules = 0;
  auto bars = Code128Bars(params.Get(it.param), it.setC, &modules);
  if (bars.empty() || modules <= 0) return;
  QRectF box = m.Rect(ox + it.x, oy + it.y, it.w, it.h);
  double unit = box.width() / modules;
  for (const auto& [start, width] : bars)
    p.fillRect(QRectF(box.left() + start * unit, box.top(), width * unit, box.height()), Qt::black);
}

void DrawItems(QPainter& p, const PageMapper& m, const std::vector<Item>& items, double ox, double oy,
               const ReportParams& params) {
  for (const Item& it : items) {
    if (!it.when.Holds(params)) continue;
    switch (it.kind) {
      case Item::Kind::Box: {
        QRectF r = m.Rect(ox + it.x, oy + it.y, it.w, it.h);
        if (!it.fill.empty()) p.fillRect(r, ColorOf(it.fill));
        if (it.lineWidth > 0) {
          SetPen(p, QPen(ColorOf(it.lineColor), m.Length(it.lineWidth)));
          if (p.brush().style() != Qt::NoBrush || !CurrentEngineOptions().lightDrawing) p.setBrush(Qt::NoBrush);
          p.drawRect(r);
        }
        break;
      }
      case Item::Kind::Line:
        if (it.lineWidth > 0) {
          SetPen(p, QPen(ColorOf(it.lineColor), m.Length(it.lineWidth), Qt::SolidLine, Qt::FlatCap));
          p.drawLine(m.Point(ox + it.x, oy + it.y), m.Point(ox + it.x2, oy + it.y2));
        }
        break;
      case Item::Kind::Text: DrawText(p, m, it, ox, oy, params); break;
      case Item::Kind::Image: DrawImage(p, m, it, ox, oy, params); break;
      case Item::Kind::Barcode: DrawBarcode(p, m, it, ox, oy, params); break;
      case Item::Kind::Group: DrawItems(p, m, it.children, ox + it.x, oy + it.y, params); break;
    }
  }
}

struct SymbolFree {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

const EngineOptions& CurrentEngineOptions() { return Options(); }
void SetEngineOptionsForTesting(const EngineOptions& options) { Options() = options; }

std::vector<std::pair<double, double>> Code128Bars(const std::string& data, bool setC, double* totalModules) {
  *totalModules = 0;
  if (data.empty()) return {};
  if (setC && (data.size() % 2 != 0 ||
               !std::all_of(data.begin(), data.end(), [](unsigned char c) { return std::isdigit(c); })))
    return {};
  // An even run of digits alone is encoded wholly in set C by the encoder.
  std::unique_ptr<zint_symbol, SymbolFree> sym(ZBarcode_Create());
  if (!sym) return {};
  sym->symbology = BARCODE_CODE128;
  sym->input_mode = DATA_MODE;
  sym->show_hrt = 0;
  int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                             static_cast<int>(data.size()), 0);
  if (rc >= ZINT_ERROR || !sym->vector) return {};
  if (sym->width <= 0 || sym->vector->width <= 0) return {};
  // The vector is drawn at the encoder's scale: bring it back to modules.
  double perModule = sym->vector->width / sym->width;
  std::vector<std::pair<double, double>> bars;
  for (const zint_vector_rect* r = sym->vector->rectangles; r; r = r->next)
    if (r->colour != 8) bars.emplace_back(r->x / perModule, r->width / perModule);  // 8 is white
  std::sort(bars.begin(), bars.end());
  *totalModules = sym->width;
  return bars;
}

void PaintReport(QPainter& painter, const QRectF& page, const Report& report, const ReportParams& params) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  DrawItems(painter, PageMapper(page, report), report.items, 0, 0, params);
  painter.restore();
}

}  // namespace cte::report
