// Report project files: reading one into a Project (report_model.h).
//
// A report project is an XML file (UTF-8) of this form; every measure is in
// millimetres, from the top-left corner of the page or of the enclosing group:
//
//   <reportProject>
//     <param name="Nome">Transportes Ltda.</param>   a value the project stores
//     <report name="Report1" orientation="portrait" font="DejaVu Sans" size="7">
//       ...items...
//     </report>
//   </reportProject>
//
// <param>: the project's own value of a report parameter. Stored values are
//   applied when the project is opened, after the caller's values, and win
//   over a caller's value of the same name (an empty one removes it).
// <report>: one A4 page; orientation "portrait" (210 x 297) or "landscape"
//   (297 x 210). Its style attributes are the defaults of every text in it.
//
// Items, drawn in file order (a later item covers an earlier one):
//   <box x y w h line lineColor fill/>   rectangle; line = border width (0.25;
//                                        0 for none), fill = "#rrggbb"
//   <line x1 y1 x2 y2 line lineColor/>
//   <text x y w h style>Literal {Param} or {Param|mask}</text>
//                                        the content as written; "{{" and "}}"
//                                        stand for braces; line breaks are kept
//   <field x y w h param mask style/>    the same as <text>{param|mask}</text>
//   <image x y w h param keepAspect/>    the picture in the file whose path the
//                                        parameter holds (PNG, JPEG, BMP, ...);
//                                        nothing is drawn when there is none;
//                                        keepAspect="0" stretches it to the box
//   <barcode x y w h param set/>         Code 128 of the parameter's value,
//                                        bars only, stretched to the box;
//                                        set="C" (default): the value must be
//                                        an even number of digits, all encoded
//                                        in set C, else nothing is drawn;
//                                        set="auto": any printable ASCII text
//   <group x y style>...items...</group> its items' measures count from x, y;
//                                        its style attributes become the
//                                        default of the texts inside it
//
// Any item, a group included, may carry when="condition"; it is drawn only
// when the condition holds. Terms: Name (the parameter is set), !Name (it is
// empty), Name=text (it equals the text), Name!=text (it differs); "&" joins
// terms that must all hold, "|" alternatives of which one must hold ("&"
// binds tighter). Parameter names are compared without regard to case.
//
// Style attributes (text, field; as defaults on report and group):
//   font (family; default "DejaVu Sans", which carries every Portuguese
//   letter), size and minSize (points; 8 and 4), bold="1", italic="1",
//   align (left, center, right, justify), valign (top, middle, bottom),
//   fit (shrink: one line, made smaller to fit the width; wrap: broken into
//   lines, made smaller to fit the height; clip: one line as it is),
//   padding (mm inside the box; 0.4), color ("#rrggbb").
//   Texts are drawn whole inside their boxes; one still too long at minSize
//   ends in "…" (see Fit in report_model.h).
//
// Masks: cnpj, cpf, cnpjcpf (by length), cep, key (groups of four digits),
// date (dd/mm/yyyy), datetime (dd/mm/yyyy hh:mm:ss), money (1.234,50),
// number (1.234,5678), fone ((99) 9999-9999), upper; see report_masks.h.
//
// An unknown element, attribute value, mask or a malformed condition makes
// the whole project fail to load, naming the file and the line.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/report/report_model.h"

namespace cte::report {

// Every failure of the report layer: a missing or faulty project, a missing
// report, an output that could not be made. The message is for people.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the project file; throws ReportError naming the file when it is
// missing, not well-formed or not a project as described above.
Project LoadProjectFile(const std::string& fileName);

// The same project, parsed once and shared while the file keeps its identity
// (device, inode, size and modification time, looked at on every call): a
// file replaced, changed, removed or put back is read anew. Failures are not
// kept, so each call meets them as LoadProjectFile would. Thread-safe.
std::shared_ptr<const Project> SharedProjectFile(const std::string& fileName);

}  // namespace cte::report
