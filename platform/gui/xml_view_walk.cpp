#include "platform/gui/xml_view_walk.h"

#include <utility>
#include <vector>

#include "common/text/quoted_text.h"
#include "platform/gui/long_text.h"
#include "platform/gui/xml_view_lines.h"

namespace cte::gui::xml_walk {

namespace {

using cte::load::StreamReader;
using xml_lines::Values;

// The characters an item shows of a start tag, or of an element with its
// text: each value is cut already, so only an element of many attributes
// is cut again.
constexpr qsizetype kMostOnALine = 8 * kLineCharacters;

QString OnALine(const QString& line) { return line.size() > kMostOnALine ? CutForLine(line, kMostOnALine) : line; }

QString Count(qint64 n) { return QString::fromStdString(cte::Thousands(static_cast<uint64_t>(n))); }

// An element the walk is inside, or the document.
struct Frame {
  qint64 index = -1;                // among its parent's shown children; the document's is -1
  QTreeWidgetItem* item = nullptr;  // its item once made; the document's is the top
  bool makeLine = false;            // an item is made for it once its line is known
  bool makeChildren = false;        // items are made for its children
  bool oneLine = true;              // no child yet but texts, CDATA and references
  qint64 step = -1;                 // on the way to the walk's target: the child to go into
  qint64 from = 0;                  // the first child an item is made for
  qint64 shown = 0, made = 0;       // its shown children so far, and the items made for them
  QString openTag, name;
  xml_lines::OneLine content{Values::kCut};
  QStringList pieces;  // while oneLine, its first texts as their own items would draw them
  qint64 pending = 0;  // while oneLine, its texts that would be items
};

enum class Mode { kFirst, kChildren, kWhole };

class Walk {
 public:
  Walk(StreamReader& reader, Mode mode, const Limits& limits) : reader_(reader), mode_(mode), limits_(limits) {
    frames_.reserve(32);
  }

  // kChildren: the items of the node at `target`, from the child `from` on.
  // kWhole: the node at `target`.
  Path target;
  qint64 from = 0;
  QTreeWidgetItem* targetItem = nullptr;

  WholeLine whole;
  std::vector<QTreeWidgetItem*> opened;

  bool Run();
  qint64 Made() const { return made_; }
  static void MakeMore(QTreeWidgetItem* parent, const Path& path, qint64 from, qint64 left, qint64 atATime);

 private:
  xmlTextReaderPtr R() const { return reader_.get(); }
  void Route(Frame& frame);
  bool Child(int type);
  void AddToOneLine(int type);
  void BecomeItemsHolder();
  void End();
  void Push(qint64 index, Values values);
  bool CanMake(const Frame& parent) const;
  void CheckTargetFilled();
  Path PathOfTop() const;
  Path PathOf(qint64 index) const;
  static QTreeWidgetItem* Make(QTreeWidgetItem* parent, const QString& text, ItemKind kind, const Path& path);

