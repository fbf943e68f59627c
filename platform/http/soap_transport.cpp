#include "platform/http/soap_transport.h"

#include <curl/curl.h>
#include <curl/header.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/soap_envelope.h"

namespace cte::http {

bool OpenRequest::AttachClientCertificate(ClientIdentity identity) {
  if (!identity.Usable()) return false;
  identity_ = std::move(identity);
  return true;
}

AnswerTooLarge::AnswerTooLarge(std::size_t limit)
    : TransportError("answer body larger than " + std::to_string(limit) + " bytes"), limit_(limit) {}

AnswerCutShort::AnswerCutShort(std::size_t received)
    : TransportError("answer ended before its SOAP envelope was closed (" + std::to_string(received) +
                     " bytes received)"),
      received_(received) {}

void OpenRequest::Cancel(std::string message) {
  cancelled_ = true;
  cancelMessage_ = std::move(message);
}

namespace {

std::mutex seamMutex;
std::map<std::string, int> loopbackPorts;
std::optional<Timeouts> timeoutsOverride;
std::optional<std::size_t> answerLimitOverride;

Timeouts CurrentTimeouts() {
  std::lock_guard lock(seamMutex);
  return timeoutsOverride.value_or(Timeouts{});
}

std::size_t CurrentAnswerLimit() {
  std::lock_guard lock(seamMutex);
  return answerLimitOverride.value_or(kAnswerBodyLimit);
}

// CURLOPT_CONNECT_TO lines for the hosts the tests moved to the loopback.
std::vector<std::string> LoopbackRoutes() {
  std::lock_guard lock(seamMutex);
  std::vector<std::string> routes;
  for (const auto& [host, port] : loopbackPorts) routes.push_back(host + "::127.0.0.1:" + std::to_string(port));
  return routes;
}

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

void Append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

struct X509StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

// The authorities a server certificate may chain to: the system store that
// curl was built to use, plus the file named by CTE_CA_BUNDLE. Parsing the
// system bundle costs more than a whole exchange on a local network, so the
// store is built once and again only when CTE_CA_BUNDLE names another file
// or the file changed. A shared X509_STORE is safe to verify against from
// several connections.
X509StorePtr TrustedAuthorities(const char* systemFile, const char* systemFolder) {
  static std::mutex cacheMutex;
  static std::string cachedKey;
  static X509StorePtr cached;

  const char* bundle = std::getenv("CTE_CA_BUNDLE");
  std::string key = std::string(systemFile ? systemFile : "") + '\n' + (systemFolder ? systemFolder : "") + '\n';
  if (bundle && *bundle) {
    struct stat st {};
    key += bundle;
    if (stat(bundle, &st) == 0)
      key += '\n' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + '/' +
             std::to_string(st.st_size);
  }

  std::lock_guard lock(cacheMutex);
  if (!cached || key != cachedKey) {
    std::vector<X509Ptr> extra = ExtraTrustedAuthorities();  // throws naming the file
    X509StorePtr store(X509_STORE_new());
    if (!store) throw std::bad_alloc();
    if (systemFile) X509_STORE_load_file(store.get(), systemFile);
    if (systemFolder) X509_STORE_load_path(store.get(), systemFolder);
    if (!systemFile && !systemFolder) X509_STORE_set_default_paths(store.get());
    ERR_clear_error();  // a missing system file leaves only the extra authorities
    for (const auto& ca : extra) X509_STORE_add_cert(store.get(), ca.get());
    // As curl sets its own store: trusted certificates first, and an
    // intermediate authority in the bundle may end a chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    cached = std::move(store);
    cachedKey = std::move(key);
  }
  X509_STORE_up_ref(cached.get());
  return X509StorePtr(cached.get());
}

// What the TLS set-up callback needs; lives on Execute's stack.
struct TlsSetup {
  const ClientIdentity* identity;
  X509_STORE* authorities;
};

// Runs right before the handshake.
CURLcode ConfigureTls(CURL*, void* sslContext, void* data) {
  auto* setup = static_cast<TlsSetup*>(data);
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set1_cert_store(ctx, setup->authorities);
  const ClientIdentity& id = *setup->identity;
  if (id.certificate) {
    if (SSL_CTX_use_certificate(ctx, id.certificate.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, id.key.get()) != 1)
      return CURLE_SSL_CERTPROBLEM;
    for (const auto& c : id.chain)
      if (SSL_CTX_add1_chain_cert(ctx, c.get()) != 1) return CURLE_SSL_CERTPROBLEM;
  }
  ERR_clear_error();
  return CURLE_OK;
}

// The answer body, kept only up to the limit.
struct BodySink {
  std::string body;
  std::size_t limit;
  bool overflowed = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* out) {
  auto* sink = static_cast<BodySink*>(out);
  const size_t n = size * count;
  if (n > sink->limit - sink->body.size()) {
    sink->overflowed = true;
    return 0;  // anything but n aborts the transfer
  }
  sink->body.append(data, n);
  return n;
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 404 Not Found").
size_t CollectStatusText(char* data, size_t size, size_t count, void* out) {
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    auto code = line.find(' ');
    auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    *static_cast<std::string*>(out) = reason == std::string_view::npos ? "" : std::string(line.substr(reason + 1));
  }
  return size * count;
}

std::string TrimLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// Why url cannot be posted to ("" when it can): not a URL, or a scheme other
// than http and https.
std::string AddressProblem(const std::string& url) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed) return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
  if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK)
    return curl_url_strerror(rc);
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return curl_easy_strerror(CURLE_URL_MALFORMAT);
  std::string s = scheme;
  curl_free(scheme);
  if (s != "http" && s != "https") return "Protocol \"" + s + "\" not supported";
  return "";
}

