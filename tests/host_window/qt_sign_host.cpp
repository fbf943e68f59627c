// A host with a QApplication of its own, on the platform the environment
// names, that answers none of the library's windows: loads libpolvenir.so by
// path and signs each file with fncAssinarXML_, printing
// "hr=<HRESULT> ret=<result>" for each.
// usage: qt_sign_host LIBRARY FILE...
#include <dlfcn.h>

#include <QApplication>
#include <cstdio>

#include "polvenir.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using Sign = POLVENIR_HRESULT (*)(const char*, int32_t*);
  auto sign = reinterpret_cast<Sign>(dlsym(lib, "fncAssinarXML_"));
  if (!sign) return 2;
  for (int i = 2; i < argc; ++i) {
    int32_t ret = 12345;
    const POLVENIR_HRESULT hr = sign(argv[i], &ret);
    std::printf("hr=%08x ret=%d\n", static_cast<unsigned>(hr), static_cast<int>(ret));
    std::fflush(stdout);
  }
  return 0;
}
