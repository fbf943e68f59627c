// The SOAP HTTP transport that the transmission library posts through, over
// libcurl with OpenSSL: one handle per request, a POST with the SOAPAction and
// Content-Type headers, a before-post hook that attaches the client
// certificate before the TLS handshake, and failures worded as the hosts
// already know them. The server is always verified (peer and host name)
// against the system store plus the authorities named by CTE_CA_BUNDLE.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/http/client_identity.h"

namespace cte::http {

// Any failure of a post; what() is the message the caller reports.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest answer body a post accepts. The authorities' answers are a few
// kilobytes; a body past this is a fault and must not take the host's memory.
inline constexpr std::size_t kAnswerBodyLimit = std::size_t{64} << 20;

// A post whose answer body was larger than the limit, announced by its
// Content-Length or found while reading; none of the body is kept.
class AnswerTooLarge : public TransportError {
 public:
  explicit AnswerTooLarge(std::size_t limit);
  std::size_t Limit() const { return limit_; }

 private:
  std::size_t limit_;
};

// A post whose answer body opened a SOAP envelope, or an XML declaration, and
// ended before closing it (or before an element followed the declaration),
// as a body framed by the end of the connection does when the connection
// ends too soon; also a body so framed that is empty. None of the body is
// kept.
class AnswerCutShort : public TransportError {
 public:
  explicit AnswerCutShort(std::size_t received);
  std::size_t Received() const { return received_; }

 private:
  std::size_t received_;
};

// The request as the before-post hook sees it: opened, headers set, nothing
// sent yet.
class OpenRequest {
 public:
  explicit OpenRequest(std::string url) : url_(std::move(url)) {}

  const std::string& Url() const { return url_; }

  // Presents identity in the TLS handshake. False, and nothing attached, when
  // there is no certificate or no key that belongs to it.
  bool AttachClientCertificate(ClientIdentity identity);
  bool HasClientCertificate() const { return identity_.certificate != nullptr; }
  const ClientIdentity& Identity() const { return identity_; }

  // Stops the request before anything goes out; the post fails with message.
  void Cancel(std::string message);
  bool Cancelled() const { return cancelled_; }
  const std::string& CancelMessage() const { return cancelMessage_; }

 private:
  std::string url_;
  ClientIdentity identity_;
  bool cancelled_ = false;
  std::string cancelMessage_;
};

// Upper bounds of a request: connecting, going without receiving a byte, and
// the whole exchange. A silent server ends in a failure, never a hang.
struct Timeouts {
  std::chrono::milliseconds connect{30'000};
  std::chrono::seconds stalled{60};
  std::chrono::milliseconds total{300'000};
};

class HttpReqResp {
 public:
  std::string Url;
  std::string SoapAction;
  // Called once per request, before any byte goes to the server.
  std::function<void(OpenRequest&)> OnBeforePost;

  // Posts request byte for byte and appends the answer body to response.
  // Throws AnswerTooLarge for a body past the limit; AnswerCutShort for a
  // body whose SOAP envelope or XML declaration is not closed, or an empty
  // one framed by the end of the connection; else TransportError:
  // "%s (%d) - '%s'" for a status of 300 or more
  // other than 500; the invalid Content-Type text for a bare text/plain or
  // text/html answer (the body is appended first); "%s - URL:%s -
  // SOAPAction:%s" when the exchange itself fails; the hook's message when
  // the hook cancelled the request.
  void Execute(std::string_view request, std::string& response);
};

// Test seam, C++ only: connections to host (any port) go to 127.0.0.1:port
// instead, while the TLS name check still expects host. An empty host
// removes every mapping.
void MapHostToLoopbackForTesting(const std::string& host, int port);

// Test seam, C++ only: bounds used in place of the defaults; null restores.
void SetTimeoutsForTesting(const Timeouts* timeouts);

// Test seam, C++ only: an answer body limit in place of kAnswerBodyLimit;
// null restores.
void SetAnswerBodyLimitForTesting(const std::size_t* limit);

}  // namespace cte::http
