// The client certificate of a request, and the refusals that come before any
// request: no request leaves without a client certificate, and the person is
// told why.
#include "gundabel.h"
#include "tests/transmission/exchange_fixture.h"
#include "transmission/messages.h"

namespace gundabel::testing {
namespace {

using Pick = ScriptedSource::Answer;
using cte::gui::MsgKind;

using CertificateHook = ExchangeTest;

TEST_F(CertificateHook, NoRequestWithoutACertificate) {
  struct Case {
    Pick answer;
    std::string message;
    MsgKind kind;
    int released;
  } cases[] = {
      {Pick::NoneChosen, text::kNoCertificateChosen, MsgKind::Information, 1},
      {Pick::ClientWithoutKey, text::kCertificateNotAttached, MsgKind::Information, 1},
      {Pick::ClientWithOtherKey, text::kCertificateNotAttached, MsgKind::Information, 1},
      {Pick::Failure, source.failure, MsgKind::Error, 0},  // a failed choice is not remembered
  };
  for (const auto& c : cases) {
    source = ScriptedSource();
    source.answer = c.answer;
    dialogs.shown.clear();
    EXPECT_EQ(StatusQuery(), FailureText(c.message));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, c.message);
    EXPECT_EQ(dialogs.shown[0].kind, c.kind);
    EXPECT_EQ(source.asked, 1);
    EXPECT_EQ(source.released, c.released);
  }
  EXPECT_EQ(server->Connections(), 0);  // nothing went out, not even a handshake
}

TEST_F(CertificateHook, RefusalsBeforeSendingAskForNoCertificate) {
  struct Case {
    int32_t uf, tipo, alternative;
    std::string want;
  } cases[] = {
      {35, 3, 0, Cp1252(text::kUnknownTipo)},
      {26, 1, 0, Cp1252(text::kUnknownUF)},
      {-1, 1, 0, Cp1252(text::kNoAddresses)},
      {35, 2, 1, Cp1252(text::kNoAddresses)},
      {35, 2, 0x7F00, ""},  // not the low byte: goes ahead
  };
  for (const auto& c : cases) {
    std::string result = fncCTeStatusServico(kStatusQuery, c.uf, c.tipo, 0, "3.00", c.alternative, 0);
    if (!c.want.empty()) {
      EXPECT_EQ(result, c.want) << c.uf << " " << c.tipo;
    }
  }
  EXPECT_EQ(Cp1252(text::kUnknownTipo), "-3 ERRO: Valor do par\xE2metro iTipo desconhecido pela Gundabel.dll");
  EXPECT_EQ(Cp1252(text::kNoAddresses),
            "-5 ERRO: Endere\xE7os de webservices n\xE3o disponiveis para o servi\xE7o solicitado");
  EXPECT_EQ(source.asked, 1);
  EXPECT_EQ(server->Requests().size(), 1u);
}

TEST_F(CertificateHook, EmptyAddressFailsBeforeAskingForACertificate) {
  // state 43 has no cancellation service
  const std::string result = fncCTeCancelamento("<cancCTe/>", 43, 1, 0, "3.00", 0, 0);
  EXPECT_TRUE(result.starts_with(FailureText(""))) << result;
  EXPECT_TRUE(result.ends_with(
      " - URL: - SOAPAction:http://www.portalfiscal.inf.br/cte/wsdl/CteCancelamento/cteCancelamentoCT"))
      << result;
  EXPECT_EQ(source.asked, 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace gundabel::testing
