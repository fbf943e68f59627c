// Every name a write gives a file beside the document, made and read in this
// one place: the hidden tagged name of a stand-in or of a copy before it is
// recorded (".<name>.~#cte#<owner mark><n>.tmp"), the public name of the
// copy of an original ("<name>.original", "-2"...) and of what a file held
// kept aside ("<name>.interrompido", "-2"...); and the folder and name of a
// path they are made from.
#pragma once

#include <string>
#include <string_view>

namespace cte::replace {

std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// `folder` and `name` as one path.
std::string JoinPath(const std::string& folder, std::string_view name);

// What a copy beside a file written over in place holds.
enum class CopyKind {
  kOriginal,   // the original, until the write is done
  kKeptAside,  // what a file whose original could not be proven held, kept
};

// How many kept-aside copies ("<name>.interrompido" to "-16") a document may
// have: each is a whole document, on its owner's quota.
inline constexpr int kMaxKeptAside = 16;

// How many public names a copy of `kind` may try.
int MostCopies(CopyKind kind);

// The public name of the n-th copy (from 1) of `kind` of the file `name`:
// "<name>.original", then "<name>.original-<n>" ("interrompido" for a copy
// kept aside), <name> cut at a character's start so that the whole stays
// within NAME_MAX.
std::string CopyName(const std::string& name, int n, CopyKind kind);

// A fresh hidden name beside the file `name`: this process's owner mark and
// a counter of its own.
std::string NewHiddenName(const std::string& name);

// The hidden name beside the file `name` whose part after the tag is `tail`
// ("<owner mark><n>"); "" for an empty tail.
std::string HiddenName(const std::string& name, std::string_view tail);

// The part after the tag of `hidden`, a hidden name beside the file `name`
// ("" when it is not one).
std::string HiddenTail(const std::string& name, std::string_view hidden);

// Whether `tail` is exactly "<owner mark><n>", as HiddenTail gives it.
bool SoundHiddenTail(std::string_view tail);

// The owner mark of the folder entry `entry` when it is a hidden name of
// exactly that form beside any file, else "".
std::string_view HiddenNameOwner(std::string_view entry);

}  // namespace cte::replace
