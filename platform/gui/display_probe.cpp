/*
 * Tells whether a QApplication made now could start and show windows, without letting Qt try and
 * end the process. ProbeQtPlatform reads QT_QPA_PLATFORM; when it is set, Problem checks its
 * entries in order. When it is unset, Problem checks xcb and, where the session hints at it,
 * wayland, in an order chosen from those hints. Problem first looks for the platform's plugin
 * file, then tries a real connection for xcb and wayland names. The reason each tried platform
 * failed is joined with "; " into the one message a person reads.
 */
#include "platform/gui/display_probe.h"

#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace cte::gui {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Empty pieces are dropped, so "a::b" gives {"a", "b"} and an unset variable gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) out.push_back(part);
  return out;
}

bool HasPlugin(const std::string& platform) {
  // Only the exact name "wayland" maps to the generic plugin; "xcb" looks for libqxcb.so and
  // "wayland-egl" for libqwayland-egl.so.
  std::string file = platform == "wayland" ? "libqwayland-generic.so" : "libq" + platform + ".so";
  std::vector<std::string> dirs = Split(Env("QT_PLUGIN_PATH"), ':');
  // Qt's own plugin directory is looked at after every QT_PLUGIN_PATH entry.
  dirs.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
  struct stat st {};
  for (const std::string& d : dirs)
    if (stat((d + "/platforms/" + file).c_str(), &st) == 0) return true;
  return false;
}

// Connects to the X server as the xcb plugin would, through libxcb loaded at
// run time (the plugin needs it anyway; we add no link dependency).
std::string XProblem() {
  std::string display = Env("DISPLAY");
  if (display.empty()) return "DISPLAY não definido";
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return "biblioteca libxcb não encontrada";
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  if (!connect || !hasError || !disconnect) return "biblioteca libxcb incompleta";
  // The screen number is not asked for. libxcb returns a connection in an error state rather than
  // null on most failures, so hasError is the real test.
  void* conn = connect(display.c_str(), nullptr);
  bool ok = conn && hasError(conn) == 0;
  if (conn) disconnect(conn);
  return ok ? "" : "não foi possível conectar ao monitor X \"" + display + "\"";
}

std::string WaylandProblem() {
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) return "WAYLAND_DISPLAY não definido";
  // A relative name is found under XDG_RUNTIME_DIR: "wayland-0" with "/run/user/1000" gives
  // "/run/user/1000/wayland-0".
  std::string path = name[0] == '/' ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero copied below, hence >= rather than >.
  if (path.size() >= sizeof addr.sun_path) return "caminho do Wayland longo demais";
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) close(fd);
  return ok ? "" : "não foi possível conectar ao Wayland em \"" + path + "\"";
}

bool ShowsNobody(const std::string& name) { return name == "offscreen" || name == "minimal"; }

// Why Qt's platform `name` cannot start here; "" when it can.
std::string Problem(const std::string& name) {
  if (!HasPlugin(name)) return "plataforma \"" + name + "\" do Qt não instalada";
  if (name == "xcb") return XProblem();
  // Every name starting with "wayland" gets the socket check, "wayland-egl" included.
  if (name.rfind("wayland", 0) == 0) return WaylandProblem();
  return "";
}

}  // namespace

PlatformProbe ProbeQtPlatform() {
  PlatformProbe out;
  std::string why;
  std::string wanted = Env("QT_QPA_PLATFORM");
  if (!wanted.empty()) {
    // Qt tries each of the list in turn and takes the first that starts.
    for (const std::string& entry : Split(wanted, ';')) {
      // Options after ':' are dropped, so "xcb:dpi=96" checks "xcb".
      std::string name = entry.substr(0, entry.find(':'));
      std::string p = Problem(name);
      // out stays empty, so Qt is given no -platform and follows QT_QPA_PLATFORM itself.
      if (p.empty() && !ShowsNobody(name)) return out;
      // offscreen or minimal would start, and Qt takes the first entry that starts, so no later
      // entry would ever be reached.
      if (p.empty()) {
        why += (why.empty() ? "" : "; ") + ("a plataforma \"" + name + "\" do Qt não mostra janelas a ninguém");
        break;
      }
      why += (why.empty() ? "" : "; ") + p;
    }
    out.problem = "Não é possível mostrar janelas (QT_QPA_PLATFORM=" + wanted + "): " + why + ".";
    return out;
  }
  // Wayland only where there is a sign of one: a host without a screen is
  // told of what was tried, not of a platform nobody asked for.
  std::vector<std::string> order = {"xcb"};
  // XDG_SESSION_TYPE=wayland puts wayland before xcb; WAYLAND_DISPLAY alone puts it after.
  if (Env("XDG_SESSION_TYPE") == "wayland") order.insert(order.begin(), "wayland");
  else if (!Env("WAYLAND_DISPLAY").empty()) order.push_back("wayland");
  for (const std::string& name : order) {
    std::string p = Problem(name);
    if (p.empty()) {
      out.platform = name;
      return out;
    }
    why += (why.empty() ? "" : "; ") + p;
  }
  out.problem = "Nenhum monitor disponível para mostrar janelas: " + why + ".";
  return out;
}

}  // namespace cte::gui
