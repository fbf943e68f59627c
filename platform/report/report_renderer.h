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

// Draws the report on painter, the whole page mapped onto page (device
// units: the page's full sheet, not a printable area).
void PaintReport(QPainter& painter, const QRectF& page, const Report& report, const ReportParams& params);

// The bars of data as Code 128, in modules: each pair is the start and the
// width of one bar. Empty when the data cannot be encoded (in set C: when it
// is not an even number of digits). totalModules receives the symbol width.
std::vector<std::pair<double, double>> Code128Bars(const std::string& data, bool setC, double* totalModules);

}  // namespace cte::report
