/* A small C host for the signing export: loads libpolvenir.so by path, as a
 * host program does, and signs each file named on the command line in place
 * with fncAssinarXML_. Prints whether both signing exports are found by
 * name, then one line per file: "hr=XXXXXXXX ret=N".
 *
 * usage: sign_host LIBRARY FILE...
 * The remembered certificate ("DefCertificado.res" beside this program) and
 * the store (CTE_CERT_STORE) are set up by the caller: no window opens. */
#include <dlfcn.h>
#include <stdio.h>

#include "polvenir.h"

int main(int argc, char** argv) {
  typedef POLVENIR_HRESULT (*sign_file_t)(const char*, int32_t*);
  void* lib;
  sign_file_t sign_file;
  int i;
  if (argc < 2) return 2;
  lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  *(void**)&sign_file = dlsym(lib, "fncAssinarXML_");
  printf("fncAssinarXML_ %s\n", sign_file ? "found" : "missing");
  printf("fncAssinarXML %s\n", dlsym(lib, "fncAssinarXML") ? "found" : "missing");
  if (!sign_file) return 2;
  for (i = 2; i < argc; ++i) {
    int32_t ret = 99;
    POLVENIR_HRESULT hr = sign_file(argv[i], &ret);
    printf("hr=%08X ret=%d\n", (unsigned)hr, (int)ret);
  }
  fflush(stdout);
  dlclose(lib);
  return 0;
}
