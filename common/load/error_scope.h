// libxml2 keeps one structured and one generic error handler per thread,
// shared with the host program that loaded us: what we route while we work
// is given back as it was, so a host's own handlers still hear its own
// documents after one of our calls.
#pragma once

#include <libxml/xmlerror.h>

namespace cte::load {

// While it lives, libxml2's errors on this thread go to `handler` with
// `context` (nowhere when the handler is null), never to standard error; its
// end puts back the structured handler, the generic one and their contexts
// that were there before.
class ErrorScope {
 public:
  explicit ErrorScope(xmlStructuredErrorFunc handler = nullptr, void* context = nullptr);
  ~ErrorScope();
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
  xmlGenericErrorFunc generic_;
  void* genericContext_;
};

}  // namespace cte::load
