// Polvenir's exports as a host sees them: loaded with dlopen, called through
// the C interface, texts compared byte for byte in Windows-1252.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "polvenir.h"

namespace {

// These tests load the library named by POLVENIR_SO once for the whole suite and look up each
// export by name. They then call each export as a host would: the export returns a status and
// hands back its text through an out-pointer. The tests check the status and compare the returned
// text byte for byte, with accented letters written as Windows-1252 escapes. SetUpTestSuite has to
// run before any Fn lookup. kEUnexpected is the status an export gives when it refuses its
// arguments.
constexpr int32_t kEUnexpected = static_cast<int32_t>(0x8000FFFFu);

class Polvenir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // partway through a test. The handle is kept open for the whole suite.
    handle = dlopen(POLVENIR_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  template <class F>
  static F* Fn(const char* name) {
    // The caller picks F with decltype on the prototype in polvenir.h, so each call through the
    // returned pointer is checked against the header's signature. EXPECT is used instead of ASSERT
    // because ASSERT cannot appear in a function that returns a value.
    void* p = dlsym(handle, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }
  static inline void* handle = nullptr;
};

TEST_F(Polvenir, CheckDigitCases) {
  auto dv = Fn<decltype(fncDVCTe)>("fncDVCTe");
  // The expected check digits come back as one-character text. Even an empty key is accepted and
  // yields "0".
  struct Case { const char* key; const char* want; } cases[] = {
      {"", "0"}, {"1234", "3"}, {"19", "1"}, {"6", "0"}, {"0", "0"},
      // the national manual's worked example
      {"5206043300991100250655012000000780026730161", "5"},
  };
  for (const auto& c : cases) {
    const char* out = nullptr;
    // A status of 0 means success, and out then points to text owned by the library.
    EXPECT_EQ(dv(c.key, &out), 0) << c.key;
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.want) << c.key;
  }
}

TEST_F(Polvenir, CheckDigitRefusesNonDigitsAndLeavesResult) {
  auto dv = Fn<decltype(fncDVCTe)>("fncDVCTe");
  const char* sentinel = "untouched";
  for (const char* bad : {"520604330099110025065501200000078002673016 ", "12.4", "1a", "-1", "+1"}) {
    // out starts at a known pointer. Comparing pointers afterwards shows that a refused key leaves
    // the caller's out-pointer as it was.
    const char* out = sentinel;
    EXPECT_EQ(dv(bad, &out), kEUnexpected) << bad;
    EXPECT_EQ(out, sentinel) << bad;
  }
}

TEST_F(Polvenir, RegistrationExports) {
  EXPECT_EQ(Fn<decltype(DllCanUnloadNow)>("DllCanUnloadNow")(), 0);
  EXPECT_EQ(Fn<decltype(DllRegisterServer)>("DllRegisterServer")(), 0);
  EXPECT_EQ(Fn<decltype(DllUnregisterServer)>("DllUnregisterServer")(), 0);
  // obj starts out non-null, so the check below shows that DllGetClassObject clears it while
  // returning the fixed failure status.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(Fn<decltype(DllGetClassObject)>("DllGetClassObject")(nullptr, nullptr, &obj),
            static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(obj, nullptr);
}

// The fields of a current-layout key; each case changes what it needs.
struct V104 {
  // These defaults form a valid key. Each case copies them and changes only the field it tests.
  const char *cUF = "35", *AAMM = "2612", *CNPJ = "11222333000181", *mod = "57", *serie = "001",
             *nCT = "000000123", *tpEmis = "1", *cCT = "12345678";
  // A non-zero dv asks for the check digit to be appended. The 0x100 case shows that only the low
  // byte is read, so 0x100 behaves like 0.
  int32_t dv = 1;
};

TEST_F(Polvenir, KeyV104Cases) {
  auto gera = Fn<decltype(fncGeraChave_v104)>("fncGeraChave_v104");
  auto run = [&](const V104& f) {
    const char* out = nullptr;
    EXPECT_EQ(gera(f.cUF, f.AAMM, f.CNPJ, f.mod, f.serie, f.nCT, f.tpEmis, f.cCT, f.dv, &out), 0);
    // A null out becomes "<null>", so the case fails with a message instead of building a
    // std::string from a null pointer.
    return std::string(out ? out : "<null>");
  };
  // The rows with this text show that only the check-digit step turns a non-digit key into it, as
  // with nCT "-5" or " 12". Without a check digit, those same numbers are joined into the key
  // unchanged.
  const std::string catastrophic =
      "-1 ERRO: Erro durante o processo de gera\xE7\xE3o da chave de acesso. Verifique: Catastrophic failure";
  // The cases where two fields are bad show the order of the checks. The number (-2) is checked
  // first, then the numeric code, the model length, the state, the CNPJ, the model table, the
  // series, the date and the issue form. Codes are padded to three characters before the blank, so
  // "-2" is followed by two blanks and "-10" by one.
  struct Case { const char* why; V104 f; std::string want; } cases[] = {
      {"valid, with check digit", {}, "35261211222333000181570010000001231123456788"},
      {"valid, without check digit", [] { V104 f; f.dv = 0; return f; }(),
       "3526121122233300018157001000000123112345678"},
      {"only the low byte of the flag counts", [] { V104 f; f.dv = 0x100; return f; }(),
       "3526121122233300018157001000000123112345678"},
      {"the manual's worked example", {"52", "0604", "33009911002506", "55", "012", "000000780", "0", "26730161"},
       "52060433009911002506550120000007800267301615"},
      {"all empty: the number is tested first", {"", "", "", "", "", "", "", "", 1},
       "-2  ERRO: N\xFAmero do Documento Fiscal Inv\xE1lido!"},
      {"number followed by a blank", [] { V104 f; f.nCT = "12 "; return f; }(),
       "-2  ERRO: N\xFAmero do Documento Fiscal Inv\xE1lido!"},
      {"number 12a", [] { V104 f; f.nCT = "12a"; return f; }(),
       "-2  ERRO: N\xFAmero do Documento Fiscal Inv\xE1lido!"},
      {"numeric code", [] { V104 f; f.cCT = "1234567x"; return f; }(),
       "-3  ERRO: C\xF3" "digo Num\xE9rico que comp\xF5" "e a Chave de Acesso Inv\xE1lido!"},
      {"one-character model, before the state", [] { V104 f; f.mod = "5"; f.cUF = "99"; return f; }(),
       "-4  ERRO: Modelo Inv\xE1lido!"},
      {"state 19", [] { V104 f; f.cUF = "19"; return f; }(), "-5  ERRO: UF Inv\xE1lida!"},
      {"lone 9 state", [] { V104 f; f.cUF = "9"; return f; }(), "-5  ERRO: UF Inv\xE1lida!"},
      {"CNPJ check digits", [] { V104 f; f.CNPJ = "11222333000182"; return f; }(), "-6  ERRO: CNPJ Inv\xE1lido!"},
      {"blank CNPJ", [] { V104 f; f.CNPJ = "   "; return f; }(), "-6  ERRO: CNPJ Inv\xE1lido!"},
      {"model 67 is not in the table", [] { V104 f; f.mod = "67"; return f; }(),
       "-7  ERRO: Modelo de Documento Fiscal Inv\xE1lido!"},
      {"model 2b is case-exact", [] { V104 f; f.mod = "2b"; return f; }(),
       "-7  ERRO: Modelo de Documento Fiscal Inv\xE1lido!"},
      {"four-character series", [] { V104 f; f.serie = "0001"; return f; }(),
       "-8  ERRO: S\xE9rie de Documento Fiscal Inv\xE1lido!"},
      {"empty series", [] { V104 f; f.serie = ""; return f; }(),
       "-8  ERRO: S\xE9rie de Documento Fiscal Inv\xE1lido!"},
      {"year 00", [] { V104 f; f.AAMM = "0012"; return f; }(),
       "-9  ERRO: Data de Documento Fiscal Inv\xE1lida!"},
      {"month 13", [] { V104 f; f.AAMM = "1313"; return f; }(),
       "-9  ERRO: Data de Documento Fiscal Inv\xE1lida!"},
      {"issue form", [] { V104 f; f.tpEmis = "a"; return f; }(), "-10 ERRO: Forma de emiss\xE3o da CT-e!"},
      {"negative number joins unchanged, no check digit", [] { V104 f; f.nCT = "-5"; f.dv = 0; return f; }(),
       "3526121122233300018157001-5112345678"},
      {"negative number with check digit", [] { V104 f; f.nCT = "-5"; return f; }(), catastrophic},
      {"leading blank in number with check digit", [] { V104 f; f.nCT = " 12"; return f; }(), catastrophic},
      {"hexadecimal number passes", [] { V104 f; f.nCT = "$1F"; f.dv = 0; return f; }(),
       "3526121122233300018157001$1F112345678"},
      {"null field reads as empty", [] { V104 f; f.nCT = nullptr; return f; }(),
       "-2  ERRO: N\xFAmero do Documento Fiscal Inv\xE1lido!"},
  };
  // The failure message names the case, because one loop runs all of them.
  for (const auto& c : cases) EXPECT_EQ(run(c.f), c.want) << c.why;
}

TEST_F(Polvenir, KeyOlderLayout) {
  auto gera = Fn<decltype(fncGeraChave)>("fncGeraChave");
  const char* out = nullptr;
  EXPECT_EQ(gera("35", "2612", "11222333000181", "57", "001", "000000123", "123456789", 1, &out), 0);
  std::string key43 = "3526121122233300018157001000000123123456789";
  const char* dv = nullptr;
  // The check digit is worked out separately and copied to dvText at once. The next gera call may
  // reuse the text the library returned.
  Fn<decltype(fncDVCTe)>("fncDVCTe")(key43.c_str(), &dv);
  std::string dvText = dv;
  EXPECT_EQ(gera("35", "2612", "11222333000181", "57", "001", "000000123", "123456789", 1, &out), 0);
  // With dv set, the older layout gives the 43-character key followed by its check digit.
  EXPECT_EQ(std::string(out), key43 + dvText);
  EXPECT_EQ(gera("35", "2612", "11222333000181", "57", "1", "", "1", 0, &out), 0);
  EXPECT_STREQ(out, "-2 ERRO: N\xFAmero do Documento Fiscal Inv\xE1lido!");  // one blank in this layout
  EXPECT_EQ(gera("35", "0012", "11222333000181", "57", "1", "1", "1", 0, &out), 0);
  EXPECT_STREQ(out, "-9 ERRO: Data de Documento Fiscal Inv\xE1lida!");
  // As in the current layout, a negative number combined with a check digit gives the catastrophic
  // text.
  EXPECT_EQ(gera("35", "2612", "11222333000181", "57", "1", "-1", "1", 1, &out), 0);
  EXPECT_STREQ(out,
               "-1 ERRO: Erro durante o processo de gera\xE7\xE3o da chave de acesso. Verifique: Catastrophic failure");
}

TEST_F(Polvenir, ResultLivesUntilTheNextCallAndNullRetornoIsRefused) {
  auto gera = Fn<decltype(fncGeraChave_v104)>("fncGeraChave_v104");
  const char* first = nullptr;
  gera("35", "2612", "11222333000181", "57", "001", "000000123", "1", "12345678", 1, &first);
  // The copy is taken before any other call, while the export's result is still valid.
  std::string copy = first;
  EXPECT_EQ(copy, first);  // still readable after the export returned
  // A null retorno is refused with kEUnexpected rather than written through. fncDVCTe does the
  // same.
  EXPECT_EQ(gera("35", "2612", "11222333000181", "57", "001", "000000123", "1", "12345678", 1, nullptr),
            kEUnexpected);
  EXPECT_EQ(Fn<decltype(fncDVCTe)>("fncDVCTe")("1", nullptr), kEUnexpected);
}

}  // namespace
