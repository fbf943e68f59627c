// Fonts for drawing pages without hinting. A PDF writer embeds each glyph's
// outline by loading it through the font's hinting programs at the em size,
// where they move a point by a unit of the em at most but take most of the
// embedding's time. Pages are therefore drawn in a copy of each font without
// those programs, registered under a private family name: the outlines as
// designed, the same metrics, characters and names inside the PDF.
#pragma once

#include <QFont>

namespace cte::report {

// A font like base (family, weight, italic) drawn from the copy without
// hinting programs when one can be made, else base itself. Needs a Qt GUI
// application. Copies are made once per face and kept for the process's life.
QFont UnhintedFont(const QFont& base);

}  // namespace cte::report
