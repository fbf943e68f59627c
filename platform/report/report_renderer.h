// Draws one report page with QPainter: boxes, lines, texts fitted to their
// boxes, pictures and Code 128 barcodes, each item only when its condition
// holds for the parameters. The same drawing goes to a printer, a print
// preview or a PDF file.
#pragma once

#include <string>

#include "platform/report/report_model.h"

class QPainter;
class QRectF;

namespace cte::report {

// How the engine works where a choice does not change what a page says: the
// defaults are what every caller gets. Texts are drawn from the fonts'
// outlines as designed (no hinting, which a PDF does not need and which
// costs font embedding its time) and without typographic ligatures (so a
// PDF's text is the document's text); projects are parsed once while their
// file stays the same.
struct EngineOptions {
  bool reuseProjects = true;
  bool hintedText = false;  // hinting and font shaping, ligatures included
  // Fonts, colours and text widths kept from one text to the next, and the
  // painter's pen and state changed only where they differ (each change is
  // written into a PDF); off: made and set again for every item.
  bool lightDrawing = true;
  // Each text cut, before it is laid out, to what its box could show at the
  // smallest size (the page is the same); off: every text laid out whole,
  // at a cost that grows with the square of a run without a blank.
  bool cutLongTexts = true;
};
const EngineOptions& CurrentEngineOptions();
// Benchmark seam: measures the engine with other options in the same run.
void SetEngineOptionsForTesting(const EngineOptions& options);

// Draws the report on painter, the whole page mapped onto page (device
// units: the page's full sheet, not a printable area).
void PaintReport(QPainter& painter, const QRectF& page, const Report& report, const ReportParams& params);

// The bars of data as Code 128, in modules: each pair is the start and the
// width of one bar. Empty when the data cannot be encoded (in set C: when it
// is not an even number of digits). totalModules receives the symbol width.
std::vector<std::pair<double, double>> Code128Bars(const std::string& data, bool setC, double* totalModules);

}  // namespace cte::report
