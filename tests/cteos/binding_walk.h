// Test helpers for the CT-e OS binding units: a walk that visits members in
// member order and either writes each one its label or checks that it reads
// back its label, the shape of a tree for comparing documents regardless of
// indentation, and file helpers for the fixtures and scratch files.
//
// The fixtures give every member its accessor suffix as value ("Mod_" in
// <mod>), so a member bound to a misspelt element reads empty, and a walk
// that writes a new document reproduces the fixture only if every element
// and attribute name is right.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/xml/node.h"
#include "tests/support/scratch_folder.h"

namespace cteos_test {

inline std::string FixturePath(std::string_view name) {
  return std::string(CTE_FIXTURE_DIR) + "/" + std::string(name);
}

// A path for a scratch file: all of a program's lie in one folder of its
// own under the temporary folder, removed with them when the program ends.
inline std::string ScratchPath(std::string_view name) {
  return cte::testing::ScratchFolder("cteos_test_") + "/" + std::string(name);
}

// One line per element, attribute and text of the tree at node, indented by
// depth; text nodes of blanks alone are left out, so indentation is ignored.
inline void AppendShape(xmlNodePtr n, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  auto text = [](const xmlChar* t) { return std::string(t ? reinterpret_cast<const char*>(t) : ""); };
  if (n->type == XML_ELEMENT_NODE) {
    out += indent + "<" + text(n->name) + "> {" + (n->ns ? text(n->ns->href) : "") + "}\n";
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      out += indent + "  @" + text(a->name) + "=" + text(v) + "\n";
      xmlFree(v);
    }
    for (xmlNodePtr c = n->children; c; c = c->next) AppendShape(c, depth + 1, out);
  } else if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
    const std::string t = text(n->content);
    if (t.find_first_not_of(" \t\r\n") != std::string::npos) out += indent + "'" + t + "'\n";
  }
}

inline std::string Shape(const xmlb::TXMLNode& root) {
  std::string out;
  AppendShape(root.DOMNode(), 0, out);
  return out;
}

// Visits members: writes "prefix + label" into each, or checks that each
// reads it back. Lists are walked by Item(), which appends when writing.
class Walk {
 public:
  explicit Walk(bool write) : write_(write) {}

  bool Writing() const { return write_; }
  const std::vector<std::string>& Wrong() const { return wrong_; }

  template <class C>
  void Member(const C& holder, const char* label, std::string (C::*get)() const,
              void (C::*set)(std::string_view) const) {
    const std::string want = prefix_ + label;
    if (write_) {
      (holder.*set)(want);
    } else if (std::string got = (holder.*get)(); got != want) {
      wrong_.push_back(want + ": read '" + got + "'");
    }
  }

  // Item i of a list of count items: appended when writing, read otherwise
  // (and the count checked once, at item 0).
  template <class L>
  auto Item(const L& list, int i, int count) {
    prefix_ = i == 0 ? "" : std::to_string(i + 1) + ".";
    if (write_) return list.Add();
    if (i == 0 && list.Get_Count() != count)
      wrong_.push_back("a list of " + list.ItemTag() + " holds " + std::to_string(list.Get_Count()));
    return list.Get_Item(i);
  }
  void EndList() { prefix_.clear(); }
  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }

 private:
  bool write_;
  std::string prefix_;
  std::vector<std::string> wrong_;
};

}  // namespace cteos_test

// One member of holder h, by accessor suffix: M(ide, CUF) walks Get_CUF/Set_CUF.
#define M(h, Name)                                                                  \
  w.Member(h, #Name, &std::remove_cvref_t<decltype(h)>::Get_##Name,                 \
           &std::remove_cvref_t<decltype(h)>::Set_##Name)
