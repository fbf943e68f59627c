// The row types of the programs' form field tables: which editor row feeds
// which element of a document, how the row is cleaned and converted, and
// what the form shows at start. A program keeps one constant table of these
// and builds its editors from it; its "new document" and "open document"
// handlers walk the same table. Qt-free, so the walks run on KeyedRows too.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cte::gui {

// How a row becomes the text of its element when a new document is built.
enum class DateKind : char {
  None,      // cleaned with CleanField by the row's type and maximum length
  Date,      // read in the locale's date format, written "YYYY-MM-DD" (when not empty)
  DateTime,  // read in the locale's formats, written "YYYY-MM-DD" "T" "HH:NN:SS" (always)
};

// What the "open" walk (the form written into a loaded document) does.
enum class OpenRule : char {
  Raw,             // the value as typed, also when empty
  Skip,            // not written: the loaded value stays
  AlwaysTime,      // read as a time (or date and time), written "HH:NN:SS"
  AlwaysDate,      // read as a date, written "YYYY-MM-DD"; an empty value fails
  AlwaysDateTime,  // as DateKind::DateTime
};

// A run of consecutive rows that reads one editor and writes one group.
struct FieldBlock {
  int number;           // as the program's table numbers it
  const char* editor;   // object name of the editor ("ValueListEditor8")
  const char* group;    // path of the group below the root element, steps joined by
                        // "/"; "name[0]" is item 0 of a repeated element; "" the root
};

// One row of a form field table. Rows run in the order the handlers write.
struct FieldRow {
  const FieldBlock* block;
  const char* key;      // the row's key, as the form spells it
  const char* element;  // the element (or attribute) written, as the schema spells it
  bool attribute;       // an attribute of the group element, not a child element
  char type;            // CleanField type ('C', 'N', 'T'); '\0' for date rows
  int maxLen;           // CleanField maximum length; -1 for no limit
  DateKind date;
  OpenRule open;
  const char* preset;   // start value; date rows hold ISO "2025-03-10" or
                        // "2025-03-10T09:30:00", shown in the user's locale
};
inline constexpr bool kAttr = true;
inline constexpr bool kLeaf = false;

// A page of a form's tree of tabs.
struct PageEntry {
  const char* path;    // tab captions from the outer page down, joined by "/"
  const char* editor;  // object name of the page's editor, or nullptr
  bool start;          // the page its page control shows at start
};

// A row as a form shows it (editors show their rows in this order).
struct EditorRow {
  std::string editor;
  std::string key;
  std::string preset;  // UTF-8, already in the user's locale
};

// The group path split into steps ("infCte", "infCTeNorm", "infQ[0]").
std::vector<std::string> GroupSteps(std::string_view group);
// A step's element name without "[0]", and whether it names item 0.
std::string_view StepElement(std::string_view step);
bool StepIsItem(std::string_view step);

// For each row of the table, the repeated elements whose item 0 a walk
// appends just before that row, outer first: every "name[0]" prefix of the
// row's group that no earlier row's group reached, as the full prefix path
// ("infCte/compl/fluxo/pass[0]").
std::vector<std::vector<std::string>> ItemsOpenedBefore(std::span<const FieldRow> table);

}  // namespace cte::gui
