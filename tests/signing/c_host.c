/* A small C host: loads libpolvenir.so as a host program does and checks the
 * key exports' results byte for byte in Windows-1252. Also proves that the
 * public header is valid C (it is compiled with -pedantic -Werror). */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "polvenir.h"

static int passed, failed;

static void expect(const char* what, const char* got, const char* want) {
  if (got && strcmp(got, want) == 0) {
    ++passed;
  } else {
    ++failed;
    fprintf(stderr, "FAIL %s: got \"%s\", want \"%s\"\n", what, got ? got : "(null)", want);
  }
}

int main(int argc, char** argv) {
  void* lib = dlopen(argc > 1 ? argv[1] : "libpolvenir.so", RTLD_NOW);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  typedef POLVENIR_HRESULT (*gera_v104_t)(const char*, const char*, const char*, const char*, const char*,
                                          const char*, const char*, const char*, int32_t, const char**);
  typedef POLVENIR_HRESULT (*dv_t)(const char*, const char**);
  gera_v104_t gera;
  dv_t dv;
  *(void**)&gera = dlsym(lib, "fncGeraChave_v104");
  *(void**)&dv = dlsym(lib, "fncDVCTe");
  if (!gera || !dv) {
    fprintf(stderr, "missing export\n");
    return 2;
  }
  const char* out = NULL;
  gera("52", "0604", "33009911002506", "55", "012", "000000780", "0", "26730161", 1, &out);
  expect("worked example", out, "52060433009911002506550120000007800267301615");
  gera("35", "2612", "11222333000181", "57", "0001", "1", "1", "1", 1, &out);
  expect("series", out, "-8  ERRO: S\xE9rie de Documento Fiscal Inv\xE1lido!");
  gera("35", "2612", "11222333000181", "57", "1", "1", "x", "1", 1, &out);
  expect("issue form", out, "-10 ERRO: Forma de emiss\xE3o da CT-e!");
  dv("1234", &out);
  expect("check digit", out, "3");
  printf("%d passed, %d failed\n", passed, failed);
  dlclose(lib);
  return failed ? 1 : 0;
}
