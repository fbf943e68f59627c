#include "signing/refusal_texts.h"

#include "common/text/quoted_text.h"

namespace polvenir {

namespace {

const char* const kOtherContent =
    "; quem conferir a assinatura poderia ler um conteúdo diferente do que foi assinado.";

}  // namespace

const char* const kGenerateAgain =
    " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no sistema emissor e assine o "
    "novo arquivo.";

std::string ExternalDtdText(std::string_view id) {
  return "O arquivo traz um DOCTYPE que aponta para o DTD externo \"" + cte::Shortened(id) +
         "\"; quem conferir a assinatura pode aplicar as declarações desse DTD e ler um conteúdo diferente do que "
         "foi assinado." + kGenerateAgain;
}

std::string EntityDeclaredText(std::string_view name, bool parameter) {
  return std::string("O DOCTYPE do arquivo declara a entidade ") + (parameter ? "de parâmetro " : "") + "\"" +
         cte::Shortened(name) + "\"; quem conferir a assinatura a expandiria e leria um conteúdo diferente do que foi "
         "assinado." + kGenerateAgain;
}

std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value) {
  return "O DOCTYPE do arquivo dá ao atributo \"" + cte::Shortened(attribute) + "\" do elemento <" + cte::Shortened(element) +
         "> o valor padrão \"" + cte::Shortened(value) + "\"; quem conferir a assinatura acrescentaria esse atributo e leria "
         "um conteúdo diferente do que foi assinado." + kGenerateAgain;
}

std::string UndecodableText(size_t offset, std::string_view encoding) {
  return "O arquivo tem, a partir do byte " + cte::Thousands(offset + 1) + ", bytes que não formam um caractere em " +
         std::string(encoding) + " (a codificação em que o arquivo é lido), e o conteúdo a partir deles não seria "
         "lido. O arquivo está danificado: gere-o novamente no sistema emissor ou obtenha uma cópia íntegra dele.";
}

std::string ContradictedEncodingText(std::string_view shown, std::string_view declared) {
  return "O arquivo começa com " + std::string(shown) + ", mas a sua declaração XML indica a codificação \"" +
         cte::Shortened(declared) + "\"; o leitor de XML passaria a ler o arquivo por essa codificação no meio dele" +
         kOtherContent + kGenerateAgain;
}

std::string Ucs4Text() {
  return std::string("O arquivo está gravado em UCS-4 (quatro bytes por caractere), que o leitor de XML não lê "
                     "como todo leitor o lê") + kOtherContent + " Um documento do CT-e é gravado em UTF-8." +
         kGenerateAgain;
}

std::string EbcdicDeclarationText(std::string_view page) {
  return "O arquivo está gravado em EBCDIC, e a sua declaração XML não se lê do mesmo modo pela tabela EBCDIC comum "
         "e pela página de código \"" + cte::Shortened(page) + "\" que ela indica" + kOtherContent + kGenerateAgain;
}

}  // namespace polvenir
