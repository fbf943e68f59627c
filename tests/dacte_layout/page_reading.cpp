/*
 * Turns a report's items into the texts and barcode box it would draw, and reads a rendered PDF
 * back by calling pdftotext, pdftoppm, pdfunite and zbarimg through the shell. Page rasters are
 * cached in one process-wide map keyed by PDF path and resolution. An entry counts as current only
 * while the PDF's size and write time are unchanged, so PageRaster, DrawPages, ZbarCode128 and
 * TallestEmptyBand reuse one drawing per PDF state. The barcode and quiet-zone readers crop their
 * own 600 dpi images and delete them afterwards, and ZintCode128Modules gives the reference module
 * string to compare with.
 */
#include "tests/dacte_layout/page_reading.h"

#include <zint.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "tests/report/test_support.h"

namespace dacte::layout {

namespace {

namespace fs = std::filesystem;

// One point is 1/72 inch, so 72 pt gives 25.4 mm.
constexpr double kMmPerPoint = 25.4 / 72;
// This must agree with the literal "-r 600" in the pdftoppm commands of PdfBarcodeModules and
// BarcodeQuietZone, which turn millimetres into pixels with it.
constexpr double kDpi = 600;

// Walks the tree recursively, skipping any item whose condition fails for params. Text items with
// an empty expansion are dropped.
void Collect(const std::vector<cte::report::Item>& items, double ox, double oy,
             const cte::report::ReportParams& params, std::vector<DrawnText>& texts, std::optional<Rect>& barcode) {
  using Kind = cte::report::Item::Kind;
  for (const auto& it : items) {
    if (!it.when.Holds(params)) continue;
    if (it.kind == Kind::Group) {
      // Child coordinates are relative to the group: a group at x=10 holding a child at x=5 places
      // the child at 15.
      Collect(it.children, ox + it.x, oy + it.y, params, texts, barcode);
    } else if (it.kind == Kind::Text) {
      std::string text = cte::report::ExpandText(it.text, params);
      if (!text.empty())
        texts.push_back({{ox + it.x, oy + it.y, it.w, it.h}, text, it.style.size,
                         it.style.fit == cte::report::Fit::Wrap, it.sourceLine});
    } else if (it.kind == Kind::Barcode && !barcode && !params.Get(it.param).empty()) {
      // Only the first barcode with a non-empty parameter is kept, because later ones find barcode
      // already set.
      barcode = Rect{ox + it.x, oy + it.y, it.w, it.h};
    }
  }
}

// "&amp;" comes last so "&amp;lt;" becomes "&lt;" and is not decoded twice into "<".
std::string Unescape(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEntities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
  return s;
}

// A drawn page and the state of the PDF it was drawn from.
struct Raster {
  // The size and write time identify which state of the PDF was drawn; an empty file means the
  // drawing failed.
  std::uintmax_t size = 0;
  fs::file_time_type written;
  std::string file;
};

// This is a function-local static, built on first use and shared by every call for the life of the
// test program.
std::map<std::pair<std::string, int>, Raster>& Drawn() {
  static std::map<std::pair<std::string, int>, Raster> drawn;
  return drawn;
}

// Returns none when the PDF is missing or its size or time can't be read; the file field is left
// empty.
std::optional<Raster> StateOf(const std::string& pdf) {
  std::error_code ec;
  Raster state;
  state.size = fs::file_size(pdf, ec);
  if (ec) return std::nullopt;
  state.written = fs::last_write_time(pdf, ec);
  if (ec) return std::nullopt;
  return state;
}

// Whether the page drawn from pdf at dpi is of the PDF as it is now.
bool DrawnAsItIs(const std::string& pdf, int dpi, const Raster& now) {
  // An entry whose drawing failed never matches, so a failed page is tried again on the next call.
  auto known = Drawn().find({pdf, dpi});
  return known != Drawn().end() && !known->second.file.empty() && known->second.size == now.size &&
         known->second.written == now.written;
}

// For example "a.pdf" at 150 dpi gives "a.pdf.page150.pgm". The callers hand pdftoppm this name
// minus ".pgm", because pdftoppm adds the extension itself.
std::string RasterName(const std::string& pdf, int dpi) { return pdf + ".page" + std::to_string(dpi) + ".pgm"; }

// A plain gray map: a page is written and read in a fraction of the time a
// PNG takes.
std::string Pdftoppm(int dpi) { return "pdftoppm -r " + std::to_string(dpi) + " -gray "; }

// Lets unique_ptr free the zint symbol on every return path of ZintCode128Modules.
struct SymbolFree {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

// Each ligature is three UTF-8 bytes and is replaced by its plain letters, e.g. "ﬁ" becomes "fi".
std::string WithoutLigatures(std::string s) {
  static const std::pair<const char*, const char*> kLigatures[] = {
      {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
  for (const auto& [from, to] : kLigatures)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
  return s;
}

std::string PageRaster(const std::string& pdf, int dpi) {
  std::optional<Raster> now = StateOf(pdf);
  if (!now) return {};
  if (DrawnAsItIs(pdf, dpi, *now)) return Drawn()[{pdf, dpi}].file;
  std::string file = RasterName(pdf, dpi);
  std::error_code ec;
  // Removing any old raster first means the exists check below can only see a file this run wrote.
  fs::remove(file, ec);
  cte::testing::CommandOutput(Pdftoppm(dpi) + "-singlefile -f 1 -l 1 '" + pdf + "' '" +
                              file.substr(0, file.size() - 4) + "' 2>/dev/null");
  now->file = fs::exists(file, ec) ? file : "";
  Drawn()[{pdf, dpi}] = *now;
  return now->file;
}

// Collects the PDFs not yet drawn in their present state and, when there are two or more, joins
// them with pdfunite and renders them in one run.
void DrawPages(const std::vector<std::string>& pdfs, int dpi) {
  std::vector<std::string> todo;
  std::vector<Raster> states;
  std::string joined = "pdfunite";
  for (const std::string& pdf : pdfs) {
    std::optional<Raster> now = StateOf(pdf);
    // PDFs that can't be stat'ed, or that are already drawn as they are, are left out of the
    // batch.
    if (!now || DrawnAsItIs(pdf, dpi, *now)) continue;
    todo.push_back(pdf);
    states.push_back(*now);
    joined += " '" + pdf + "'";
  }
  if (todo.size() < 2) {
    for (const std::string& pdf : todo) PageRaster(pdf, dpi);
    return;
  }
  // One file of all the pages, drawn by one pdftoppm into a folder of its own.
  static int batches = 0;
  // A counter in the folder name keeps successive batches apart.
  fs::path folder = fs::path(todo.front()).parent_path() / ("pages" + std::to_string(++batches));
  std::error_code ec;
  fs::create_directory(folder, ec);
  std::string all = (folder / "all.pdf").string();
  // The "&&" runs pdftoppm only if pdfunite succeeded; pages come out as p-1.pgm, p-2.pgm and so
  // on.
  cte::testing::CommandOutput(joined + " '" + all + "' 2>/dev/null && " + Pdftoppm(dpi) + "'" + all + "' '" +
                              (folder / "p").string() + "' 2>/dev/null");
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".pgm") pages.push_back(entry.path());
  // pdftoppm numbers the pages with as many digits as the last one needs.
  std::sort(pages.begin(), pages.end());
  // Pages are matched to PDFs by order only when the counts agree. Three PDFs where one has two
  // pages give four images, so none is renamed and the PageRaster loop draws each PDF alone.
  if (pages.size() == todo.size()) {
    for (size_t i = 0; i < todo.size(); ++i) {
      std::string file = RasterName(todo[i], dpi);
      fs::rename(pages[i], file, ec);
      states[i].file = ec ? "" : file;
      Drawn()[{todo[i], dpi}] = states[i];
    }
  }
  // Deletes the joined PDF and any page that was not renamed.
  fs::remove_all(folder, ec);
  // A PDF of more than one page, or one pdfunite could not read: each alone.
  for (const std::string& pdf : todo) PageRaster(pdf, dpi);
}

// The tolerances widen this box on every side: with x=10, w=20 and tolX=1, other must lie within 9
// to 31 mm.
bool Rect::Holds(const Rect& o, double tolX, double tolY) const {
  return o.x >= x - tolX && o.Right() <= Right() + tolX && o.y >= y - tolY && o.Bottom() <= Bottom() + tolY;
}

// Runs the same walk as DrawnBarcode and keeps only the texts.
std::vector<DrawnText> DrawnTexts(const cte::report::Report& report, const cte::report::ReportParams& params) {
  std::vector<DrawnText> texts;
  std::optional<Rect> barcode;
  Collect(report.items, 0, 0, params, texts, barcode);
  return texts;
}

std::optional<Rect> DrawnBarcode(const cte::report::Report& report, const cte::report::ReportParams& params) {
  std::vector<DrawnText> texts;
  std::optional<Rect> barcode;
  Collect(report.items, 0, 0, params, texts, barcode);
  return barcode;
}

// pdftotext gives corners in points; each box is converted to millimetres with width xMax-xMin.
// The regex depends on the attributes appearing in this order.
std::vector<PdfWord> PdfWords(const std::string& pdf) {
  std::string xml = cte::testing::PdfText(pdf, "-bbox -f 1 -l 1");
  std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it) {
    double x0 = std::stod((*it)[1]) * kMmPerPoint, y0 = std::stod((*it)[2]) * kMmPerPoint;
    double x1 = std::stod((*it)[3]) * kMmPerPoint, y1 = std::stod((*it)[4]) * kMmPerPoint;
    words.push_back({{x0, y0, x1 - x0, y1 - y0}, WithoutLigatures(Unescape((*it)[5]))});
  }
  return words;
}

// Crops the box from the page at 600 dpi and samples the middle row at the centre of each module.
// A 1200 px crop with 100 modules is read at columns 6, 18, 30 and so on.
std::string PdfBarcodeModules(const std::string& pdf, const Rect& box, int modules) {
  auto px = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kDpi)); };
  int x = px(box.x), y = px(box.y), w = px(box.Right()) - x, h = px(box.Bottom()) - y;
  std::string prefix = pdf + ".bars";
  cte::testing::CommandOutput("pdftoppm -r 600 -gray -singlefile -f 1 -l 1 -x " + std::to_string(x) + " -y " +
                              std::to_string(y) + " -W " + std::to_string(w) + " -H " + std::to_string(h) + " '" +
                              pdf + "' '" + prefix + "' 2>/dev/null");
  QImage image(QString::fromStdString(prefix + ".pgm"));
  std::filesystem::remove(prefix + ".pgm");
  // Returning empty for modules <= 0 also prevents the division below.
  if (image.isNull() || modules <= 0) return {};
  std::string out;
  int row = image.height() / 2;
  for (int i = 0; i < modules; ++i) {
    int col = static_cast<int>((i + 0.5) * image.width() / modules);
    out += qGray(image.pixel(std::min(col, image.width() - 1), row)) < 128 ? '1' : '0';
  }
  return out;
}

