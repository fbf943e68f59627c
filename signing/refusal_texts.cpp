/*
 * Builds the Portuguese messages that tell the clerk why a file is refused before or during
 * reading and signing. Each function splices its arguments into a fixed sentence. Quoted names and
 * values pass through cte::Shortened, counts through cte::Thousands, and sizes through
 * cte::SizeText. Most texts end with kGenerateAgain. Those about a verifier reading other content
 * add kOtherContent first. The counted-limit and DOCTYPE texts share two private builders.
 */
#include "signing/refusal_texts.h"

#include "common/files/regular_file.h"
#include "common/text/quoted_text.h"

namespace polvenir {

namespace {

// Starts with a semicolon and ends with a period, so it is appended straight after a clause that
// has no closing punctuation.
const char* const kOtherContent =
    "; quem conferir a assinatura poderia ler um conteúdo diferente do que foi assinado.";

}  // namespace

// Begins with a space and follows a sentence already ended with a period. It sits outside the
// anonymous namespace, so it has external linkage.
const char* const kGenerateAgain =
    " O arquivo não foi gerado como deve ser um documento do CT-e: gere-o novamente no sistema emissor e assine o "
    "novo arquivo.";

// The DTD identifier is shortened before it is quoted. The text says a verifier could apply that
// DTD's declarations.
std::string ExternalDtdText(std::string_view id) {
  return "O arquivo traz um DOCTYPE que aponta para o DTD externo \"" + cte::Shortened(id) +
         "\"; quem conferir a assinatura pode aplicar as declarações desse DTD e ler um conteúdo diferente do que "
         "foi assinado." + kGenerateAgain;
}

// A true parameter inserts the words for a parameter entity before the quoted name.
std::string EntityDeclaredText(std::string_view name, bool parameter) {
  return std::string("O DOCTYPE do arquivo declara a entidade ") + (parameter ? "de parâmetro " : "") + "\"" +
         cte::Shortened(name) + "\"; quem conferir a assinatura a expandiria e leria um conteúdo diferente do que foi "
         "assinado." + kGenerateAgain;
}

// All three values are shortened and quoted separately, with the element name inside angle
// brackets.
std::string AttributeDefaultText(std::string_view attribute, std::string_view element, std::string_view value) {
  return "O DOCTYPE do arquivo dá ao atributo \"" + cte::Shortened(attribute) + "\" do elemento <" + cte::Shortened(element) +
         "> o valor padrão \"" + cte::Shortened(value) + "\"; quem conferir a assinatura acrescentaria esse atributo e leria "
         "um conteúdo diferente do que foi assinado." + kGenerateAgain;
}

// The offset is zero-based and the message counts from one: offset 0 reads as byte 1. The encoding
// name is inserted as given, without shortening. There is no kGenerateAgain: the text itself
// offers regenerating or an intact copy.
std::string UndecodableText(size_t offset, std::string_view encoding) {
  return "O arquivo tem, a partir do byte " + cte::Thousands(offset + 1) + ", bytes que não formam um caractere em " +
         std::string(encoding) + " (a codificação em que o arquivo é lido), e o conteúdo a partir deles não seria "
         "lido. O arquivo está danificado: gere-o novamente no sistema emissor ou obtenha uma cópia íntegra dele.";
}

// shown is inserted raw as a phrase completing "O arquivo começa com"; only the declared name is
// shortened and quoted.
std::string ContradictedEncodingText(std::string_view shown, std::string_view declared) {
  return "O arquivo começa com " + std::string(shown) + ", mas a sua declaração XML indica a codificação \"" +
         cte::Shortened(declared) + "\"; o leitor de XML passaria a ler o arquivo por essa codificação no meio dele" +
         kOtherContent + kGenerateAgain;
}

// Takes no argument. The UCS-4 sentence leads into kOtherContent, then a line saying the document
// is written in UTF-8.
std::string Ucs4Text() {
  return std::string("O arquivo está gravado em UCS-4 (quatro bytes por caractere), que o leitor de XML não lê "
                     "como todo leitor o lê") + kOtherContent + " Um documento do CT-e é gravado em UTF-8." +
         kGenerateAgain;
}

// The code page is the one the declaration names, shortened and quoted.
std::string EbcdicDeclarationText(std::string_view page) {
  return "O arquivo está gravado em EBCDIC, e a sua declaração XML não se lê do mesmo modo pela tabela EBCDIC comum "
         "e pela página de código \"" + cte::Shortened(page) + "\" que ela indica" + kOtherContent + kGenerateAgain;
}

// Uses std::to_string, not Thousands, so the one-based byte is not grouped: offset 9999 prints as
// 10000.
std::string NulText(size_t offset) {
  return "O arquivo contém um caractere nulo (código 0) no byte " + std::to_string(offset + 1) +
         ", e o conteúdo a partir dele não seria lido. O arquivo está danificado: gere-o novamente no sistema "
         "emissor ou obtenha uma cópia íntegra dele.";
}

// Used for a declared encoding the reader does not know; the text says nothing could be read.
std::string UnknownEncodingText(std::string_view declared) {
  return "A declaração XML do arquivo indica a codificação \"" + cte::Shortened(declared) +
         "\", que o leitor de XML não conhece, e o arquivo não pode ser lido. Um documento do CT-e é gravado em "
         "UTF-8." + kGenerateAgain;
}

// The only text with no file detail and no kGenerateAgain; it asks the clerk to close programs and
// retry.
std::string NoMemoryText() {
  return "Falta memória para ler o documento. Feche outros programas e tente novamente.";
}

// what is inserted raw between the colon and the closing period.
std::string NotReadText(std::string_view what) {
  return "O arquivo não pode ser assinado: " + std::string(what) + "." + kGenerateAgain;
}

namespace {

// Far above any document: the file is refused for the cost of reading it.
std::string CountedText(uint64_t limit, const std::string& what) {
  // The limit is grouped by Thousands, and what is the plural noun phrase for what was counted.
  // The text compares the count against a batch at kDocumentSizeLimit, formatted by SizeText.
  return "O arquivo tem mais de " + cte::Thousands(limit) + " " + what + ", somados os de todo o arquivo; mesmo um lote "
         "de documentos do CT-e do tamanho máximo aceito (" + cte::SizeText(cte::kDocumentSizeLimit) + ") tem menos, e "
         "com tantos a leitura e a assinatura do arquivo ficariam lentas demais." + kGenerateAgain;
}

// what completes the sentence "O DOCTYPE do arquivo tem ..."; the text adds that a CT-e document
// carries no DOCTYPE.
std::string DocumentTypeText(const std::string& what) {
  return "O DOCTYPE do arquivo tem " + what + "; um documento do CT-e não traz DOCTYPE, e com tanto a leitura do "
         "arquivo ficaria lenta demais." + kGenerateAgain;
}

}  // namespace

// Passes CountedText the noun phrase for nodes, which also states how comments, instructions and
// CDATA sections are counted.
std::string TooManyNodesText(uint64_t limit) {
  return CountedText(limit, "nós (elementos, atributos, textos, comentários, instruções de processamento, seções "
                            "CDATA e declarações do DOCTYPE; cada comentário, instrução e seção CDATA conta por dois)");
}

std::string TooManyElementsText(uint64_t limit) { return CountedText(limit, "elementos e atributos"); }

// Has its own wording instead of CountedText, because the comparison is with a single document's
// few hundred names.
std::string TooManyDistinctNamesText(uint64_t limit) {
  return "O arquivo tem mais de " + cte::Thousands(limit) + " nomes distintos (de elementos, atributos, prefixos, "
         "namespaces, instruções e declarações do DOCTYPE, contados também os textos e valores curtos distintos); um "
         "documento do CT-e tem algumas centenas, e com tantos a leitura do arquivo ficaria lenta demais." +
         kGenerateAgain;
}

// Names the shortened element that passed the limit; xmlns declarations count as attributes.
std::string TooManyAttributesText(uint64_t limit, std::string_view element) {
  return "O elemento <" + cte::Shortened(element) + "> do arquivo tem mais de " + cte::Thousands(limit) +
         " atributos (contadas as declarações xmlns); um elemento de um documento do CT-e tem poucos, e com tantos a "
         "leitura e a assinatura do arquivo ficariam lentas demais." + kGenerateAgain;
}

std::string TooManyNamespaceDeclarationsText(uint64_t limit) {
  return "O arquivo tem mais de " + cte::Thousands(limit) + " declarações de namespace (atributos xmlns), somadas as "
         "de todos os elementos; mesmo um lote grande de documentos do CT-e tem muito menos, e com tantas a leitura e "
         "a assinatura do arquivo ficariam lentas demais." + kGenerateAgain;
}

// The limit here counts lookup steps plus prefix bytes compared, not declarations.
std::string NamespaceWorkText(uint64_t limit) {
  return "O arquivo tem declarações de namespace (atributos xmlns) que valem em elementos demais, ou prefixos longos "
         "demais: para ler o arquivo e preparar a assinatura, cada elemento procura cada declaração que vale nele (as "
         "repetidas também), e cada atributo com prefixo a do seu prefixo, subindo até o elemento que a faz e "
         "comparando os prefixos byte a byte; somados os passos e os bytes comparados de todos os elementos, o "
         "arquivo passa de " + cte::Thousands(limit) + ", e mesmo um lote grande de documentos do CT-e fica abaixo "
         "disso. Com tanto, a assinatura ficaria lenta demais." + kGenerateAgain;
}

// The limit counts the name bytes compared while sorting each element's attributes.
std::string AttributeOrderText(uint64_t limit) {
  return "O arquivo tem elementos com atributos demais, ou de nomes longos demais: para preparar a assinatura, os "
         "atributos de cada elemento são postos em ordem comparando os seus nomes (e os namespaces dos que têm "
         "prefixo) byte a byte, e, somados os bytes comparados de todos os elementos, o arquivo passa de " +
         cte::Thousands(limit) + "; mesmo um lote grande de documentos do CT-e fica muito abaixo disso, e com tanto "
         "a assinatura ficaria lenta demais." + kGenerateAgain;
}

// The limit counts the bytes of element names summed over every attribute. It applies only when a
// DOCTYPE is present.
std::string DeclaredAttributeLookupsText(uint64_t limit) {
  return "O arquivo traz um DOCTYPE, e então cada atributo é procurado nas declarações do DOCTYPE pelo nome inteiro "
         "do seu elemento, comparado byte a byte; somados os bytes dos nomes dos elementos de todos os atributos, o "
         "arquivo passa de " + cte::Thousands(limit) + ", muito além de um lote de documentos do CT-e, e com "
         "tanto a leitura e a assinatura do arquivo ficariam lentas demais." + kGenerateAgain;
}

// The limit is a byte size, formatted by SizeText rather than Thousands.
std::string DocumentTypeSizeText(uint64_t limit) {
  return DocumentTypeText("declarações de mais de " + cte::SizeText(limit));
}

// Only element, attribute and notation declarations are named as counted.
std::string TooManyDeclarationsText(uint64_t limit) {
  return DocumentTypeText("mais de " + cte::Thousands(limit) + " declarações (de elementos, de atributos e de "
                          "notações)");
}

std::string EnumerationText(uint64_t limit) {
  return DocumentTypeText("um atributo declarado com mais de " + cte::Thousands(limit) + " valores possíveis");
}

// One text covers both limits, so it names both the token count and the nesting depth.
std::string ContentModelText(uint64_t tokens, uint64_t depth) {
  return DocumentTypeText("um elemento declarado com um conteúdo de mais de " + cte::Thousands(tokens) +
                          " nomes, ou com parênteses em mais de " + cte::Thousands(depth) + " níveis");
}

// The cap is the largest readable size. The text explains that escaped characters plus the
// signature would pass it, and that nothing was written.
std::string WrittenSizeText(uint64_t cap) {
  return "Assinado, o arquivo passaria de " + cte::SizeText(cap) + ", o tamanho máximo de um documento que este "
         "programa lê: o arquivo assinado escreve alguns caracteres por extenso (as aspas dos valores de atributos "
         "como &quot;, o sinal > como &gt;, e outros), e este tem tantos que, com eles e com a assinatura, não "
         "poderia mais ser lido. Nada foi gravado." + kGenerateAgain;
}

}  // namespace polvenir
