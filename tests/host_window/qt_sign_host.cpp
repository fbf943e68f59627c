// A host with a QApplication of its own, on the platform the environment
// names, that answers none of the library's windows: loads libpolvenir.so by
// path and signs each file with fncAssinarXML_, printing
// "hr=<HRESULT> ret=<result>" for each; or prints the DACTE of a CT-e,
// printing "hr=<HRESULT> ret=[<Retorno>]".
// usage: qt_sign_host LIBRARY FILE...
//        qt_sign_host LIBRARY --dacte FILE
#include <dlfcn.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include "polvenir.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  if (argc == 4 && std::string(argv[2]) == "--dacte") {
    using Print = POLVENIR_HRESULT (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                       const char*, const char*, const char*, int32_t, const char**);
    auto print = reinterpret_cast<Print>(dlsym(lib, "fncImprimeDacte"));
    if (!print) return 2;
    const char* ret = nullptr;
    const POLVENIR_HRESULT hr = print(argv[3], "", "", "", "", "", "", "", "", 0, &ret);
    std::printf("hr=%08x ret=[%s]\n", static_cast<unsigned>(hr), ret ? ret : "(null)");
    return 0;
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
