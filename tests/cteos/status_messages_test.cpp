// StatusMessage against the authorities' table: every code of the data file
// byte for byte, the runs and gaps between them, and codes out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <string>

#include "common/text/Validacao_CTe.h"

using Validacao_CTe::StatusMessage;

namespace {

// StatusMessage returns this for every code the table lacks, including negatives, INT_MIN and
// INT_MAX.
const std::string kUnknown = "Erro: Retorno DESCONHECIDO";

// The data file the table is generated from: "code<TAB>text" per line.
std::map<int, std::string> ReadDataFile() {
  // CTE_SOURCE_DIR has to be a string literal to join the path by adjacency. Binary mode keeps any
  // carriage return in a line's text, and such a line would then fail the byte-for-byte check.
  std::ifstream in(CTE_SOURCE_DIR "/common/text/status_messages.tsv", std::ios::binary);
  EXPECT_TRUE(in) << "cannot open common/text/status_messages.tsv";
  std::map<int, std::string> table;
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    // A line without a tab fails the test and is skipped, and std::stoi throws on a code that is
    // not a number. A repeated code overwrites its earlier text, which leaves the size below 214.
    if (tab == std::string::npos) continue;
    // For example, "100\tAutorizado o uso do CT-e" stores table[100].
    table[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return table;
}

// The twelve runs of codes the table holds, first and last included.
struct Run {
  int first, last;
};
// The run lengths are 13, 4, 86, 11, 6, 2, 8, 37, 23, 7, 16 and 1, which add up to the 214 codes
// the data file is expected to hold.
constexpr Run kRuns[] = {{100, 112}, {128, 131}, {201, 286}, {289, 299}, {301, 306}, {401, 402},
                         {404, 411}, {413, 449}, {455, 477}, {489, 495}, {550, 565}, {999, 999}};

bool InRuns(int code) {
  for (const Run& r : kRuns)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

TEST(StatusMessageTest, EveryCodeOfTheDataFileByteForByte) {
  const auto table = ReadDataFile();
  ASSERT_EQ(table.size(), 214u);
  for (const auto& [code, text] : table) EXPECT_EQ(StatusMessage(code), text) << "code " << code;
}

TEST(StatusMessageTest, CodesAreExactlyTheTwelveRuns) {
  const auto table = ReadDataFile();
  // Scanning 0 to 1100 covers the codes below the first run and above the last. Every code must be
  // in the file exactly when it lies in a run, and every gap must give kUnknown.
  for (int code = 0; code <= 1100; ++code) {
    EXPECT_EQ(table.count(code) == 1, InRuns(code)) << "code " << code;
    if (!InRuns(code)) {
      EXPECT_EQ(StatusMessage(code), kUnknown) << "gap code " << code;
    }
  }
}

TEST(StatusMessageTest, SpotChecks) {
  struct Case {
    int code;
    std::string want;
  };
  const Case cases[] = {
      {100, "Autorizado o uso do CT-e"},
      {999, "Rejeição: Erro não catalogado (informar a mensagem de erro capturado no tratamento da exceção)"},
      // an en dash, not a hyphen
      {130, "Apresentada Carta de Correção Eletrônica \xE2\x80\x93 CC-e"},
      // the denial texts open with a blank
      {301, " Uso Denegado : Irregularidade fiscal do emitente"},
      {306, " Uso Denegado : Irregularidade fiscal do tomador"},
      // misspellings of the authorities' own wording are kept
      {562, "Rejeição: O valor do ICMS do CT-e subsituto deve ser menor ou igual ao informado no CT-e substituído"},
      {474, "Rejeição: Expedidor deve ser informado para tipo de serviço de redespacho intermédiario"},
      {550, "Rejeição: O CNPJ do expedidor do CT-e substituto deve ser igual ao informado no CTe substituido"},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusMessage(c.code), c.want) << "code " << c.code;
}

TEST(StatusMessageTest, ThreePairsShareOneText) {
  EXPECT_EQ(StatusMessage(426), StatusMessage(233));
  EXPECT_EQ(StatusMessage(427), StatusMessage(234));
  EXPECT_EQ(StatusMessage(416), StatusMessage(401));
  // Counts each text over the codes in the runs only, since every gap gives the same kUnknown.
  std::map<std::string, int> uses;
  for (int code = 100; code <= 999; ++code)
    if (InRuns(code)) ++uses[StatusMessage(code)];
  int shared = 0;
  // Each text used n times adds n - 1, so the sum counts the codes that repeat an earlier text. A
  // sum of 3 means the three pairs above are the only repeats.
  for (const auto& [text, n] : uses) shared += n - 1;
  EXPECT_EQ(shared, 3);
}

TEST(StatusMessageTest, LongestTextHas125Characters) {
  size_t longest = 0;
  for (int code = 100; code <= 999; ++code) {
    size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "ção" is 5
    // bytes but 3 characters.
    for (unsigned char byte : StatusMessage(code)) chars += (byte & 0xC0) != 0x80;
    longest = std::max(longest, chars);
  }
  EXPECT_EQ(longest, 125u);
}

TEST(StatusMessageTest, CodesOutsideTheTableGiveTheDefault) {
  // The codes just below and just above each run, plus zero, negatives and the int extremes.
  for (int code : {99, 113, 127, 132, 200, 287, 288, 300, 307, 400, 403, 412, 450, 454, 478, 488, 496,
                   549, 566, 998, 1000, 0, -1, -100, -999, INT_MIN, INT_MAX})
    EXPECT_EQ(StatusMessage(code), kUnknown) << "code " << code;
}

}  // namespace