  StreamReader& reader_;
  Mode mode_;
  Limits limits_;
  std::vector<Frame> frames_;
  qint64 made_ = 0;
  bool done_ = false;
};

QTreeWidgetItem* Walk::Make(QTreeWidgetItem* parent, const QString& text, ItemKind kind, const Path& path) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, text);
  item->setData(0, kKind, kind);
  item->setData(0, kPath, QVariant::fromValue(path));
  if (kind == kUnfilled) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void Walk::MakeMore(QTreeWidgetItem* parent, const Path& path, qint64 from, qint64 left, qint64 atATime) {
  QTreeWidgetItem* more = Make(parent,
                               QStringLiteral("(mais %1 nós: abra este item para ver os próximos %2)")
                                   .arg(Count(left), Count(std::min(left, atATime))),
                               kMore, path);
  more->setData(0, kFrom, from);
  more->setData(0, kLeft, left);
  more->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

Path Walk::PathOfTop() const {
  Path path;
  for (size_t i = 1; i < frames_.size(); ++i) path.push_back(frames_[i].index);
  return path;
}

Path Walk::PathOf(qint64 index) const { return PathOfTop() << index; }

void Walk::Route(Frame& frame) {
  const qsizetype depth = static_cast<qsizetype>(frames_.size());  // the frame is not pushed yet
  frame.oneLine = false;  // on the way to a node, or its parent: an element with items
  if (depth < target.size()) {
    frame.step = target[depth];
  } else {
    frame.makeChildren = true;
    frame.from = from;
    frame.item = targetItem;
  }
}

bool Walk::CanMake(const Frame& parent) const {
  if (parent.made >= limits_.childrenAtATime) return false;
  return mode_ != Mode::kFirst || made_ < limits_.openedAtFirst + limits_.childrenAtATime;
}

void Walk::Push(qint64 index, Values values) {
  Frame frame;
  frame.index = index;
  frame.makeLine = true;
  frame.content = xml_lines::OneLine(values);
  frame.openTag = xml_lines::OpenTag(R(), values);
  frame.name = xml_lines::QualifiedName(R());
  frames_.push_back(std::move(frame));
}

// The node the reader is at is its parent's next shown child. True when the
// walk passes over its subtree.
bool Walk::Child(int type) {
  if (frames_.back().oneLine) BecomeItemsHolder();
  if (done_) return false;
  const bool element = type == XML_READER_TYPE_ELEMENT;
  const bool empty = element && xmlTextReaderIsEmptyElement(R()) == 1;
  Frame& parent = frames_.back();
  const qint64 index = parent.shown++;
  if (parent.step >= 0) {
    if (index < parent.step) return element;
    if (index > parent.step) {  // no such node: the document is not the one the place was taken in
      done_ = true;
      return false;
    }
    if (mode_ == Mode::kWhole && static_cast<qsizetype>(frames_.size()) == target.size()) {
      if (!element) {
        whole = {true, xml_lines::NodeLine(R(), Values::kWhole), xml_lines::NodeValue(R())};
        done_ = true;
        return false;
      }
      Push(index, Values::kWhole);
    } else {
      Frame way;
      way.index = index;
      Route(way);
      frames_.push_back(std::move(way));
    }
    if (empty) End();
    return false;
  }
  if (!parent.makeChildren || index < parent.from || !CanMake(parent)) return element;
  ++parent.made;
  ++made_;
  if (!element) {
    Make(parent.item, OnALine(xml_lines::NodeLine(R(), Values::kCut)), kLine, PathOf(index));
    CheckTargetFilled();
    return false;
  }
  Push(index, Values::kCut);
  if (empty) End();
  return false;
}

void Walk::AddToOneLine(int type) {
  Frame& frame = frames_.back();
  frame.content.Add(R());
  if (!xml_lines::Shown(type)) return;
  ++frame.pending;
  if (mode_ == Mode::kFirst && frame.pieces.size() < limits_.childrenAtATime)
    frame.pieces << OnALine(xml_lines::NodeLine(R(), Values::kCut));
}

// The element the walk is in has a child other than texts, CDATA and
// references: its line is its start tag, and its texts are items.
void Walk::BecomeItemsHolder() {
  Frame& frame = frames_.back();
  frame.oneLine = false;
  frame.shown = frame.pending;
  if (mode_ == Mode::kWhole) {
    whole = {true, frame.openTag + u'>', {}};
    done_ = true;
    return;
  }
  const bool open = mode_ == Mode::kFirst && made_ < limits_.openedAtFirst;
  frame.item = Make(frames_[frames_.size() - 2].item, OnALine(frame.openTag + u'>'), open ? kFilled : kUnfilled,
                    PathOfTop());
  if (!open) return;
  opened.push_back(frame.item);
  frame.makeChildren = true;
  for (qint64 i = 0; i < frame.pieces.size() && CanMake(frame); ++i, ++frame.made, ++made_)
    Make(frame.item, frame.pieces[i], kLine, PathOf(i));
  frame.pieces.clear();
}

void Walk::End() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  if (frame.oneLine) {
    // Only texts, CDATA and references, or nothing: one line.
    const QString line = frame.content.Empty()
                             ? frame.openTag + QStringLiteral("/>")
                             : frame.openTag + u'>' + frame.content.Drawn() + QStringLiteral("</") + frame.name + u'>';
    if (mode_ == Mode::kWhole) {
      whole = {true, line, frame.content.Value()};
      done_ = true;
      return;
    }
    Make(frames_.back().item, OnALine(line), kLine, PathOf(frame.index));
  } else {
    if (frame.makeLine) frame.item->setData(0, kChildCount, frame.shown);
    if (frame.makeChildren && mode_ == Mode::kFirst && frame.shown > frame.made)
      MakeMore(frame.item, PathOf(frame.index), frame.made, frame.shown - frame.made, limits_.childrenAtATime);
    // The way to the target, or the target itself, ends: nothing after it is wanted.
    if (!frame.makeLine && mode_ != Mode::kFirst) done_ = true;
  }
  CheckTargetFilled();
}

// The target's items are all made once the last one's line is.
void Walk::CheckTargetFilled() {
  if (mode_ != Mode::kChildren || done_) return;
  const Frame& top = frames_.back();
  if (top.makeChildren && top.made >= limits_.childrenAtATime) done_ = true;
}

bool Walk::Run() {
  Frame document;
  if (mode_ == Mode::kFirst) {
    document.oneLine = false;
    document.makeChildren = true;
    document.item = targetItem;
  } else {
    Route(document);
  }
  frames_.push_back(std::move(document));
  bool moved = reader_.Read();
  while (moved && !done_) {
    bool passOver = false;
    const int type = xmlTextReaderNodeType(R());
    if (type == XML_READER_TYPE_END_ELEMENT) End();
    else if (frames_.back().oneLine && xml_lines::InOneLine(type)) AddToOneLine(type);
    else if (xml_lines::Shown(type)) passOver = Child(type);
    if (done_) break;
    moved = passOver ? reader_.Next() : reader_.Read();
  }
  if (!done_ && reader_.Failure()) return false;
  if (mode_ == Mode::kFirst) {
    const Frame& top = frames_.front();
    if (top.shown > top.made) MakeMore(top.item, {}, top.made, top.shown - top.made, limits_.childrenAtATime);
  }
  return true;
}

}  // namespace

