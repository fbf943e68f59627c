// The store kept in memory: a second listing decodes nothing that is
// unchanged, yet sees every file added, removed or changed in between; an
// unlocked key is kept; what a caller holds outlives a change; FIFOs named
// like store files are never opened.
#include "platform/store/cert_store.h"
#include "tests/store/test_certs.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace cte::store {
namespace {

using testing::Answers;
using testing::CertFields;
using testing::Made;
using testing::MakeCert;
using testing::PemOf;
using testing::WriteFile;

CertFields Named(const std::string& cn, int key) {
  CertFields f;
  f.cn = cn;
  f.key = key;
  return f;
}

std::vector<std::string> Names(const CertStore& s) {
  std::vector<std::string> out;
  for (const CertEntry& e : s.Entries()) out.push_back(e.subjectCN);
  return out;
}

// A signature by `key` that the certificate's public key verifies.
bool SignsFor(EVP_PKEY* key, X509* cert) {
  const unsigned char data[] = "conhecimento de transporte";
  unsigned char sig[512];
  size_t len = sizeof sig;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1 &&
            EVP_DigestSign(ctx, sig, &len, data, sizeof data) == 1;
  EVP_MD_CTX_free(ctx);
  ctx = EVP_MD_CTX_new();
  ok = ok && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(cert)) == 1 &&
       EVP_DigestVerify(ctx, sig, len, data, sizeof data) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

// Returns right after the coarse clock that stamps file times moved on.
void StartOfATick() {
  timespec first{}, now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &first);
  do clock_gettime(CLOCK_REALTIME_COARSE, &now);
  while (now.tv_sec == first.tv_sec && now.tv_nsec == first.tv_nsec);
}

class StoreCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0); }
  std::string At(const std::string& name) const { return dir / name; }
  CertStore Open() { return CertStore::OpenFolder(dir.path(), answers.Fn()); }

  testing::TempDir dir;
  Answers answers;
};

TEST_F(StoreCacheTest, ARepeatedListingDecodesNothingAgain) {
  Made a = MakeCert(Named("PRIMEIRA", 1)), b = MakeCert(Named("SEGUNDA", 2));
  WriteFile(At("a.pem"), PemOf({&a}, {&a}));
  WriteFile(At("b.pfx"), testing::PfxOf(b, {}, ""));
  // Right after a write the files are checked by content; once settled, by
  // identity alone. Either way nothing is decoded again.
  for (bool settled : {false, true}) {
    CertStore first = Open();
    if (settled) {
      testing::WaitUntilSettled(At("a.pem"));
      testing::WaitUntilSettled(At("b.pfx"));
      first = Open();
    }
    CertStore second = Open();
    ASSERT_EQ(second.Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(first.CertificateAt(i).get(), second.CertificateAt(i).get()) << settled << i;
      EXPECT_EQ(first.PrivateKeyAt(i).get(), second.PrivateKeyAt(i).get()) << settled << i;
    }
  }
}

TEST_F(StoreCacheTest, FilesAddedRemovedOrChangedBetweenTwoCallsAreSeen) {
  // Same-length names and keys of one size: the replacement has the same size.
  Made one = MakeCert(Named("PRIMEIRA", 1)), two = MakeCert(Named("SEGUNDA1", 2)),
       other = MakeCert(Named("SEGUNDA2", 3)), third = MakeCert(Named("TERCEIRA", 4));
  const std::string twoPem = PemOf({&two}, {}), otherPem = PemOf({&other}, {});
  ASSERT_EQ(twoPem.size(), otherPem.size());

  auto rewriteKeepingTimes = [&](const std::string& path) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    WriteFile(path, otherPem, 0644);  // same inode, same size
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> want;
  } cases[] = {
      {"added", [&] { WriteFile(At("c.pem"), PemOf({&third}, {}), 0644); }, {"PRIMEIRA", "SEGUNDA1", "TERCEIRA"}},
      {"removed", [&] { unlink(At("b.pem").c_str()); }, {"PRIMEIRA"}},
      {"replaced by a rename",
       [&] {
         WriteFile(At("novo.tmp"), otherPem, 0644);
         rename(At("novo.tmp").c_str(), At("b.pem").c_str());
       },
       {"PRIMEIRA", "SEGUNDA2"}},
      {"rewritten in place, same size, times put back", [&] { rewriteKeepingTimes(At("b.pem")); },
       {"PRIMEIRA", "SEGUNDA2"}},
      {"given a key", [&] { WriteFile(At("b.pem"), PemOf({&two}, {&two})); }, {"PRIMEIRA", "SEGUNDA1"}},
  };
  for (bool settled : {false, true}) {
    for (const Case& c : cases) {
      for (const char* name : {"a.pem", "b.pem", "c.pem"}) unlink(At(name).c_str());
      // Unsettled: written, listed and changed within one tick of the file
      // clock, as far as the machine allows, so times alone cannot tell.
      if (!settled) StartOfATick();
      WriteFile(At("a.pem"), PemOf({&one}, {&one}));
      WriteFile(At("b.pem"), twoPem, 0644);
      if (settled) testing::WaitUntilSettled(At("b.pem"));
      CertStore before = Open();
      ASSERT_EQ(Names(before), (std::vector<std::string>{"PRIMEIRA", "SEGUNDA1"}));
      c.change();
      CertStore after = Open();
      EXPECT_EQ(Names(after), c.want) << c.what << (settled ? ", settled" : "");
      EXPECT_EQ(Names(before), (std::vector<std::string>{"PRIMEIRA", "SEGUNDA1"})) << c.what;  // unchanged
      if (std::string(c.what) == "given a key") {
        EXPECT_TRUE(after.Entries()[1].hasPrivateKey);
      }
    }
  }
}

