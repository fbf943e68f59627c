// A loaded report project in memory: the reports it holds, each one page of
// drawing items, and the parameter values the project stores. What the
// project file says is described in report_project.h; this is its parsed
// form, free of Qt, with conditions and text templates already checked.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/report/report_masks.h"
#include "platform/report/report_params.h"

namespace cte::report {

// One test of a visibility condition: a parameter is set (not empty), is
// empty, equals a text or differs from it.
struct Term {
  enum class Op { Set, Empty, Equals, Differs };
  Op op = Op::Set;
  std::string name;
  std::string value;  // for Equals and Differs
};

// "A&B|!C": true when every term of any one alternative holds; an empty
// condition always holds.
struct Condition {
  std::vector<std::vector<Term>> anyOf;
  bool Holds(const ReportParams& params) const;
};

// A piece of a text: literal text, or a parameter's value through a mask.
struct TextPiece {
  std::string literal;
  std::string param;  // "" for a literal piece
  Mask mask = Mask::None;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };
// shrink: one line, the font made smaller until it fits the width;
// wrap: word-wrapped, the font made smaller until it fits the height (and
// until each word fits the width: a word is broken in two only when it is
// wider than the box at the smallest size);
// clip: one line at the given size. A line is drawn whole, ascenders and
// descenders included: the padding above and below gives way to it, and a
// box lower than a line makes the font smaller too. A text still too long
// at the smallest size shows what fits whole and ends in "…" (a wrapped one
// on its last line that fits).
enum class Fit { Shrink, Wrap, Clip };

struct TextStyle {
  std::string font = "DejaVu Sans";
  double size = 8;     // points
  double minSize = 4;  // points, the floor of shrink and wrap
  bool bold = false;
  bool italic = false;
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Middle;
  Fit fit = Fit::Shrink;
  double padding = 0.4;  // mm inside the box
  std::string color = "#000000";
};

struct Item {
  enum class Kind { Box, Line, Text, Image, Barcode, Group };
  Kind kind = Kind::Box;
  double x = 0, y = 0, w = 0, h = 0;  // mm, relative to the enclosing group
  double x2 = 0, y2 = 0;              // a line's end point
  Condition when;
  int sourceLine = 0;  // where the item stands in the project file

  // Box and line.
  double lineWidth = 0.25;  // mm; 0 draws no border
  std::string lineColor = "#000000";
  std::string fill;  // "" for no fill

  // Text.
  std::vector<TextPiece> text;
  TextStyle style;

  // Image and barcode: the parameter that holds the file path or the data.
  std::string param;
  bool keepAspect = true;  // image
  bool setC = true;        // barcode: Code 128 restricted to set C

  // Group.
  std::vector<Item> children;
};

struct Report {
  std::string name;
  bool landscape = false;
  double width = 210, height = 297;  // mm, the A4 sheet as the orientation turns it
  std::vector<Item> items;
};

struct Project {
  std::string fileName;
  // The values the project stores, in file order; an empty one removes the
  // name when applied.
  std::vector<std::pair<std::string, std::string>> storedParams;
  std::vector<Report> reports;

  // The report of that name (letter case aside), or nullptr.
  const Report* Find(std::string_view name) const;
};

// The text of the pieces with the parameters' values through their masks.
std::string ExpandText(const std::vector<TextPiece>& pieces, const ReportParams& params);

}  // namespace cte::report
