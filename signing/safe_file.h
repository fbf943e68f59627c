// Files the signing writes: a uniquely named temporary file that belongs to
// one call (named after its process and held by it, so that a killed host's
// is removed by a later call), and the rewrite of a document (see
// cte::ReplaceFileContents for what it promises).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace polvenir {

// What the library's own files carry after their prefix: a tag no person
// types, so that no file of a person's is taken for one.
inline constexpr std::string_view kOwnedFileTag = "#polvenir#";

// A file of the signing's that could not be written (or read back): what()
// is the clerk's text (cte::WriteFailureText, cte::ReadFailureText).
class WriteFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A new, empty file folder + prefix + "#polvenir#" + (this process's owner
// mark and six letters or digits) + suffix, such as
// "cte~#polvenir#4242-98765-a1B2c3.xml", open to its owner only (0600),
// held while the object lives (cte::HoldAsOwner) and removed with it. Making
// one first removes the folder's files of exactly that form whose processes
// have ended (killed during a call) and that nobody holds, leaving those of
// live ones alone, in this PID namespace or another (see cte::OwnerMark),
// and every other name, however like it.
class OwnedFile {
 public:
  // Throws WriteFailed, with the clerk's text, when it cannot make the file
  // (as when it cannot write or read it below).
  OwnedFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
  ~OwnedFile();
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the contents through the held descriptor: the file stays the
  // same file, and so stays held. Throws WriteFailed when it cannot.
  void Write(std::string_view bytes);
  // The whole contents, read through the held descriptor: where a lock
  // binds its descriptor alone (a share of another system), a second open
  // of the name could not read it. At most cte::kDocumentSizeLimit; throws
  // WriteFailed when it cannot read.
  std::string Read() const;

 private:
  std::string path_;
  std::string name_;  // its name in the folder
  int dir_ = -1;      // the folder it was made in
  int fd_ = -1;
};

// Replaces the contents of the file `path` names through
// cte::ReplaceFileContents: the caller's own file with one link is replaced
// whole by a new file renamed over it; any other is written over in place,
// with a whole copy of its original beside it, one writer at a time, and a
// write broken off is settled by the next call that reads or writes the
// file. Throws WriteFailed, with the clerk's text (cte::WriteFailureText),
// when it cannot; the file then holds a whole text, never a torn one.
// Returns what the clerk is to be told though it was written ("" for
// nothing): where what the file held was kept aside, or a broken write's
// copy left that this user may not remove.
std::string ReplaceContentsOrThrow(const std::string& path, const std::string& bytes);

}  // namespace polvenir
