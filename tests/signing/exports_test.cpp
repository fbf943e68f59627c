// Polvenir's exports as a host sees them: loaded with dlopen, called through
// the C interface, texts compared byte for byte in Windows-1252.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "polvenir.h"

namespace {

constexpr int32_t kEUnexpected = static_cast<int32_t>(0x8000FFFFu);

class Polvenir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle = dlopen(POLVENIR_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  template <class F>
  static F* Fn(const char* name) {
    void* p = dlsym(handle, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }
  static inline void* handle = nullptr;
};

TEST_F(Polvenir, CheckDigitCases) {
  auto dv = Fn<decltype(fncDVCTe)>("fncDVCTe");
  struct Case { const char* key; const char* want; } cases[] = {
      {"", "0"}, {"1234", "3"}, {"19", "1"}, {"6", "0"}, {"0", "0"},
      // the national manual's worked example
      {"5206043300991100250655012000000780026730161", "5"},
  };
  for (const auto& c : cases) {
    const char* out = nullptr;
    EXPECT_EQ(dv(c.key, &out), 0) << c.key;
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.want) << c.key;
  }
}

TEST_F(Polvenir, CheckDigitRefusesNonDigitsAndLeavesResult) {
  auto dv = Fn<decltype(fncDVCTe)>("fncDVCTe");
  const char* sentinel = "untouched";
  for (const char* bad : {"520604330099110025065501200000078002673016 ", "12.4", "1a", "-1", "+1"}) {
    const char* out = sentinel;
    EXPECT_EQ(dv(bad, &out), kEUnexpected) << bad;
    EXPECT_EQ(out, sentinel) << bad;
  }
}

TEST_F(Polvenir, RegistrationExports) {
  EXPECT_EQ(Fn<decltype(DllCanUnloadNow)>("DllCanUnloadNow")(), 0);
  EXPECT_EQ(Fn<decltype(DllRegisterServer)>("DllRegisterServer")(), 0);
  EXPECT_EQ(Fn<decltype(DllUnregisterServer)>("DllUnregisterServer")(), 0);
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(Fn<decltype(DllGetClassObject)>("DllGetClassObject")(nullptr, nullptr, &obj),
            static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
