// The file exports: the message read from a file, the answer written as
// UTF-8 behind a byte-order mark, error texts written as they are, and the
// -1 and -3 results with no output file left behind.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gundabel.h"
#include "tests/transmission/exchange_fixture.h"
#include "transmission/messages.h"

namespace gundabel::testing {
namespace {

namespace fs = std::filesystem;

class FileFunctions : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    folder = fs::temp_directory_path() / ("gundabel-files-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    input = (folder / "ped-sta.xml").string();
    output = (folder / "ret-sta.xml").string();
    Write(input, kStatusQuery);
  }
  void TearDown() override {
    fs::remove_all(folder);
    ExchangeTest::TearDown();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  int32_t Status(int32_t uf = 35, int32_t tipo = 2) {
    return fncCteStatusServicoPath(input.c_str(), output.c_str(), uf, tipo, 0, "3.00", 0, 0);
  }

  fs::path folder;
  std::string input, output;
};

const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

TEST_F(FileFunctions, AnswerIsWrittenAsUtf8BehindAByteOrderMark) {
  ASSERT_EQ(Status(), 0);
  // "Serviço em Operação" comes back as the UTF-8 bytes it was sent in
  EXPECT_EQ(Read(output), kBom + kDeclaration + StatusAnswerElement() + "\r\n");
  EXPECT_NE(Read(output).find("Servi\xC3\xA7o"), std::string::npos);
}

TEST_F(FileFunctions, EachServiceWritesItsAnswer) {
  using FileFn = decltype(&fncCteRecepcaoPath);
  struct Case {
    FileFn fn;
    const char* tag;
  } cases[] = {
      {fncCteRecepcaoPath, "retEnviCte"},         {fncCteCancelamentoPath, "retCancCTe"},
      {fncCteConsultaPath, "retConsSitCTe"},      {fncCteInutilizacaoPath, "retInutCTe"},
      {fncCteRetRecepcaoPath, "retConsReciCTe"},  {fncCteStatusServicoPath, "retConsStatServCte"},
      {fncCteRecepcaoEventoPath, "retEventoCTe"},
  };
  for (const auto& c : cases) {
    const std::string element = std::string("<") + c.tag + "><xMotivo>A&#231;&#227;o &amp; Ca&ccedil;a</xMotivo></" +
                                c.tag + ">";
    Answer("<r>" + element + "</r>");
    ASSERT_EQ(c.fn(input.c_str(), output.c_str(), 35, 2, 0, "3.00", 0, 0), 0) << c.tag;
    EXPECT_EQ(Read(output), kBom + kDeclaration + "<" + c.tag + "><xMotivo>A&#231;&#227;o & Ca\xC3\xA7" "a</xMotivo></" +
                                c.tag + ">\r\n")
        << c.tag;
  }
}

TEST_F(FileFunctions, MessageIsTheFileWithCrLfLines) {
  Write(input, kBom + "<consStatServCte>\n<tpAmb>2</tpAmb></consStatServCte>");
  ASSERT_EQ(Status(), 0);
  EXPECT_NE(server->Requests().at(0).body.find(
                "CteStatusServico\">" + kBom + "<consStatServCte>\r\n<tpAmb>2</tpAmb></consStatServCte>\r\n</cteDadosMsg>"),
            std::string::npos);
}

TEST_F(FileFunctions, ErrorTextIsWrittenAsItIs) {
  ASSERT_EQ(Status(26, 1), -2);
  EXPECT_EQ(Read(output), "-4 ERRO: Valor do par\xE2metro iUF desconhecido pela Gundabel.dll\r\n");

  Answer("", 404, "Not Found", "text/html");
  ASSERT_EQ(Status(), -2);
  EXPECT_EQ(Read(output), FailureText(std::string("Not Found (404) - '") + kStatusUrl + "'") + "\r\n");
}

TEST_F(FileFunctions, PathsAreWindows1252Texts) {
  fs::rename(input, folder / "ped-situa\u00E7\u00E3o.xml");
  input = (folder.string() + "/ped-situa\xE7\xE3o.xml");
  output = (folder.string() + "/ret-situa\xE7\xE3o.xml");
  ASSERT_EQ(Status(), 0);
  EXPECT_TRUE(fs::exists(folder / "ret-situa\u00E7\u00E3o.xml"));
}

TEST_F(FileFunctions, MissingInputReturnsMinusOneAndLeavesNoOutput) {
  Write(output, "an answer of an earlier call");
  fs::remove(input);
  EXPECT_EQ(Status(), -1);
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(source.asked, 0);

  fs::create_directory(input);  // a folder is not a message file
  EXPECT_EQ(Status(), -1);
}

TEST_F(FileFunctions, UnwritableOutputReturnsMinusThree) {
  output = (folder / "no-such-folder" / "ret.xml").string();
  EXPECT_EQ(Status(), -3);
  EXPECT_FALSE(fs::exists(output));

  output = folder.string();  // a folder cannot be written as a file
  EXPECT_EQ(Status(), -3);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(FileFunctions, UnreadableInputReturnsMinusThree) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  fs::permissions(input, fs::perms::none);
  EXPECT_EQ(Status(), -3);
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace gundabel::testing
