// A C++ host of the in-memory signing export: loads libpolvenir.so by path
// and signs one document COUNT times with fncAssinarXML, as a host that signs
// from memory does. It prints "ready" once loaded and starts once the file GO
// exists, so that several hosts sign at the same time; then it prints
// "signed N of COUNT" and the text of its first failure, if any, and writes
// the last signed document to OUT.
//
// usage: strings_host LIBRARY DOCUMENT COUNT GO OUT
// The remembered certificate ("DefCertificado.res" beside this program) and
// the store (CTE_CERT_STORE) are set up by the caller: no window opens.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "polvenir.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using SignStrings = POLVENIR_HRESULT (*)(polvenir::TStrings*, std::string*);
  auto sign = reinterpret_cast<SignStrings>(dlsym(lib, "fncAssinarXML"));
  polvenir::TStrings document;
  if (!sign || !document.LoadFromFile(argv[2])) return 2;
  const int count = std::atoi(argv[3]);
  std::printf("ready\n");
  std::fflush(stdout);
  for (int waited = 0; ::access(argv[4], F_OK) != 0; ++waited) {
    if (waited == 30000) return 3;  // 30 s without the start
    ::usleep(1000);
  }
  int signedCount = 0;
  std::string firstFailure;
  polvenir::TStrings last;
  for (int i = 0; i < count; ++i) {
    polvenir::TStrings list = document;
    std::string result;
    const POLVENIR_HRESULT hr = sign(&list, &result);
    if (hr == 0 && result.find("<Signature ") != std::string::npos) {
      ++signedCount;
      last = list;
    } else if (firstFailure.empty()) {
      firstFailure = "hr=" + std::to_string(hr) + " " + result;
    }
  }
  std::printf("signed %d of %d\n", signedCount, count);
  if (!firstFailure.empty()) std::printf("first failure: %s\n", firstFailure.c_str());
  std::fflush(stdout);
  last.SaveToFile(argv[5]);
  dlclose(lib);
  return 0;
}
