// Folder syncs that threads writing in one folder at once share.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "common/files/file_replace_parts.h"

namespace cte::replace {

namespace {

int SyncFolderNow(int folder) {
  if (::fsync(folder) == 0) return 0;
  if (errno != EBADF) return errno;
  // An O_PATH descriptor cannot be synced: the folder itself, opened again
  // through it.
  Descriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd < 0) return errno;
  return ::fsync(fd.fd) == 0 ? 0 : errno;
}

}  // namespace

// A sync that starts after the caller's change covers it, so threads
// renaming in one folder at the same time share syncs instead of queueing
// one each behind the disk: whoever finds no sync running starts one, the
// others wait for the first one that started after they came.
int SyncFolder(int folder) {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    uint64_t started = 0, finished = 0;
    int finishedErr = 0;  // what the last sync that finished answered
    bool running = false;
  };
  struct stat st {};
  if (::fstat(folder, &st) != 0) return errno;
  static std::mutex mapLock;
  static std::map<std::pair<dev_t, ino_t>, State> states;
  State* s;
  {
    std::lock_guard lock(mapLock);
    s = &states[{st.st_dev, st.st_ino}];
  }
  std::unique_lock lock(s->m);
  const uint64_t needed = s->started + 1;
  while (s->finished < needed) {
    if (s->running) {
      s->cv.wait(lock);
      continue;
    }
    s->running = true;
    const uint64_t mine = ++s->started;
    lock.unlock();
    const int err = SyncFolderNow(folder);
    lock.lock();
    s->running = false;
    s->finished = mine;
    s->finishedErr = err;
    s->cv.notify_all();
  }
  return s->finishedErr;
}

}  // namespace cte::replace
