// Reading a rendered DACTE back the way a checker would: the words of the
// PDF with their places (pdftotext -bbox), the texts the report drew and the
// boxes they were given, the barcode's modules sampled from the PDF drawn at
// 600 dpi (pdftoppm), libzint's own modules for the same data to compare
// with, and the white bands of the drawn page. Measures are millimetres from
// the page's top-left corner.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/report/report_model.h"

namespace dacte::layout {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  // True when other lies inside, give or take the tolerances.
  bool Holds(const Rect& other, double tolX, double tolY) const;
  bool HoldsPoint(double px, double py) const { return px >= x && px <= Right() && py >= y && py <= Bottom(); }
};

// A text item of the report that its condition lets draw and whose text is
// not empty: its box and what it says.
struct DrawnText {
  Rect box;
  std::string text;
  double size = 0;  // points
  bool wraps = false;
  int sourceLine = 0;
};

std::vector<DrawnText> DrawnTexts(const cte::report::Report& report, const cte::report::ReportParams& params);

// The box of the first barcode the report draws for these parameters.
std::optional<Rect> DrawnBarcode(const cte::report::Report& report, const cte::report::ReportParams& params);

struct PdfWord {
  Rect box;
  std::string text;
};

// The text with the ligatures a text layout may draw ("ﬁ") as plain letters.
std::string WithoutLigatures(std::string text);

// The words of the PDF's first page, ligatures undone.
std::vector<PdfWord> PdfWords(const std::string& pdf);

// The modules of the barcode drawn in box, "1" for a bar and "0" for a
// space, read along its middle line from the PDF rendered at 600 dpi.
std::string PdfBarcodeModules(const std::string& pdf, const Rect& box, int modules);

// libzint's Code 128 of data, as the same string of modules.
std::string ZintCode128Modules(const std::string& data);

// The first page of the PDF drawn in gray at dpi by pdftoppm, as a file
// beside the PDF: drawn once per file and resolution for the whole test
// program, again only when the PDF was written since. "" when it could not
// be drawn.
std::string PageRaster(const std::string& pdf, int dpi);

// Draws the first page of each PDF at dpi, as PageRaster does, with one run
// of pdftoppm over the files joined: a test that reads many pages starts
// poppler once.
void DrawPages(const std::vector<std::string>& pdfs, int dpi);

// What zbar (zbarimg, a reader that is not ours) decodes as Code 128 on the
// whole first page drawn at dpi; one line per symbol found.
std::string ZbarCode128(const std::string& pdf, int dpi);

// The same across the first page's width between top and bottom (mm): the
// bars read in a fraction of the whole page's time, where the rest of the
// page is known to hold no other symbol.
std::string ZbarCode128InBand(const std::string& pdf, double top, double bottom, int dpi);

// The white on each side of the bars drawn in box, in modules: from the
// outer bar to the next thing drawn on the page, along the bars' middle
// line at 600 dpi.
struct QuietZone {
  double left = 0, right = 0;
};
QuietZone BarcodeQuietZone(const std::string& pdf, const Rect& box, int modules);

// The tallest run of pixel rows of the page drawn at dpi with no ink
// between x0 and x1, looked for between the page's first and last rows with
// ink: white across a whole column with no frame crossing it. Millimetres;
// none when the page could not be drawn or shows nothing.
struct EmptyBand {
  double top = 0, height = 0;
};
std::optional<EmptyBand> TallestEmptyBand(const std::string& pdf, double x0, double x1, int dpi);

// The font size in points of a word of DejaVu Sans from its box's height
// (ascent and descent), as pdftotext gives it.
inline double PointSizeOf(const PdfWord& w) { return w.box.h / (25.4 / 72) / 1.164; }

}  // namespace dacte::layout
