#include "common/xml/parse_failure.h"

#include <string_view>

#include "common/text/quoted_text.h"

namespace xmlb::detail {

namespace {

const char* const kNotWellFormed = "O arquivo não é um XML bem formado: ";
const char* const kCheck = ". Verifique se é o arquivo certo ou gere-o novamente.";

// A name the parser reports, as "<name>", cut where it is long: it comes
// from the document.
std::string Name(const char* name) { return cte::Shortened(name ? name : ""); }
std::string Tag(const char* name) { return "<" + Name(name) + ">"; }

// The parser's own words, without the line end it adds.
std::string ParserWords(const xmlError& e) {
  std::string words = e.message ? e.message : "";
  if (const size_t end = words.find('\n'); end != std::string::npos) words.erase(end);
  return words;
}

// What is wrong, for the errors a broken document brings (a cut file, a tag
// closed out of order, a character an editor got wrong); "" for the rest.
std::string WhatIsWrong(const xmlError& e) {
  switch (e.code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return "ele não tem um elemento raiz (o texto de um XML começa por \"<\")";
    case XML_ERR_DOCUMENT_END:
      return "há conteúdo depois do fim do elemento raiz";
    case XML_ERR_TAG_NOT_FINISHED:
      return "o texto termina antes do fim do elemento " + Tag(e.str1) + ", aberto na linha " +
             std::to_string(e.int1) + " (o arquivo pode ter sido cortado)";
    case XML_ERR_TAG_NAME_MISMATCH:
      return "a marca de fim </" + Name(e.str2) + "> não fecha o elemento " + Tag(e.str1) + ", aberto na linha " +
             std::to_string(e.int1);
    case XML_ERR_GT_REQUIRED:
      if (!e.str1) return "falta o \">\" que termina uma marca de elemento";
      return "a marca de início do elemento " + Tag(e.str1) + " não termina com \">\"";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
      return "ele tem um caractere que o XML não admite (um caractere de controle, ou bytes que não estão na "
             "codificação declarada no arquivo, UTF-8 quando não declara nenhuma)";
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return "o texto não está na codificação declarada no arquivo (UTF-8 quando não declara nenhuma)";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
      return "o texto usa a entidade &" + Name(e.str1) + ";, que o XML não conhece (um \"&\" no texto se escreve "
             "\"&amp;\")";
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return "há um \"&\" ou um \"<\" solto no texto (escrevem-se \"&amp;\" e \"&lt;\")";
    case XML_ERR_LT_IN_ATTRIBUTE:
      return "o valor de um atributo tem um \"<\" (escreve-se \"&lt;\")";
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
      return "um atributo não tem o seu valor entre aspas";
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "o atributo " + Name(e.str1) + " aparece duas vezes no mesmo elemento";
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
      return "o prefixo " + Name(e.str1) + ", usado em " + Tag(e.str2) + ", não foi declarado (falta o atributo "
             "xmlns:" + Name(e.str1) + ")";
    case XML_ERR_RESERVED_XML_NAME:
      return "a declaração <?xml ...?> só pode estar no início do arquivo";
    case XML_ERR_COMMENT_NOT_FINISHED:
      return "um comentário (\"<!--\") não é fechado";
    case XML_ERR_CDATA_NOT_FINISHED:
      return "uma seção CDATA não é fechada";
    default:
      return {};
  }
}

}  // namespace

std::string ParseFailureText(const xmlError& error) {
  std::string what = WhatIsWrong(error);
  if (what.empty()) what = "o texto não segue as regras do XML (\"" + ParserWords(error) + "\", diz o leitor de XML)";
  return kNotWellFormed + what + kCheck;
}

std::string NotWellFormedText() { return NotWellFormedText("o texto não segue as regras do XML"); }

std::string NotWellFormedText(std::string_view what) { return kNotWellFormed + std::string(what) + kCheck; }

}  // namespace xmlb::detail