// Whether the last answer's body ran until the connection ended: neither a
// Content-Length nor a Transfer-Encoding told where it stops.
bool FramedByTheConnection(CURL* h) {
  curl_header* header = nullptr;
  return curl_easy_header(h, "Content-Length", 0, CURLH_HEADER, -1, &header) == CURLHE_MISSING &&
         curl_easy_header(h, "Transfer-Encoding", 0, CURLH_HEADER, -1, &header) == CURLHE_MISSING;
}

bool IsRefusedContentType(const char* type) {
  return type && (strcasecmp(type, "text/plain") == 0 || strcasecmp(type, "text/html") == 0);
}

}  // namespace

void HttpReqResp::Execute(std::string_view request, std::string& response) {
  EnsureCurlInitialised();
  auto failure = [&](const std::string& text) {
    return TransportError(TrimLineBreaks(text) + " - URL:" + Url + " - SOAPAction:" + SoapAction);
  };

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw failure(curl_easy_strerror(CURLE_FAILED_INIT));
  CURL* h = curl.get();

  Slist headers;
  Append(headers, "SOAPAction: \"" + SoapAction + "\"");
  Append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
  Append(headers, "Expect:");  // the body goes out at once, not after a 100 Continue
  Slist routes;
  for (const auto& r : LoopbackRoutes()) Append(routes, r);

  // The built-in system store, read before it is switched off below: the
  // TLS callback brings a store of its own.
  char* systemFile = nullptr;
  char* systemFolder = nullptr;
  curl_easy_getinfo(h, CURLINFO_CAINFO, &systemFile);
  curl_easy_getinfo(h, CURLINFO_CAPATH, &systemFolder);
  X509StorePtr authorities;
  try {
    authorities = TrustedAuthorities(systemFile, systemFolder);
  } catch (const std::exception& e) {
    throw failure(e.what());
  }

  // A bad address fails here, before the hook would ask anyone for a certificate.
  if (std::string why = AddressProblem(Url); !why.empty()) throw failure(why);

  OpenRequest open(Url);
  if (OnBeforePost) OnBeforePost(open);
  if (open.Cancelled()) throw TransportError(open.CancelMessage());

  TlsSetup tls{&open.Identity(), authorities.get()};
  BodySink sink{.body = {}, .limit = CurrentAnswerLimit()};
  std::string statusText;
  char errorText[CURL_ERROR_SIZE] = "";
  const Timeouts limits = CurrentTimeouts();

  curl_easy_setopt(h, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (routes) curl_easy_setopt(h, CURLOPT_CONNECT_TO, routes.get());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);  // ConfigureTls sets the store
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &ConfigureTls);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &tls);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stalled.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // Refuses at once an answer whose Content-Length announces more.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectStatusText);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &statusText);

  CURLcode rc = curl_easy_perform(h);
  if (sink.overflowed || rc == CURLE_FILESIZE_EXCEEDED) throw AnswerTooLarge(sink.limit);
  if (rc != CURLE_OK) throw failure(errorText[0] ? errorText : curl_easy_strerror(rc));

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 300 && status != 500)
    throw TransportError(statusText + " (" + std::to_string(status) + ") - '" + Url + "'");
  // A body framed by the end of the connection ends wherever the connection
  // does, with or without a TLS close: markup left open tells it ended too
  // soon, and so does a body that never began. An empty body that its
  // length or its chunks announced is an answer, if an empty one.
  if (EnvelopeCutShort(sink.body) || (sink.body.empty() && status != 204 && FramedByTheConnection(h)))
    throw AnswerCutShort(sink.body.size());

  if (response.empty())
    response = std::move(sink.body);  // no second copy of a large answer
  else
    response.append(sink.body);
  const char* contentType = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
  if (IsRefusedContentType(contentType))
    throw TransportError(std::string("Received content of invalid Content-Type setting: ") + contentType +
                         " - SOAP expects \"text/xml\"");
}

void MapHostToLoopbackForTesting(const std::string& host, int port) {
  std::lock_guard lock(seamMutex);
  if (host.empty())
    loopbackPorts.clear();
  else
    loopbackPorts[host] = port;
}

void SetTimeoutsForTesting(const Timeouts* timeouts) {
  std::lock_guard lock(seamMutex);
  if (timeouts)
    timeoutsOverride = *timeouts;
  else
    timeoutsOverride.reset();
}

void SetAnswerBodyLimitForTesting(const std::size_t* limit) {
  std::lock_guard lock(seamMutex);
  if (limit)
    answerLimitOverride = *limit;
  else
    answerLimitOverride.reset();
}

}  // namespace cte::http
