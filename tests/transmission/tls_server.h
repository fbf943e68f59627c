// A TLS server on 127.0.0.1 for the transmission tests and the benchmark: it
// demands a client certificate from the test authority, reads one HTTP
// request per connection, records it, and answers as the test scripted it
// (a full answer, an answer cut off halfway, an answer framed by the end of
// the connection, an answer with no end, or silence until the client gives
// up). Runs in a thread of its own; one connection at a time.
#pragma once

#include <openssl/ssl.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/transmission/test_pki.h"

namespace gundabel::testing {

struct ScriptedReply {
  // Endless: no Content-Length, and the body sent again and again until the
  // client stops reading. UntilClose: no Content-Length, the extra header
  // lines and the body as given (a test frames it by chunks itself), then
  // the connection ends, with a TLS close_notify only when closeNotify.
  enum class Mode { Full, CutOff, Silent, Endless, UntilClose };
  Mode mode = Mode::Full;
  std::string headers;  // UntilClose: lines, each ending in CR LF
  bool closeNotify = true;
  // The Content-Length sent in place of the body's own size.
  std::optional<std::uint64_t> announcedLength;
  int status = 200;
  std::string reason = "OK";
  std::string contentType = "application/soap+xml; charset=utf-8";
  std::string body;
};

struct SeenRequest {
  std::string requestLine;  // "POST /path HTTP/1.1"
  std::string head;         // the header lines, as sent
  std::string body;
  std::string clientSubject;

  // The value of a header (name without regard to case), "" when absent.
  std::string Header(const std::string& name) const;
};

class TlsTestServer {
 public:
  // Serves with serverCredential; accepts clients of the test authority.
  explicit TlsTestServer(const Credential& serverCredential);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int Port() const { return port_; }
  void Script(ScriptedReply reply);

  // Waits until every accepted connection is done, then reports.
  std::vector<SeenRequest> Requests();
  int Connections();          // TCP connections accepted
  int FailedHandshakes();     // of those, the ones whose TLS handshake failed

 private:
  void Run();
  void Serve(int fd);
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable idle_;
  bool busy_ = false;
  ScriptedReply reply_;
  std::vector<SeenRequest> seen_;
  int connections_ = 0;
  int failedHandshakes_ = 0;
};

}  // namespace gundabel::testing
