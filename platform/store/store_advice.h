// What a store with no certificate says to a person, in a window or on a
// host's standard error alike: the folder that was read, whether it is there
// at all, and the commands that put an A1 certificate into it, the folder
// written as one shell word so that a command copied runs as shown.
#pragma once

#include <string>

namespace cte::store {

// Whether a password can be asked for: only a window asks one.
enum class PasswordWindow { kShown, kNone };

// "Nenhum certificado foi encontrado na pasta "<folder>"." (or that the
// folder does not exist, with the command that makes it closed to others),
// then how to put the company's .pfx there: copied, where a window asks its
// password; where none can, the commands that make of it a file of the
// certificate and its key without a password, closed to others from its
// first instant. Paragraphs apart by an empty line, no closing step (the
// caller says what to do next).
std::string EmptyStoreAdvice(const std::string& folder, PasswordWindow window);

}  // namespace cte::store
