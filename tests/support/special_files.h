// What the tests of paths that are not regular files share: the paths
// themselves, and a bound on a call that must come back at once. Should the
// call block (on a FIFO) or run on (reading a device without end), the test
// program ends with a message naming the call, instead of hanging until
// CTest's timeout.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace cte::testing {

struct SpecialPath {
  const char* what;
  std::string path;
};

// Made in `folder` (which must exist): a FIFO nobody writes to, a folder, a
// link to that FIFO; and the device /dev/zero, which never ends.
inline std::vector<SpecialPath> NotRegularFiles(const std::string& folder) {
  const std::string fifo = folder + "/fifo.xml", dir = folder + "/folder.xml", link = folder + "/link-to-fifo.xml";
  ::mkfifo(fifo.c_str(), 0600);
  std::filesystem::create_directory(dir);
  std::filesystem::create_symlink(fifo, link);
  return {{"a FIFO", fifo}, {"the device /dev/zero", "/dev/zero"}, {"a folder", dir}, {"a link to a FIFO", link}};
}

// A watchdog catches a hang, not a slow call: under the sanitizers every
// call takes many times as long, so the bound stretches with them. Speed
// itself is measured by the benchmarks.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 8;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds bound = std::chrono::seconds(20))
      : what_(std::move(what)), thread_([this, limit = bound * kSanitizerSlowdown] {
          std::unique_lock lock(m_);
          if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
          std::fprintf(stderr, "\nWATCHDOG: %s did not come back within %lld s\n", what_.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::_Exit(99);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace cte::testing