TEST_F(StoreCacheTest, AnUnlockedKeyIsKeptUntilItsFileChanges) {
  Made m = MakeCert(Named("PROTEGIDA", 1));
  WriteFile(At("a.pem"), PemOf({&m}, {&m}, "segredo"));
  CertStore first = Open();
  answers.queue = {"segredo"};
  EvpPkeyPtr key = first.PrivateKeyAt(0);
  ASSERT_EQ(answers.prompts.size(), 1u);

  // Two more uses, one through a new listing: asked nothing, the same key.
  EXPECT_EQ(first.PrivateKeyAt(0).get(), key.get());
  EXPECT_EQ(Open().PrivateKeyAt(0).get(), key.get());
  EXPECT_EQ(answers.prompts.size(), 1u);

  // A new file under the same name is a new key to unlock.
  WriteFile(At("a.pem"), PemOf({&m}, {&m}, "outra"));
  answers.queue = {"outra"};
  EvpPkeyPtr renewed = Open().PrivateKeyAt(0);
  EXPECT_EQ(answers.prompts.size(), 2u);
  EXPECT_EQ(EVP_PKEY_eq(renewed.get(), m.key.get()), 1);
  EXPECT_TRUE(SignsFor(key.get(), m.cert.get()));  // the old reference still works

  // A cancelled or wrong passphrase keeps nothing.
  WriteFile(At("a.pem"), PemOf({&m}, {&m}, "terceira"));
  CertStore third = Open();
  answers.queue = {std::nullopt};
  EXPECT_THROW(third.PrivateKeyAt(0), StoreError);
  answers.queue = {"terceira"};
  EXPECT_NO_THROW(third.PrivateKeyAt(0));
}

TEST_F(StoreCacheTest, WhatACallerHoldsOutlivesAChangeOfTheFile) {
  Made old = MakeCert(Named("ANTIGA", 1)), fresh = MakeCert(Named("NOVA", 2));
  WriteFile(At("a.pem"), PemOf({&old}, {&old}));
  EvpPkeyPtr key;
  X509Ptr cert;
  {
    CertStore s = Open();
    key = s.PrivateKeyAt(0);
    cert = s.CertificateAt(0);
  }
  WriteFile(At("a.pem"), PemOf({&fresh}, {&fresh}));
  unlink(At("a.pem").c_str());
  EXPECT_EQ(Open().Count(), 0u);  // the cache let the file go
  EXPECT_TRUE(SignsFor(key.get(), cert.get()));
}

TEST_F(StoreCacheTest, ManyThreadsShareOneDecodedKeyWhileAnotherFileChanges) {
  Made mine = MakeCert(Named("MINHA", 1)), b1 = MakeCert(Named("B1", 2)), b2 = MakeCert(Named("B2", 3));
  WriteFile(At("a.pem"), PemOf({&mine}, {&mine}));
  WriteFile(At("b.pem"), PemOf({&b1}, {}), 0644);
  const EVP_PKEY* shared = Open().PrivateKeyAt(0).get();

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200 && !stop; ++i) {
        CertStore s = CertStore::OpenFolder(dir.path(), nullptr);
        EvpPkeyPtr k = s.PrivateKeyAt(0);
        if (s.Count() != 2 || k.get() != shared || !SignsFor(k.get(), s.CertificateAt(0).get())) ++wrong;
      }
    });
  for (int i = 0; i < 40; ++i) {  // replaced whole each time, as a careful copy does
    WriteFile(At("b.tmp"), PemOf({i % 2 ? &b1 : &b2}, {}), 0644);
    rename(At("b.tmp").c_str(), At("b.pem").c_str());
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(StoreCacheTest, AFifoNamedLikeAStoreFileIsSkippedWithoutBlocking) {
  Made m = MakeCert(Named("REAL", 1));
  WriteFile(At("b.pem"), PemOf({&m}, {&m}));
  ASSERT_EQ(mkfifo(At("a.pem").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(At("c.pfx").c_str(), 0600), 0);

  auto listing = std::async(std::launch::async, [this] {
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) names = Names(CertStore::OpenFolder(dir.path(), nullptr));
    return names;
  });
  if (listing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "listing the store blocked on a FIFO";
    // Let the blocked reader go, so the test ends.
    do
      for (const char* fifo : {"a.pem", "c.pfx"}) {
        int fd = open(At(fifo).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    while (listing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
  }
  try {
    EXPECT_EQ(listing.get(), std::vector<std::string>{"REAL"});
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

}  // namespace
}  // namespace cte::store
