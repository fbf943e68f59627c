/* A host without Qt: loads libpolvenir.so by path and signs one file with
 * fncAssinarXML_, printing "hr=<HRESULT> ret=<result>".
 * usage: sign_host LIBRARY FILE */
#include <dlfcn.h>
#include <stdio.h>

#include "polvenir.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  typedef POLVENIR_HRESULT (*sign_t)(const char*, int32_t*);
  sign_t sign;
  *(void**)&sign = dlsym(lib, "fncAssinarXML_");
  if (!sign) return 2;
  int32_t ret = 12345;
  POLVENIR_HRESULT hr = sign(argv[2], &ret);
  printf("hr=%08x ret=%d\n", (unsigned)hr, (int)ret);
  fflush(stdout);
  return 0;
}
