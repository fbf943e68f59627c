// link: gundabel_testing gundabel_exports CURL::libcurl
// One status-query round trip through fncCTeStatusServico against the local
// TLS server that demands a client certificate, beside a bare libcurl POST of
// the same request bytes with the same client certificate, in the same run:
// the difference is what the library itself costs per request (envelope,
// certificate hook, answer decoding). Both open a new connection each time,
// as the library does.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gundabel.h"
#include "platform/http/soap_transport.h"
#include "tests/transmission/canned_exchange.h"
#include "tests/transmission/test_doubles.h"
#include "tests/transmission/test_pki.h"
#include "tests/transmission/tls_server.h"
#include "transmission/client_certificate.h"
#include "transmission/soap_routines.h"
#include "transmission/string_list.h"

namespace {

using namespace gundabel::testing;

// Writes an OpenSSL object through the given writer into a memory BIO and copies the bytes out;
// the pointer from BIO_get_mem_data points into the BIO, so the copy must be made before the
// unique_ptr frees it.
std::string Pem(int (*write)(BIO*, void*), void* object) {
  std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  write(bio.get(), object);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// The local server, the hosts led to it and the test certificate chosen.
struct Rig {
  // Members initialize in declaration order, so pki is set before server reads pki.server; moving
  // these lines would break that.
  const TestPki& pki = TestPki::Get();
  TlsTestServer server{pki.server};
  ScriptedSource source;

  Rig() {
    // The third argument 1 overwrites any CTE_CA_BUNDLE already set, pointing it at the test
    // authority's PEM file.
    setenv("CTE_CA_BUNDLE", pki.authorityPem.path.c_str(), 1);
    // Each endpoint host is led to the loopback port of the local server, so the export's requests
    // reach it instead of the real host.
    for (const auto& host : EndpointHosts()) cte::http::MapHostToLoopbackForTesting(host, server.Port());
    gundabel::SetCertificateSourceForTesting(&source);
    ScriptedReply reply;
    // The server is scripted once with a status answer envelope, which it sends back for the
    // requests of both benchmarks.
    reply.body = StatusAnswerEnvelope();
    server.Script(reply);
  }
};

// A function-local static: the rig is built on the first call only and shared by both benchmarks,
// so the server and host mappings stay up between them.
Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_StatusServicoExport(benchmark::State& state) {
  TheRig();
  for (auto _ : state) {
    // An answer beginning with '-' is treated as a failure; the run stops and reports that text.
    const char* result = fncCTeStatusServico(kStatusQuery, 35, 2, 0, "3.00", 0, 0);
    if (result[0] == '-') {
      state.SkipWithError(result);
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_StatusServicoExport)->Unit(benchmark::kMillisecond);

// libcurl write callback: appends size*count bytes to the string and returns that same count,
// since a smaller return makes libcurl abort the transfer.
size_t Keep(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_BareCurlPost(benchmark::State& state) {
  Rig& rig = TheRig();
  // Built with the library's own envelope builder, so the bare POST sends the same request bytes
  // as the export.
  const std::string request = gundabel::ListText(gundabel::BuildSoapEnvelope(
      "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico", kStatusQuery, 35, "3.00"));
  std::string cert = Pem([](BIO* b, void* x) { return PEM_write_bio_X509(b, static_cast<X509*>(x)); },
                         rig.pki.client.certificate.get());
  std::string key = Pem([](BIO* b, void* k) {
    return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
  }, rig.pki.client.key.get());
  // With CURL_BLOB_NOCOPY libcurl reads cert and key in place, so both strings must live until the
  // last perform; they are declared before the loop and outlast it.
  curl_blob certBlob{cert.data(), cert.size(), CURL_BLOB_NOCOPY};
  curl_blob keyBlob{key.data(), key.size(), CURL_BLOB_NOCOPY};
  const std::string route = std::string(EndpointHosts()[0]) + "::127.0.0.1:" + std::to_string(rig.server.Port());
  curl_slist* routes = curl_slist_append(nullptr, route.c_str());
  curl_slist* headers = curl_slist_append(nullptr, (std::string("SOAPAction: \"") + kStatusAction + "\"").c_str());
  headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
  // A header with an empty value removes the Expect: 100-continue that libcurl would otherwise add
  // to a POST, saving a wait per request.
  headers = curl_slist_append(headers, "Expect:");

  for (auto _ : state) {
    std::string answer;
    // A fresh handle per iteration opens a new connection each time, matching the export.
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, kStatusUrl);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_CONNECT_TO, routes);
    curl_easy_setopt(h, CURLOPT_CAINFO, rig.pki.authorityPem.path.c_str());
    curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &certBlob);
    curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, &keyBlob);
    curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) {
      state.SkipWithError(curl_easy_strerror(rc));
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  curl_slist_free_all(headers);
  curl_slist_free_all(routes);
  // Zeroes the copied private key bytes before the string is freed.
  OPENSSL_cleanse(key.data(), key.size());
}
BENCHMARK(BM_BareCurlPost)->Unit(benchmark::kMillisecond);

}  // namespace