// Uses the cached page raster. Trailing newlines are cut, but those between several symbols
// remain.
std::string ZbarCode128(const std::string& pdf, int dpi) {
  std::string page = PageRaster(pdf, dpi);
  if (page.empty()) return {};
  std::string out =
      cte::testing::CommandOutput("zbarimg --raw -q -Sdisable -Scode128.enable '" + page + "' 2>/dev/null");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string ZbarCode128InBand(const std::string& pdf, double top, double bottom, int dpi) {
  // The band's height in pixels is px(bottom)-px(top), each rounded on its own.
  auto px = [&](double mm) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); };
  std::string prefix = pdf + ".band" + std::to_string(dpi);
  cte::testing::CommandOutput(Pdftoppm(dpi) + "-singlefile -f 1 -l 1 -y " + std::to_string(px(top)) + " -H " +
                              std::to_string(px(bottom) - px(top)) + " '" + pdf + "' '" + prefix + "' 2>/dev/null");
  std::string out = cte::testing::CommandOutput("zbarimg --raw -q -Sdisable -Scode128.enable '" + prefix +
                                                ".pgm' 2>/dev/null");
  std::filesystem::remove(prefix + ".pgm");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Renders a single pixel row across the whole page width at the box's vertical middle.
QuietZone BarcodeQuietZone(const std::string& pdf, const Rect& box, int modules) {
  auto px = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kDpi)); };
  std::string prefix = pdf + ".quiet";
  cte::testing::CommandOutput("pdftoppm -r 600 -gray -singlefile -f 1 -l 1 -y " +
                              std::to_string(px(box.y + box.h / 2)) + " -H 1 '" + pdf + "' '" + prefix +
                              "' 2>/dev/null");
  QImage row(QString::fromStdString(prefix + ".pgm"));
  std::filesystem::remove(prefix + ".pgm");
  if (row.isNull()) return {};
  // Pixels outside the row count as light, so every scan below ends at the page edges.
  auto dark = [&](int x) { return x >= 0 && x < row.width() && qGray(row.pixel(x, 0)) < 128; };
  double perModule = box.w / 25.4 * kDpi / modules;
  // The search starts 3 px outside the box on each side, then closes in on the outer bars.
  int first = px(box.x) - 3, last = px(box.Right()) + 3;
  while (first < last && !dark(first)) ++first;
  while (last > first && !dark(last)) --last;
  // From the outer bars it walks outward to the next dark pixel or past the page edge.
  int left = first - 1, right = last + 1;
  while (left >= 0 && !dark(left)) --left;
  while (right < row.width() && !dark(right)) ++right;
  // White pixels are converted to modules. A 20 mm box of 100 modules is about 4.72 px per module,
  // so 47 white pixels are about 10 modules.
  return {(first - left - 1) / perModule, (right - last - 1) / perModule};
}

