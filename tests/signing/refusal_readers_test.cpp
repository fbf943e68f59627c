// Every refusal of the load, in the words of each reader: whoever prints or
// opens a document is never told of a signature, and the signing is, where
// a row's words differ by reader.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/load/document_load.h"
#include "common/load/refusals.h"
#include "common/xml/node.h"
#include "signing/load_for_signing.h"

namespace {

using cte::load::Purpose;
using cte::load::Refusal;
using cte::load::RefusalText;

// Whether the text speaks of signing.
bool SpeaksOfSigning(std::string_view text) {
  for (std::string_view word : {"assinatura", "assine", "assinar", "assinado", "Assinado"})
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

struct Row {
  Refusal code;
  const char* name;
};
constexpr Row kRows[] = {
#define REFUSAL(name, wrong, todo) {Refusal::name, #name},
#include "common/load/refusals.def"
};

// Only the signing's budget bounds the size the signed file is written at:
// no other reader meets this row.
bool SigningAlone(Refusal code) { return code == Refusal::kSignedTooLarge; }

// Each row, its keys left as written: no other reader's text speaks of
// signing; where the signing's text differs from theirs, it does.
TEST(RefusalReaders, EveryRowSpeaksOfSigningToTheSigningAlone) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::string reading = RefusalText({row.code}, Purpose::kReading);
    const std::string signing = RefusalText({row.code}, Purpose::kSigning);
    if (!SigningAlone(row.code)) {
      EXPECT_FALSE(SpeaksOfSigning(reading)) << reading;
    }
    if (signing != reading) {
      EXPECT_TRUE(SpeaksOfSigning(signing)) << signing;
    }
  }
}

// Documents refused before the parse, read by the node layer (the DACTE's
// and the programs' load) and by the signing.
TEST(RefusalReaders, DocumentsRefusedAreToldInEachReadersWords) {
  std::string attributes;
  for (size_t i = 0; i <= cte::load::kReadBudget.attributesPerElement; ++i)
    attributes += " a" + std::to_string(i) + "=''";
  const std::string longName(cte::load::kReadBudget.nameBytes + 1, 'n');
  const struct {
    const char* why;
    std::string bytes;
    const char* starts;  // the start of every reader's text
  } cases[] = {
      {"an entity declared", "<!DOCTYPE r [<!ENTITY e 'x'>]><r/>", "O DOCTYPE do arquivo declara a entidade \"e\""},
      {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF<r/>", "O arquivo não pode ser "},
      {"attributes past the bound", "<r" + attributes + "/>", "O elemento <r> do arquivo tem mais de "},
      {"a name past the bound", "<" + longName + "/>", "O arquivo tem um nome (de elemento"},
      {"a mark of UTF-8 and another encoding declared",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><r/>", "O arquivo começa com a marca"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string read;
    try {
      xmlb::TXMLDocument::LoadDocumentXML(c.bytes);
    } catch (const xmlb::EXMLDocError& e) {
      read = e.what();
    }
    const std::string signing = polvenir::LoadForSigning(c.bytes).refusal;
    EXPECT_EQ(read.rfind(c.starts, 0), 0u) << read;
    EXPECT_EQ(signing.rfind(c.starts, 0), 0u) << signing;
    EXPECT_FALSE(SpeaksOfSigning(read)) << read;
    EXPECT_TRUE(SpeaksOfSigning(signing)) << signing;
  }
}

}  // namespace
