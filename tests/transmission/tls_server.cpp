/*
 * Runs an OpenSSL TLS server on a loopback port the kernel chooses, with one background thread.
 * Run polls the listening socket and a stop pipe and accepts one connection at a time. Serve does
 * the handshake, which requires a client certificate from the test authority, reads one
 * Content-Length-framed HTTP request, records it and writes the scripted reply. mutex_ guards the
 * script, the recorded requests and the counters; busy_ with idle_ lets the reporting methods wait
 * until a connection in progress ends. The destructor signals the pipe and joins the thread before
 * it closes descriptors and frees the context.
 */
#include "tests/transmission/tls_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace gundabel::testing {

namespace {

// A stalled peer must not keep the server thread forever.
constexpr int kSocketTimeoutSeconds = 10;

// Checks only lines after the first CR LF, ignoring case, and returns 0 when none matches; "POST /
// HTTP/1.1\r\nContent-Length: 12\r\n" gives 12. std::stoul skips leading spaces and throws on a
// value that is not a number.
size_t ContentLength(const std::string& head) {
  size_t pos = 0;
  while ((pos = head.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    if (strncasecmp(head.c_str() + pos, "content-length:", 15) == 0) return std::stoul(head.substr(pos + 15));
  }
  return 0;
}

bool WriteAll(SSL* ssl, const std::string& bytes) {
  // Without partial-write mode, SSL_write returns success only once every byte is written, so any
  // positive result means all were sent; empty input succeeds without a write.
  return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

}  // namespace

std::string SeenRequest::Header(const std::string& name) const {
  size_t pos = 0;
  // A line matches when it is longer than the name, has ':' right after it and starts with the
  // name ignoring case, so "Host" does not match "Hostx: 1". Leading spaces of the value are
  // skipped: "SOAPAction:   x" gives "x".
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    if (line.size() > name.size() && line[name.size()] == ':' && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      size_t v = line.find_first_not_of(' ', name.size() + 1);
      return v == std::string::npos ? "" : line.substr(v);
    }
    pos = end + 2;
  }
  return "";
}

TlsTestServer::TlsTestServer(const Credential& serverCredential) {
  // A client that drops the connection must not kill the test process when
  // the server writes its next alert or answer.
  signal(SIGPIPE, SIG_IGN);
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_ || SSL_CTX_use_certificate(ctx_, serverCredential.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx_, serverCredential.key.get()) != 1)
    throw std::runtime_error("test server: TLS set-up");
  // Only the test authority is trusted for clients, so a client certificate from strangerAuthority
  // fails the handshake.
  X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx_), TestPki::Get().authority.certificate.get());
  // A client that sends no certificate also fails the handshake and is counted in
  // failedHandshakes_.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);

  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 from the value-initialized address lets the kernel choose; getsockname then reads back
  // the chosen port into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      pipe2(stopPipe_, O_CLOEXEC) != 0)
    throw std::runtime_error("test server: socket set-up");
  port_ = ntohs(addr.sin_port);
  // Started last, once ctx_, listenFd_, stopPipe_ and port_ are set.
  thread_ = std::thread([this] { Run(); });
}

TlsTestServer::~TlsTestServer() {
  // Any byte on the pipe makes Run return at its next poll. join first waits for a connection
  // being served, which its socket timeouts bound.
  if (write(stopPipe_[1], "x", 1) != 1) { /* the thread also stops on a closed pipe */ }
  thread_.join();
  close(listenFd_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  SSL_CTX_free(ctx_);
}

void TlsTestServer::Script(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void TlsTestServer::WaitIdle(std::unique_lock<std::mutex>& lock) {
  // The predicate returns at once when no connection is in progress and guards against spurious
  // wakeups.
  idle_.wait(lock, [this] { return !busy_; });
}

std::vector<SeenRequest> TlsTestServer::Requests() {
  std::unique_lock lock(mutex_);
  WaitIdle(lock);
  return seen_;
}

int TlsTestServer::Connections() {
  std::unique_lock lock(mutex_);
  WaitIdle(lock);
  return connections_;
}

int TlsTestServer::FailedHandshakes() {
  std::unique_lock lock(mutex_);
  WaitIdle(lock);
  return failedHandshakes_;
}

void TlsTestServer::Run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // An interrupted or failed poll is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    // The stop pipe is checked before accept, so a connection pending alongside the stop byte is
    // not served.
    if (fds[1].revents) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(mutex_);
      // busy_ is set under the lock before Serve, so a report made now waits for this connection;
      // connections_ also counts those whose handshake will fail.
      busy_ = true;
      ++connections_;
    }
    Serve(fd);
    close(fd);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    // Notified after the lock is released, so the waiting reporters can take it at once.
    idle_.notify_all();
  }
}