bool OpenAtFirst(StreamReader& reader, QTreeWidgetItem* top, const Limits& limits) {
  Walk walk(reader, Mode::kFirst, limits);
  walk.targetItem = top;
  if (!walk.Run()) return false;
  for (QTreeWidgetItem* item : walk.opened) item->setExpanded(true);
  return true;
}

bool OpenChildren(StreamReader& reader, const Path& parent, qint64 from, qint64 shownChildren, QTreeWidgetItem* item,
                  const Limits& limits) {
  Walk walk(reader, Mode::kChildren, limits);
  walk.target = parent;
  walk.from = from;
  walk.targetItem = item;
  if (!walk.Run()) return false;
  const qint64 left = shownChildren - from - walk.Made();
  if (left > 0) Walk::MakeMore(item, parent, from + walk.Made(), left, limits.childrenAtATime);
  return true;
}

WholeLine ReadWhole(StreamReader& reader, const Path& path) {
  Walk walk(reader, Mode::kWhole, {0, 0});
  walk.target = path;
  if (path.isEmpty() || !walk.Run()) return {};
  return walk.whole;
}

QString DeclarationLine(const cte::load::XmlDeclaration& declaration) {
  auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
  QString line = QStringLiteral("<?xml version=\"%1\"")
                     .arg(declaration.version.empty() ? QStringLiteral("1.0") : text(declaration.version));
  if (!declaration.encoding.empty()) line += QStringLiteral(" encoding=\"%1\"").arg(text(declaration.encoding));
  return line + QStringLiteral("?>");
}

}  // namespace cte::gui::xml_walk
