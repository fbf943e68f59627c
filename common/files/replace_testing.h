// The seams a test of cte::ReplaceFileContents steps in through: the moments
// of a replace it may stop, kill or watch a writer at, in order, and the
// choices the replace makes from the disk that a test makes for it. Nothing
// in the product calls these but the replace itself.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace cte {

// The moments of a replace a test may step in at, in order. The states they
// leave are described in file_replace.h.
enum class ReplaceStep {
  // Whole replace; `file` is the stand-in ("" while it has no name).
  kStandInCreated,  // named stand-in made, not yet held
  kStandInHeld,     // named stand-in held, still empty
  kStandInWritten,  // the new bytes in it; its owner, mode and attributes not yet set
  kStandInReady,    // synced and named, about to be renamed over the file (W2 done)
  kRenameTurnTaken, // W3: the replace's turn over a file others may write taken (`file`: its name), not
                    // yet renamed
  kKeptAsideMarked,    // E1: the file replaced marked as being kept aside, its name not yet exchanged
  kKeptAsideExchanged, // E2: the stand-in under the file's name, the file under the stand-in's
  kKeptAsideNamed,     // E3: the file under its kept-aside name, still marked and recorded
  kKeptAsideLinked,    // L1: no exchange here: the file marked and given its kept-aside name as a second one,
                       // the stand-in not yet renamed over it
  kKeptAsideRenamed,   // L2: the stand-in renamed over the file, which has its kept-aside name alone
  kKeptAsideUnrecorded,  // E4: the record gone from the file kept aside, its mark not yet
  kKeptAsideUnmarked,    // E4: the mark gone too, the folder not yet synced
  // Writing over the file; `file` is the file at kOriginal steps, its copy
  // at kCopy ones.
  kOriginalOpened,   // the file open, checked and locked (1)
  kCopyCreated,      // the copy made, empty ("" while it has no name)
  kCopyFilled,       // the old bytes in it, marked and synced ("" while it has no name) (2)
  kCopyRecorded,     // the record on the file, naming the copy's public name, not yet linked
  kCopyDurable,      // the copy under its public name, its folder synced (3)
  kOriginalWritten,  // the new bytes written from the start, the file not yet cut
  kOriginalCut,      // the file cut to their length, not yet synced
  kOriginalSynced,   // the file synced, the copy still there (4)
  kCopyRemoved,      // the copy removed, its folder not yet synced
  // Settling a broken write; `file` is the copy's public name, then each
  // name of the copy as it is proven.
  kSettledText,      // the file holds a whole text, synced; the copy and record not yet gone
  kCopyProven,       // a name of the copy proven to hold it, about to be removed
};

// Runs `hook` at each step (on the calling thread); empty to remove it.
void SetReplaceStepHookForTesting(std::function<void(ReplaceStep step, const std::string& file)> hook);

// Makes ReplaceFileContents use named stand-ins and copies from the start, as
// it does where the file system cannot make a file without a name.
void UseNamedTemporaryFilesForTesting(bool named);

// Makes ReplaceFileContents keep a file aside by a second link before the
// rename, as it does where the file system cannot exchange two names.
void UseLinkToKeepAsideForTesting(bool link);

// How long a call waits for another writer's lock on a file (some seconds
// unless a test sets it).
void SetLockWaitForTesting(std::chrono::milliseconds wait);

}  // namespace cte