void TlsTestServer::Serve(int fd) {
  // The timeouts make a blocked SSL_read or SSL_write fail after ten seconds without progress.
  timeval tv{kSocketTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx_), &SSL_free);
  SSL_set_fd(ssl.get(), fd);
  // Empties this thread's OpenSSL error queue, so the failure leaves no stale error behind for the
  // next connection.
  if (SSL_accept(ssl.get()) != 1) {
    ERR_clear_error();
    std::lock_guard lock(mutex_);
    ++failedHandshakes_;
    return;
  }

  SeenRequest seen;
  X509* peer = SSL_get0_peer_certificate(ssl.get());
  seen.clientSubject = SubjectLine(peer);
  std::string data;
  char buf[16384];
  size_t headEnd;
  // Reads until the blank line that ends the head; a close or timeout before that drops the
  // request without recording it.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    int n = SSL_read(ssl.get(), buf, sizeof buf);
    if (n <= 0) return;
    data.append(buf, n);
  }
  // The head keeps the CR LF of its last header line, so ContentLength and Header see every line
  // terminated.
  std::string head = data.substr(0, headEnd + 2);
  size_t want = ContentLength(head);
  // Reads until want bytes follow the blank line; headEnd 100 and want 12 need at least 116 bytes.
  // The substr below drops any bytes past the body.
  while (data.size() - headEnd - 4 < want) {
    int n = SSL_read(ssl.get(), buf, sizeof buf);
    if (n <= 0) return;
    data.append(buf, n);
  }
  size_t lineEnd = head.find("\r\n");
  seen.requestLine = head.substr(0, lineEnd);
  seen.head = head.substr(lineEnd + 2);
  seen.body = data.substr(headEnd + 4, want);

  ScriptedReply reply;
  {
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
    // The script is copied under the lock, so a Script call during the write does not change this
    // reply.
    reply = reply_;
  }

  if (reply.mode == ScriptedReply::Mode::Silent) {
    // Until the client gives up (its end closes) or the server stops.
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // Returns when the client sends or closes, when the server stops, or after the timeout.
    poll(fds, 2, kSocketTimeoutSeconds * 1000);
    return;
  }
  std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  if (!reply.contentType.empty()) answer += "Content-Type: " + reply.contentType + "\r\n";
  if (reply.mode == ScriptedReply::Mode::Endless) {
    answer += "Connection: close\r\n\r\n";
    // Endless with an empty body sends nothing at all, not even the status line.
    if (reply.body.empty()) return;
    // Sends the status line and headers once, then the body again and again until a write fails.
    for (bool more = WriteAll(ssl.get(), answer); more;) more = WriteAll(ssl.get(), reply.body);
    return;  // the client hung up
  }
  if (reply.mode == ScriptedReply::Mode::UntilClose) {
    answer += reply.headers + "Connection: close\r\n\r\n";
    // close_notify is sent only after a successful write and only when closeNotify is set.
    if (WriteAll(ssl.get(), answer + reply.body) && reply.closeNotify) SSL_shutdown(ssl.get());
    return;
  }
  // announcedLength replaces the body's size when set; a 10-byte body announced as 20 leaves the
  // client waiting for 10 more.
  answer += "Content-Length: " + std::to_string(reply.announcedLength.value_or(reply.body.size())) +
            "\r\nConnection: close\r\n\r\n";
  if (reply.mode == ScriptedReply::Mode::CutOff) {
    // Only the first half, rounded down, is sent: a 7-byte body gives 3 bytes.
    WriteAll(ssl.get(), answer + reply.body.substr(0, reply.body.size() / 2));
    return;  // closed without the rest and without a TLS close
  }
  // A full answer ends with close_notify once the write has succeeded.
  if (WriteAll(ssl.get(), answer + reply.body)) SSL_shutdown(ssl.get());
}

}  // namespace gundabel::testing