std::optional<EmptyBand> TallestEmptyBand(const std::string& pdf, double x0, double x1, int dpi) {
  QImage page(QString::fromStdString(PageRaster(pdf, dpi)));
  if (page.isNull()) return std::nullopt;
  page = page.convertToFormat(QImage::Format_Grayscale8);
  // Ink is what a copier keeps: the light gray of the watermark and of the
  // titles' fill is not.
  auto inked = [&](int y, int from, int to) {
    const uchar* row = page.constScanLine(y);
    for (int x = std::max(from, 0); x < std::min(to, page.width()); ++x)
      if (row[x] < 160) return true;
    return false;
  };
  auto px = [&](double mm) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); };
  int first = 0, last = page.height() - 1;
  while (first < last && !inked(first, 0, page.width())) ++first;
  while (last > first && !inked(last, 0, page.width())) --last;
  // The result is also none when only a single row has ink.
  if (first == last) return std::nullopt;  // nothing drawn
  // One pixel beyond the column on each side takes in its frame's lines.
  int from = px(x0) - 1, to = px(x1) + 2;
  EmptyBand tallest;
  int run = 0;
  for (int y = first; y <= last; ++y) {
    // run counts consecutive ink-free rows and resets to zero on any inked row.
    run = inked(y, from, to) ? 0 : run + 1;
    double height = run * 25.4 / dpi;
    // The band starts at row y-run+1. The strict > keeps the topmost of equally tall bands.
    if (height > tallest.height) tallest = {(y - run + 1) * 25.4 / dpi, height};
  }
  return tallest;
}

std::string ZintCode128Modules(const std::string& data) {
  std::unique_ptr<zint_symbol, SymbolFree> sym(ZBarcode_Create());
  sym->symbology = BARCODE_CODE128;
  // Text, margins and border are turned off so the bitmap holds only the bars.
  sym->show_hrt = 0;
  sym->whitespace_width = 0;
  sym->border_width = 0;
  if (ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) >=
          ZINT_ERROR ||
      ZBarcode_Buffer(sym.get(), 0) >= ZINT_ERROR || sym->width <= 0)
    return {};
  // The raster is drawn at a whole number of pixels per module.
  int perModule = sym->bitmap_width / sym->width;
  int row = sym->bitmap_height / 2;
  std::string out;
  for (int i = 0; i < sym->width; ++i) {
    // The bitmap is row-major RGB at 3 bytes per pixel; each module is sampled at its middle
    // pixel.
    const unsigned char* rgb = sym->bitmap + 3 * (row * sym->bitmap_width + i * perModule + perModule / 2);
    // Only the red channel is tested, with dark meaning below 128.
    out += rgb[0] < 128 ? '1' : '0';
  }
  return out;
}

}  // namespace dacte::layout
