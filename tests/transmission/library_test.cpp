// libgundabel.so as a host loads it: exactly the eighteen exports are
// visible, and calls through them work without any of the test seams.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gundabel.h"

namespace {

// Lists the names that the given library defines in its dynamic symbol table by running `nm -D
// --defined-only` on it and keeping the last blank-separated field of each output line. The names
// are sorted so the list compares equal to any sorted list of the same names. If popen fails, the
// pipe is null, the loop never runs and an empty list comes back.
std::vector<std::string> DefinedDynamicSymbols(const char* library) {
  std::string command = std::string("nm -D --defined-only ") + library;
  // Using pclose as the deleter waits for nm to exit and closes the pipe on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::vector<std::string> names;
  char line[512];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // For a line such as "0000000000001130 T fncCTeConsulta" this keeps "fncCTeConsulta". On a
    // line with no blank, rfind gives npos, and npos + 1 wraps to 0, so the whole line is kept.
    names.push_back(s.substr(s.rfind(' ') + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Any symbol defined beyond the eighteen listed makes the two vectors differ, and so does any
// listed name that is absent.
TEST(GundabelLibrary, ExportsExactlyTheEighteenNames) {
  std::vector<std::string> want = {
      "DllCanUnloadNow",     "DllGetClassObject",     "DllRegisterServer",       "DllUnregisterServer",
      "fncCTeCancelamento",  "fncCTeConsulta",        "fncCTeInutilizacao",      "fncCTeRecepcao",
      "fncCTeRecepcaoEvento", "fncCTeRetRecepcao",    "fncCTeStatusServico",     "fncCteCancelamentoPath",
      "fncCteConsultaPath",  "fncCteInutilizacaoPath", "fncCteRecepcaoEventoPath", "fncCteRecepcaoPath",
      "fncCteRetRecepcaoPath", "fncCteStatusServicoPath",
  };
  // Sorting here as well makes the comparison independent of the order written above and of the
  // order nm prints.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(DefinedDynamicSymbols(GUNDABEL_SO), want);
}

class Loaded : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency fails here
    // rather than at the first call. RTLD_LOCAL keeps the library's symbols out of the process's
    // global lookup. The handle is opened once for the whole suite.
    handle = dlopen(GUNDABEL_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  template <class F>
  static F* Fn(const char* name) {
    void* p = dlsym(handle, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }
  // This member is shared by every test of Loaded and of LoadedFiles, which derives from it.
  static inline void* handle = nullptr;
};

TEST_F(Loaded, CallsThroughTheCInterface) {
  auto status = Fn<decltype(fncCTeStatusServico)>("fncCTeStatusServico");
  EXPECT_STREQ(status("<consStatServCte/>", 35, 3, 0, "3.00", 0, 0),
               "-3 ERRO: Valor do par\xE2metro iTipo desconhecido pela Gundabel.dll");
  // A null document pointer still gets an error text back, and this text differs from the one for
  // the call above.
  EXPECT_STREQ(status(nullptr, -2, 1, 0, nullptr, 0, 0),
               "-5 ERRO: Endere\xE7os de webservices n\xE3o disponiveis para o servi\xE7o solicitado");
  auto path = Fn<decltype(fncCteConsultaPath)>("fncCteConsultaPath");
  // The path variant returns an int. It returns -1 both for an input file that does not exist and
  // for null paths.
  EXPECT_EQ(path("/nonexistent/ped.xml", "/nonexistent/ret.xml", 35, 2, 0, "3.00", 0, 0), -1);
  EXPECT_EQ(path(nullptr, nullptr, 35, 2, 0, "3.00", 0, 0), -1);
}

class LoadedFiles : public Loaded {
 protected:
  void SetUp() override {
    // Each process gets its own folder, named after its process id, so that concurrent test runs
    // do not share files.
    folder = std::filesystem::temp_directory_path() / ("gundabel-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  static void Write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ostringstream s;
    // Reads the whole file as bytes. A file that cannot be opened reads as an empty string,
    // because inserting nothing only sets failbit on s.
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
  }
  std::filesystem::path folder;
};

const char kDocument[] = "<consStatServCte versao=\"3.00\"><tpAmb>2</tpAmb></consStatServCte>";

TEST_F(LoadedFiles, OutputNamingTheInputKeepsTheDocumentOnAnErrorText) {
  auto status = Fn<decltype(fncCteStatusServicoPath)>("fncCteStatusServicoPath");
  const auto doc = folder / "ped-sta.xml";
  const auto link = folder / "ret-sta.xml";
  Write(doc, kDocument);
  std::filesystem::create_symlink(doc, link);
  // The output first names the input file itself and then names a symlink to it. Both attempts
  // must leave the document's bytes unchanged and return -2.
  for (const auto& out : {doc, link}) {
    EXPECT_EQ(status(doc.c_str(), out.c_str(), 35, 3, 0, "3.00", 0, 0), -2) << out;
    EXPECT_EQ(Read(doc), kDocument) << out;
  }
  // The link is still a link afterwards, so neither call replaced it with a regular file or
  // removed it.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(LoadedFiles, InputPathInUtf8IsRead) {
  auto status = Fn<decltype(fncCteStatusServicoPath)>("fncCteStatusServicoPath");
  const std::string input = (folder / "a\u00E7\u00E3o.xml").string();  // UTF-8 bytes, as a Linux host has them
  const auto output = folder / "ret.xml";
  Write(input, kDocument);
  // -2, not -1: the file was found and the refused environment's text written
  EXPECT_EQ(status(input.c_str(), output.c_str(), 35, 3, 0, "3.00", 0, 0), -2);
  // The output file holds the error text followed by CRLF.
  EXPECT_EQ(Read(output), "-3 ERRO: Valor do par\xE2metro iTipo desconhecido pela Gundabel.dll\r\n");
}

TEST_F(Loaded, RegistrationFunctions) {
  EXPECT_EQ(Fn<decltype(DllCanUnloadNow)>("DllCanUnloadNow")(), 0);
  EXPECT_EQ(Fn<decltype(DllRegisterServer)>("DllRegisterServer")(), 0);
  EXPECT_EQ(Fn<decltype(DllUnregisterServer)>("DllUnregisterServer")(), 0);
  // obj starts out non-null so that the check below proves the call itself wrote null into it.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(Fn<decltype(DllGetClassObject)>("DllGetClassObject")(nullptr, nullptr, &obj),
            static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
