// Validation of a document against the authorities' published schemas, the
// reader independent of ours that says what an authority would accept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cte::testing {

struct SchemaError {
  std::string path;     // the element the error is on: "/CTe/infCte/ide/natOp" (local names), or "" if none
  std::string message;  // libxml2's text, without the trailing newline
  int line = 0;
};

// Validates the document bytes against schemaFile (a name in the schema
// folder, e.g. "cte_v3.00.xsd"). Neither the schema nor the document may
// reach the network. A schema or document that cannot be parsed gives one
// error whose path is "<parse>".
std::vector<SchemaError> ValidateAgainstSchema(std::string_view schemaFile, const std::string& documentBytes);

// An error the program causes on purpose: matched when the error's path ends
// with pathSuffix and its message contains messagePart.
struct ExpectedSchemaError {
  const char* pathSuffix;
  const char* messagePart;
};

// The errors no entry of allowed explains.
std::vector<SchemaError> Unexplained(const std::vector<SchemaError>& errors,
                                     const std::vector<ExpectedSchemaError>& allowed);

// One line per error, for a failure message.
std::string Describe(const std::vector<SchemaError>& errors);

}  // namespace cte::testing
