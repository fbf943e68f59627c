/*
 * Validates XML bytes against an XSD schema with libxml2. The schema file is read from
 * CTE_SCHEMA_DIR and parsed, then the document is parsed from memory and checked against it. Both
 * stages report through one Collector, which turns each libxml2 structured error into a
 * SchemaError carrying its element path. Network access is shut off for the whole call, and
 * Unexplained and Describe then filter and format the resulting list.
 */
#include "tests/support/schema_check.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <memory>

namespace cte::testing {
namespace {

// Walks up through parent elements, putting each name in front, and stops at the document node:
// natOp in ide in infCte in CTe gives "/CTe/infCte/ide/natOp", and a null or non-element node
// gives "".
std::string NodePath(const xmlNode* node) {
  std::string path;
  for (; node && node->type == XML_ELEMENT_NODE; node = node->parent)
    path = "/" + std::string(reinterpret_cast<const char*>(node->name)) + path;
  return path;
}

// Collects libxml2's structured errors; the callback's parameter type differs
// between libxml2 versions, hence the generic lambda.
struct Collector {
  std::vector<SchemaError> errors;
  static void Add(void* self, const xmlError* e) {
    std::string message = e->message ? e->message : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    static_cast<Collector*>(self)->errors.push_back(
        {NodePath(static_cast<const xmlNode*>(e->node)), std::move(message), e->line});
  }
};
// Having no captures, the lambda converts to the plain function pointer that libxml2 takes.
const xmlStructuredErrorFunc kCollect = [](void* self, auto e) { Collector::Add(self, e); };

// Keeps imports and includes of the schema off the network.
class NoNetLoader {
 public:
  // Swaps libxml2's process-wide entity loader and restores the previous one on destruction, so
  // the change lasts only as long as the object.
  NoNetLoader() : saved_(xmlGetExternalEntityLoader()) { xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader); }
  ~NoNetLoader() { xmlSetExternalEntityLoader(saved_); }

 private:
  xmlExternalEntityLoader saved_;
};

}  // namespace

std::vector<SchemaError> ValidateAgainstSchema(std::string_view schemaFile, const std::string& documentBytes) {
  const std::string schemaPath = std::string(CTE_SCHEMA_DIR "/") + std::string(schemaFile);
  Collector collector;
  // Lives until the return, so every load below, schema imports included, goes through the
  // no-network loader.
  NoNetLoader noNet;

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> schemaDoc(
      xmlReadFile(schemaPath.c_str(), nullptr, XML_PARSE_NONET), &xmlFreeDoc);
  if (!schemaDoc) return {{"<parse>", "cannot read the schema " + schemaPath, 0}};
  std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
      xmlSchemaNewDocParserCtxt(schemaDoc.get()), &xmlSchemaFreeParserCtxt);
  xmlSchemaSetParserStructuredErrors(parser.get(), kCollect, &collector);
  std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(parser.get()), &xmlSchemaFree);
  if (!schema) {
    // The summary goes first, ahead of whatever libxml2 reported while parsing.
    collector.errors.insert(collector.errors.begin(), {"<parse>", "the schema " + schemaPath + " does not parse", 0});
    return collector.errors;
  }

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(documentBytes.data(), static_cast<int>(documentBytes.size()), "document.xml", nullptr,
                    XML_PARSE_NONET),
      &xmlFreeDoc);
  if (!doc) return {{"<parse>", "the document is not well-formed XML", 0}};
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> valid(xmlSchemaNewValidCtxt(schema.get()),
                                                                               &xmlSchemaFreeValidCtxt);
  xmlSchemaSetValidStructuredErrors(valid.get(), kCollect, &collector);
  const int result = xmlSchemaValidateDoc(valid.get(), doc.get());
  // A failure with no message still gets an entry, so an empty list means the document validated.
  if (result != 0 && collector.errors.empty())
    collector.errors.push_back({"<parse>", "validation failed without a message: " + std::to_string(result), 0});
  return collector.errors;
}

// Keeps each error, in order, unless some entry matches both its path suffix and its message part;
// an entry whose two strings are empty explains every error.
std::vector<SchemaError> Unexplained(const std::vector<SchemaError>& errors,
                                     const std::vector<ExpectedSchemaError>& allowed) {
  std::vector<SchemaError> left;
  for (const SchemaError& e : errors) {
    bool explained = false;
    for (const ExpectedSchemaError& a : allowed)
      explained = explained ||
                  (e.path.ends_with(a.pathSuffix) && e.message.find(a.messagePart) != std::string::npos);
    if (!explained) left.push_back(e);
  }
  return left;
}

std::string Describe(const std::vector<SchemaError>& errors) {
  std::string text;
  for (const SchemaError& e : errors) text += e.path + " (line " + std::to_string(e.line) + "): " + e.message + "\n";
  return text;
}

}  // namespace cte::testing
