// A virtual X display (Xvfb) for tests where a screen's size matters: one X
// screen per size given, on a free display number; stopped when the object
// goes, and with the thread that made it should the test die first. It
// writes nothing to the test's output and leaves nothing in /tmp. Xvfb
// comes with scripts/setup.sh.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace cte::testing {

class VirtualDisplay {
 public:
  // Sizes as Xvfb takes them, "1366x768x24"; screen i is ":n.i".
  explicit VirtualDisplay(const std::vector<std::string>& screens = {"1024x768x24"});
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":n", or "" when Xvfb could not be started (see Problem()).
  const std::string& Name() const { return name_; }
  const std::string& Problem() const { return problem_; }

 private:
  void Stop();  // asks Xvfb to end, and makes it when it does not

  pid_t pid_ = -1;
  std::string name_;
  std::string problem_;
};

}  // namespace cte::testing
