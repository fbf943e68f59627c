// Before a library creates a QApplication for a host that has none: is there
// a Qt platform that can start? Qt ends the whole process when its platform
// plugin cannot connect (an X display that is named but not there, say), so
// the connection is tried here first, where a failure is only an answer.
#pragma once

#include <string>

namespace cte::gui {

struct PlatformProbe {
  std::string problem;   // "" when a window can be shown; else why not, for a person
  std::string platform;  // the platform to ask Qt for; "" to keep QT_QPA_PLATFORM's
};

// Reads QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
// XDG_SESSION_TYPE; connects to the display server named and disconnects.
// The platforms that draw for nobody ("offscreen", "minimal") count as no
// display: a window there would wait for an answer that never comes.
PlatformProbe ProbeQtPlatform();

}  // namespace cte::gui
