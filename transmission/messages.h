// Every text that Gundabel itself hands back or shows, in one place (UTF-8;
// the exports turn them into Windows-1252).
#pragma once

#include <cstddef>
#include <string>

#include "common/text/quoted_text.h"

namespace gundabel::text {

inline constexpr const char* kUnknownTipo = "-3 ERRO: Valor do parâmetro iTipo desconhecido pela Gundabel.dll";
inline constexpr const char* kUnknownUF = "-4 ERRO: Valor do parâmetro iUF desconhecido pela Gundabel.dll";
inline constexpr const char* kNoAddresses =
    "-5 ERRO: Endereços de webservices não disponiveis para o serviço solicitado";
// Followed by the failure's message.
inline constexpr const char* kTransmissionFailure = "-1 ERRO: Exception disparada durante transmissão. Mensagem: ";

// The failure's message for an answer body past the transport's limit,
// named in MiB (in bytes when not a whole number of MiB).
inline std::string AnswerTooLarge(std::size_t limit) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string size =
      limit % kMiB == 0 ? cte::Thousands(limit / kMiB) + " MiB" : cte::Thousands(limit) + " bytes";
  return "Resposta do webservice maior que o limite de " + size + ".";
}

// The failure's message for an answer that ended inside its SOAP envelope.
inline std::string AnswerCutShort(std::size_t received) {
  return "Resposta do webservice incompleta: terminou antes de fechar o envelope SOAP (" + cte::Thousands(received) +
         " bytes recebidos).";
}

inline constexpr const char* kAnswerDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Told to the person by the client-certificate hook.
inline constexpr const char* kNoCertificateChosen =
    "ATENÇÃO: Nenhum certificado selecionado. O procedimento foi cancelado.";
inline constexpr const char* kCertificateNotAttached =
    "ATENÇÃO: Erro durante a transmissão. O procedimento foi cancelado.";

}  // namespace gundabel::text
