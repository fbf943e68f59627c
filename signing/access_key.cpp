/*
 * Checks the key fields in a fixed order and returns the text of the first failure, or else
 * concatenates them into the key, adding the modulo-11 digit when asked. Whether tpEmis is present
 * selects the layout, which changes both the key and the spacing of error texts. Any exception
 * becomes the composition failure text, so callers always get text back.
 */
#include "signing/access_key.h"

#include <string_view>

#include "common/text/hresult.h"
#include "common/text/integer_text.h"
#include "platform/boundary.h"
#include "signing/check_digit.h"
#include "signing/key_checks.h"

namespace polvenir {

namespace {

// The older layout writes one blank after the code, the current one two.
std::string CheckFailure(bool current, int code, std::string_view message) {
  std::string text = "-" + std::to_string(code) + (current ? "  " : " ") + std::string(message);
  return cte::Utf8ToCp1252(text);
}

// Strips trailing blanks, dots and line ends from the cause before it follows "Verifique: ".
std::string CompositionFailure(std::string message) {
  while (!message.empty() && (message.back() == ' ' || message.back() == '.' || message.back() == '\n' ||
                              message.back() == '\r'))
    message.pop_back();
  return cte::Utf8ToCp1252("-1 ERRO: Erro durante o processo de geração da chave de acesso. Verifique: " +
                           message);
}

// The field checks look at no more than the first 255 characters of a field.
std::string_view First255(std::string_view t) { return t.substr(0, 255); }

}  // namespace

std::string ComposeAccessKey(const KeyFields& f, bool includeDV) {
  const bool current = f.tpEmis.has_value();
  try {
    if (!cte::IsIntegerText(f.nCT)) return CheckFailure(current, 2, "ERRO: Número do Documento Fiscal Inválido!");
    if (!cte::IsIntegerText(f.cCT))
      return CheckFailure(current, 3, "ERRO: Código Numérico que compõe a Chave de Acesso Inválido!");
    // mod is checked here for its length, and at -7 for its value.
    if (f.mod.size() != 2) return CheckFailure(current, 4, "ERRO: Modelo Inválido!");
    if (!IsValidUFCode(First255(f.cUF))) return CheckFailure(current, 5, "ERRO: UF Inválida!");
    if (!IsValidCNPJ(First255(f.CNPJ))) return CheckFailure(current, 6, "ERRO: CNPJ Inválido!");
    if (!IsValidFiscalModel(First255(f.mod)))
      return CheckFailure(current, 7, "ERRO: Modelo de Documento Fiscal Inválido!");
    if (f.serie.empty() || f.serie.size() > 3 || !cte::IsIntegerText(f.serie))
      return CheckFailure(current, 8, "ERRO: Série de Documento Fiscal Inválido!");
    if (!IsValidYearMonth(First255(f.AAMM)))
      return CheckFailure(current, 9, "ERRO: Data de Documento Fiscal Inválida!");
    // The -10 text has one blank after its code in the only layout that has it.
    if (current && !cte::IsIntegerText(*f.tpEmis))
      return cte::Utf8ToCp1252("-10 ERRO: Forma de emissão da CT-e!");

    // Plain concatenation in this order; in the current layout tpEmis sits between nCT and cCT.
    std::string key = f.cUF + f.AAMM + f.CNPJ + f.mod + f.serie + f.nCT;
    if (current) key += *f.tpEmis;
    key += f.cCT;
    if (includeDV) {
      auto dv = CheckDigit(key);
      // A non-digit anywhere in the key makes CheckDigit give nullopt, which is reported with the
      // unexpected-error text.
      if (!dv) return CompositionFailure(std::string(cte::HResultText(cte::E_UNEXPECTED)));
      key += *dv;
    }
    return key;
  } catch (const std::exception& e) {
    return CompositionFailure(e.what());
  } catch (...) {
    return CompositionFailure(std::string(cte::HResultText(cte::E_UNEXPECTED)));
  }
}

}  // namespace polvenir
