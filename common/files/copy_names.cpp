#include "common/files/copy_names.h"

#include <atomic>
#include <climits>

#include "common/files/owned_files.h"
#include "common/text/quoted_text.h"

namespace cte::replace {

namespace {

constexpr std::string_view kStandInTag = ".~#cte#";
constexpr std::string_view kHiddenTail = ".tmp";
// The counter of a hidden name: as many digits as an unsigned counter has.
constexpr size_t kMostCounterDigits = 10;
// The copy of an original lives only while its write does, and one left
// over (a broken write's, its caller not allowed to remove it) keeps its
// name until its owner removes it: a write passes over the names so taken,
// and over other files under them, up to this many. A bound, so that a
// folder filled with such names makes a write fail, not try names without
// end; and so that a record names no copy past it.
constexpr int kMostOriginalCopies = 1000;
// Kept-aside names go on past the caller's own kMaxKeptAside copies for as
// long as others' files take them: no one else's files can fill them; a
// bound all the same, so that a record names no copy past it.
constexpr int kMostKeptAsideNames = 1 << 20;

// Hidden names of one file share it; the name is shortened so that the
// whole hidden name stays within NAME_MAX.
std::string HiddenPrefix(const std::string& name) {
  return "." + std::string(CutAtCharacter(name, 200)) + std::string(kStandInTag);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder + (folder.ends_with('/') ? "" : "/") + std::string(name);
}

int MostCopies(CopyKind kind) { return kind == CopyKind::kOriginal ? kMostOriginalCopies : kMostKeptAsideNames; }

std::string CopyName(const std::string& name, int n, CopyKind kind) {
  const std::string suffix = std::string(kind == CopyKind::kOriginal ? ".original" : ".interrompido") +
                             (n > 1 ? "-" + std::to_string(n) : std::string());
  return std::string(CutAtCharacter(name, size_t{NAME_MAX} - suffix.size())) + suffix;
}

std::string NewHiddenName(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return HiddenName(name, OwnerMark() + std::to_string(counter++));
}

std::string HiddenName(const std::string& name, std::string_view tail) {
  return tail.empty() ? "" : HiddenPrefix(name) + std::string(tail) + std::string(kHiddenTail);
}

std::string HiddenTail(const std::string& name, std::string_view hidden) {
  const std::string prefix = HiddenPrefix(name);
  if (!hidden.starts_with(prefix) || !hidden.ends_with(kHiddenTail) ||
      hidden.size() < prefix.size() + kHiddenTail.size())
    return "";
  const std::string_view tail = hidden.substr(prefix.size(), hidden.size() - prefix.size() - kHiddenTail.size());
  return SoundHiddenTail(tail) ? std::string(tail) : "";
}

bool SoundHiddenTail(std::string_view tail) {
  const std::string_view mark = LeadingOwnerMark(tail);
  return !mark.empty() && tail.size() - mark.size() <= kMostCounterDigits &&
         DecimalNumber(tail.substr(mark.size())).has_value();
}

std::string_view HiddenNameOwner(std::string_view entry) {
  TaggedName parts;
  if (!ParseTaggedName(entry, kStandInTag, UniquePart::kCount, kHiddenTail, parts) || parts.before.size() < 2 ||
      !parts.before.starts_with('.'))
    return {};
  return parts.mark;
}

}  // namespace cte::replace
