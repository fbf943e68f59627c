// A C++ host of the in-memory signing export that hands it a list of the
// given size: an XML declaration and lines of 1 MiB each, CR LF included.
// Prints "hr=XXXXXXXX " and the text fncAssinarXML returned.
//
// usage: list_host LIBRARY MIB
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "polvenir.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using SignStrings = POLVENIR_HRESULT (*)(polvenir::TStrings*, std::string*);
  auto sign = reinterpret_cast<SignStrings>(dlsym(lib, "fncAssinarXML"));
  if (!sign) return 2;
  polvenir::TStrings list;
  list.Add("<?xml version=\"1.0\"?>");
  for (int i = std::atoi(argv[2]); i > 0; --i) list.Add(std::string((1 << 20) - 2, 'x'));
  std::string result;
  const POLVENIR_HRESULT hr = sign(&list, &result);
  std::printf("hr=%08X %s\n", static_cast<unsigned>(hr), result.c_str());
  std::fflush(stdout);
  dlclose(lib);
  return 0;
}
