#include "signing/refusal_texts.h"

#include "common/text/quoted_text.h"
#include "signing/refusals.h"

namespace polvenir {

const char* const kGenerateAgain = " " POLVENIR_GENERATE_AGAIN;

std::string ExternalDtdText(std::string_view id) { return RefusalText(Refusal::kExternalDtd, {Quoted("dtd", id)}); }

std::string EntityDeclaredText(std::string_view name, bool parameter) {
  return RefusalText(parameter ? Refusal::kParameterEntityDeclared : Refusal::kEntityDeclared,
                     {Quoted("entidade", name)});
}

std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value) {
  return RefusalText(Refusal::kAttributeDefault,
                     {Quoted("atributo", attribute), Quoted("elemento", element), Quoted("valor", value)});
}

std::string UndecodableText(size_t offset, std::string_view encoding) {
  return RefusalText(Refusal::kUndecodable,
                     {Words("byte", cte::Thousands(offset + 1)), Quoted("codificacao", encoding)});
}

std::string ContradictedEncodingText(std::string_view shown, std::string_view declared) {
  return RefusalText(Refusal::kContradictedEncoding, {Words("mostra", std::string(shown)), Quoted("declarada", declared)});
}

std::string Ucs4Text() { return RefusalText(Refusal::kUcs4); }

std::string EbcdicDeclarationText(std::string_view page) {
  return RefusalText(Refusal::kEbcdicDeclaration, {Quoted("pagina", page)});
}

}  // namespace polvenir
