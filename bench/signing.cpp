// link: polvenir_core cte_test_support
// sources: signing/exports_sign.cpp
// Signing a CT-e of about 6 KB, through the signing form and through the
// file export, beside the bare RSA-2048 signature of the same key: the
// export's cost reads as a ratio to that limit.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <string>

#include "platform/hostdir.h"
#include "polvenir.h"
#include "signing/signing_form.h"
#include "tests/support/test_pki.h"

namespace {

struct Fixture {
  testpki::Identity ca = testpki::MakeCA();
  testpki::Identity signer = testpki::Issue(ca, {});
  testpki::TempDir host;
  testpki::TempDir store;
  std::string document;

  Fixture() {
    document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
               "<infCte versao=\"3.00\" Id=\"CTe35261211222333000181570010000001231123456788\"><ide>";
    while (document.size() < 6000) document += "<xObs>Observa\xC3\xA7\xC3\xA3o de teste com algum texto</xObs>";
    document += "</ide></infCte></CTe>";
    testpki::WriteFile(store.file("a.pem"), testpki::CertPem(signer.cert) + testpki::KeyPem(signer.key));
    testpki::WriteFile(host.file("DefCertificado.res"), "0\r\n", 0644);
    setenv("CTE_CERT_STORE", store.path().c_str(), 1);
    cte::SetHostProgramFolderForTesting(host.path());
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_BareRsa2048Sha1(benchmark::State& state) {
  std::string data(6000, 'x');
  F();  // key generation stays out of the timing
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, F().signer.key.get());
    size_t len = 512;
    unsigned char sig[512];
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_BareRsa2048Sha1);

void BM_SigningFormCore(benchmark::State& state) {
  std::string path = F().host.file("core.xml");
  for (auto _ : state) {
    state.PauseTiming();
    testpki::WriteFile(path, F().document, 0644);
    state.ResumeTiming();
    polvenir::TfrmMain form([] { return polvenir::SigningCredential{F().signer.cert, F().signer.key}; });
    benchmark::DoNotOptimize(form.SignFile(path));
  }
}
BENCHMARK(BM_SigningFormCore);

void BM_FncAssinarXMLFile(benchmark::State& state) {
  std::string path = F().host.file("export.xml");
  for (auto _ : state) {
    state.PauseTiming();
    testpki::WriteFile(path, F().document, 0644);
    state.ResumeTiming();
    int32_t result = 0;
    fncAssinarXML_(path.c_str(), &result);
    if (result != 0) state.SkipWithError("signing failed");
  }
}
BENCHMARK(BM_FncAssinarXMLFile);

}  // namespace
