// The personal store: which files and certificates it lists and in what
// order, what it tells of each, which keys it finds, how it unlocks them, and
// which folders and files it refuses.
#include "platform/store/cert_store.h"
#include "tests/store/test_certs.h"
#include "tests/support/brazil_zone.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace cte::store {
namespace {

using testing::CertFields;
using testing::Made;
using testing::MakeCert;
using testing::PemOf;
using testing::PfxOf;
using testing::WriteFile;

using testing::Answers;

// Each test gets its own temporary folder and an Answers object. The Answers object hands out
// passphrases from its queue, where std::nullopt is a cancel, and records each prompt's text in
// order.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseBrazilTimeZone();  // validity times are converted from the certificate's UTC
    // The folder is closed to group and others before each test, because the store refuses any
    // folder open to them. Only cases that loosen the mode on purpose see that refusal.
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  }
  std::string At(const std::string& name) const { return dir / name; }
  // Each call is a fresh listing of the fixture folder, using the fixture's answers. Listings of
  // unchanged files may come from the store's in-memory cache, so a prompt answered once may not
  // be asked again.
  CertStore Open() { return CertStore::OpenFolder(dir.path(), answers.Fn()); }
  // Returns the message of the StoreError the listing throws, or "" when the folder opens. Any
  // exception that is not a StoreError propagates and fails the test.
  std::string OpenError() {
    try {
      Open();
    } catch (const StoreError& e) {
      return e.what();
    }
    return "";
  }
  testing::TempDir dir;
  Answers answers;
};

// Certificates built from these fields differ only in CN and key number unless a serial is passed.
// The default serial is the single byte 01.
CertFields Fields(const std::string& cn, int key, std::vector<uint8_t> serial = {0x01}) {
  CertFields s;
  s.cn = cn;
  s.key = key;
  s.serial = std::move(serial);
  return s;
}

// Names compare byte by byte, so Z.PEM (uppercase) lists before a.pfx and b.pem. The extension
// still matches in upper case. The expected order is A from Z.PEM, B from a.pfx, then C and D in
// their order inside b.pem.
TEST_F(StoreTest, ListsFilesInByteOrderOfNameThenInFileOrder) {
  Made a = MakeCert(Fields("A", 1)), b = MakeCert(Fields("B", 2)), c = MakeCert(Fields("C", 3)), d = MakeCert(Fields("D", 4));
  WriteFile(At("b.pem"), PemOf({&c, &d}, {}), 0644);  // certificates alone may be readable
  WriteFile(At("a.pfx"), PfxOf(b, {}, ""));
  WriteFile(At("Z.PEM"), PemOf({&a}, {&a}));           // "Z" sorts before "a"
  WriteFile(At("notes.txt"), "not a store file", 0644);
  ASSERT_EQ(mkdir(At("dir.pem").c_str(), 0700), 0);     // not a file: ignored

  CertStore s = Open();
  ASSERT_EQ(s.Count(), 4u);
  std::vector<std::string> cns;
  for (const CertEntry& e : s.Entries()) cns.push_back(e.subjectCN);
  EXPECT_EQ(cns, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(s.Entries()[0].file, At("Z.PEM"));
  // D is the second certificate of b.pem, and positions within a file count from zero.
  EXPECT_EQ(s.Entries()[3].positionInFile, 1u);
  EXPECT_TRUE(s.Entries()[0].hasPrivateKey);
  // The .pfx carries its key, while b.pem holds two bare certificates, so C (and D) have none.
  EXPECT_TRUE(s.Entries()[1].hasPrivateKey);
  EXPECT_FALSE(s.Entries()[2].hasPrivateKey);
  EXPECT_TRUE(answers.prompts.empty());  // nothing here is protected
}

// The serial comes back as the encoded field's content bytes, so 80 01 reads as 00 80 01. Empty
// name fields come back as empty strings, not as missing.
TEST_F(StoreTest, DescribesSubjectIssuerSerialAndValidityInUtc) {
  CertFields entry;
  entry.cn = "TRANSPORTES ÁGUIA LTDA";
  entry.o = "";
  entry.issuerCn = "";
  entry.issuerO = "Autoridade Sem Nome";
  entry.serial = {0x80, 0x01};  // top bit set: the field keeps a leading 00
  Made m = MakeCert(entry);
  WriteFile(At("x.pem"), PemOf({&m}, {}), 0644);

  CertStore s = Open();
  ASSERT_EQ(s.Count(), 1u);
  const CertEntry& e = s.Entries()[0];
  EXPECT_EQ(e.serial, (std::vector<uint8_t>{0x00, 0x80, 0x01}));
  EXPECT_EQ(e.subjectCN, "TRANSPORTES ÁGUIA LTDA");
  EXPECT_EQ(e.subjectO, "");
  EXPECT_EQ(e.issuerCN, "");
  EXPECT_EQ(e.issuerO, "Autoridade Sem Nome");
  // timegm reads the broken-down time as UTC. Matching these values shows the entry holds UTC
  // seconds even though SetUp switched the process to the Brazilian zone.
  time_t from, to;
  struct tm tm {};
  ASN1_TIME_to_tm(X509_get0_notBefore(m.cert.get()), &tm);
  from = timegm(&tm);
  ASN1_TIME_to_tm(X509_get0_notAfter(m.cert.get()), &tm);
  to = timegm(&tm);
  EXPECT_EQ(e.notBefore.time_since_epoch().count(), from);
  EXPECT_EQ(e.notAfter.time_since_epoch().count(), to);
}

// IsExpired with one argument compares notAfter with the current instant, and a second argument
// replaces that instant. The expired certificate ends 60 s before creation, so checking at
// notAfter minus 60 s gives not expired.
TEST_F(StoreTest, ExpiryComparesEndOfValidityWithNowInUtc) {
  CertFields old = Fields("VENCIDO", 1);
  old.toSeconds = -60;  // ended a minute ago
  Made expired = MakeCert(old), valid = MakeCert(Fields("VALIDO", 2));
  WriteFile(At("a.pem"), PemOf({&expired, &valid}, {}), 0644);
  CertStore s = Open();
  EXPECT_TRUE(IsExpired(s.Entries()[0]));
  EXPECT_FALSE(IsExpired(s.Entries()[1]));
  // A minute before its end it was still valid, whatever the local zone.
  EXPECT_FALSE(IsExpired(s.Entries()[0], s.Entries()[0].notAfter - std::chrono::minutes(1)));
}

// The key is matched to the certificate whose public key it fits, not to its place in the file.
// Here MINHA is last and gets the key, while OUTRA is listed first without one. The authority is
// not listed and becomes MINHA's chain.
TEST_F(StoreTest, KeysGoToTheCertificateTheyMatchAndAuthoritiesBecomeTheChain) {
  CertFields caFields = Fields("AC Intermediaria", 9);
  caFields.authority = true;
  Made ca = MakeCert(caFields), other = MakeCert(Fields("OUTRA", 2)), mine = MakeCert(Fields("MINHA", 1));
  // As `openssl pkcs12 -in x.pfx` writes it: chain, certificates, then the key.
  WriteFile(At("a.pem"), PemOf({&ca, &other, &mine}, {&mine}));

  CertStore s = Open();
  ASSERT_EQ(s.Count(), 2u);  // the authority is not listed
  EXPECT_EQ(s.Entries()[0].subjectCN, "OUTRA");
  EXPECT_FALSE(s.Entries()[0].hasPrivateKey);
  EXPECT_TRUE(s.Entries()[1].hasPrivateKey);
  EvpPkeyPtr key = s.PrivateKeyAt(1);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), mine.key.get()), 1);
  std::vector<X509Ptr> chain = s.ChainAt(1);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(X509_cmp(chain[0].get(), ca.cert.get()), 0);
  EXPECT_EQ(X509_cmp(s.CertificateAt(1).get(), mine.cert.get()), 0);
  // Both PEM accessors return text. The key comes back unencrypted in the plain PKCS#8 form.
  EXPECT_NE(s.CertificatePemAt(1).find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_NE(s.PrivateKeyPemAt(1).find("BEGIN PRIVATE KEY"), std::string::npos);
}

// Asking for the key of an entry that has none throws StoreError. So does any index at or past
// Count, here 1 with one entry.
TEST_F(StoreTest, CertificateWithoutKeyIsListedButGivesNoKey) {
  Made m = MakeCert(Fields("SEM CHAVE", 1));
  WriteFile(At("a.pem"), PemOf({&m}, {}), 0644);
  CertStore s = Open();
  ASSERT_EQ(s.Count(), 1u);
  EXPECT_FALSE(s.Entries()[0].hasPrivateKey);
  EXPECT_THROW(s.PrivateKeyAt(0), StoreError);
  EXPECT_THROW(s.CertificateAt(1), StoreError);  // beyond the list
}

// An encrypted PEM key is reported as present while listing without any prompt. The passphrase is
// asked only when PrivateKeyAt needs it.
TEST_F(StoreTest, EncryptedPemKeyIsUnlockedOnlyWhenUsed) {
  Made m = MakeCert(Fields("PROTEGIDA", 1));
  WriteFile(At("a.pem"), PemOf({&m}, {&m}, "segredo-1"));
  CertStore s = Open();
  ASSERT_EQ(s.Count(), 1u);
  EXPECT_TRUE(s.Entries()[0].hasPrivateKey);
  EXPECT_TRUE(answers.prompts.empty());  // listing asks nothing

  // The first answer is wrong, so a second prompt follows. The first prompt names the file, and
  // the retry begins with "Senha incorreta.".
  answers.queue = {"errada", "segredo-1"};
  EvpPkeyPtr key = s.PrivateKeyAt(0);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), m.key.get()), 1);
  ASSERT_EQ(answers.prompts.size(), 2u);
  EXPECT_NE(answers.prompts[0].find(At("a.pem")), std::string::npos);
  EXPECT_EQ(answers.prompts[1].rfind("Senha incorreta.", 0), 0u);
}

// The same opened store is reused for all three cases, so each unlock attempt starts from its own
// answer queue.
TEST_F(StoreTest, EncryptedPemKeyFailures) {
  Made m = MakeCert(Fields("PROTEGIDA", 1)), stranger = MakeCert(Fields("ESTRANHA", 2));
  WriteFile(At("a.pem"), PemOf({&m}, {&m}, "segredo"));
  WriteFile(At("b.pem"), PemOf({&m}, {&stranger}, "segredo"));  // a key for another certificate
  CertStore s = Open();
  struct Case {
    const char* what;
    size_t position;
    std::deque<std::optional<std::string>> answers;
    const char* message;
  } cases[] = {
      {"cancelled", 0, {std::nullopt}, "Senha não informada"},
      {"wrong three times", 0, {"x", "y", "z"}, "Senha incorreta para a chave privada"},
      {"key of another certificate", 1, {"segredo"}, "não corresponde ao certificado"},
  };
  for (const Case& c : cases) {
    answers.queue = c.answers;
    try {
      s.PrivateKeyAt(c.position);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// An encrypted PEM key cannot be compared with a public key before it is unlocked, and listing
// asks nothing. So it is given to the certificate in the file that issues no other. Both cases
// mark every certificate as an authority, so CA:TRUE alone does not decide.
TEST_F(StoreTest, EncryptedKeyGoesToTheCertificateThatIssuesNoOther) {
  CertFields lone = Fields("AUTOASSINADA", 1);
  lone.authority = true;  // as `openssl req -x509` makes it
  lone.issuerCn = lone.cn;
  lone.issuerO = lone.o;
  CertFields issuer = Fields("AC Teste v5", 9);
  issuer.o = "ICP-Teste";
  issuer.authority = true;
  CertFields leaf = Fields("EMPRESA", 2);
  leaf.authority = true;  // issued by the one above: the end of this file's chain all the same
  Made m = MakeCert(lone), ca = MakeCert(issuer), mine = MakeCert(leaf);
  struct Case {
    const char* what;
    std::string bytes;
    std::string listed;
    size_t chain;
    const Made* key;
  } cases[] = {
      {"the file's only certificate, an authority", PemOf({&m}, {&m}, "s"), "AUTOASSINADA", 0, &m},
      {"authority and the certificate it issued", PemOf({&ca, &mine}, {&mine}, "s"), "EMPRESA", 1, &mine},
  };
  // With one lone authority, that certificate is listed with an empty chain. With an issuer and
  // its issued certificate, EMPRESA is listed and AC Teste v5 becomes its one-element chain.
  for (const Case& c : cases) {
    WriteFile(At("a.pem"), c.bytes);
    CertStore s = Open();
    ASSERT_EQ(s.Count(), 1u) << c.what;
    EXPECT_EQ(s.Entries()[0].subjectCN, c.listed) << c.what;
    EXPECT_TRUE(s.Entries()[0].hasPrivateKey) << c.what;
    EXPECT_EQ(s.ChainAt(0).size(), c.chain) << c.what;
    answers.queue = {"s"};
    EXPECT_EQ(EVP_PKEY_eq(s.PrivateKeyAt(0).get(), c.key->key.get()), 1) << c.what;
  }
}

// A PKCS#12 file must be decrypted to be listed at all, so its passphrase is asked during Open.
// One wrong answer then the right one gives two prompts, and the unlocked result is kept.
TEST_F(StoreTest, ProtectedPfxAsksItsPassphraseWhenListed) {
  CertFields caFields = Fields("AC Teste", 9);
  caFields.authority = true;
  Made ca = MakeCert(caFields), leaf = MakeCert(Fields("A1 EMPRESA", 1));
  WriteFile(At("a1.pfx"), PfxOf(leaf, {&ca}, "1234"));

  answers.queue = {"errada", "1234"};
  CertStore s = Open();
  ASSERT_EQ(s.Count(), 1u);
  EXPECT_EQ(s.Entries()[0].subjectCN, "A1 EMPRESA");
  EXPECT_TRUE(s.Entries()[0].hasPrivateKey);
  EXPECT_EQ(s.ChainAt(0).size(), 1u);
  EXPECT_EQ(answers.prompts.size(), 2u);
  EXPECT_EQ(EVP_PKEY_eq(s.PrivateKeyAt(0).get(), leaf.key.get()), 1);
  EXPECT_EQ(answers.prompts.size(), 2u);  // unlocked while listing: not asked again
  EXPECT_EQ(Open().Count(), 1u);
  EXPECT_EQ(answers.prompts.size(), 2u);  // nor when listed again while the file is unchanged

  // A new file of the same name is asked for again.
  for (auto [reply, message] : {std::pair<std::deque<std::optional<std::string>>, const char*>{
                                    {std::nullopt}, "Senha não informada"},
                                {{"a", "b", "c"}, "Senha incorreta para o certificado"}}) {
    // Rewriting the file under another passphrase makes it a new file to the store. The kept
    // unlock is not used, and with no other file the cancel or the three wrong answers surface as
    // errors from Open.
    WriteFile(At("a1.pfx"), PfxOf(leaf, {&ca}, "5678"));
    answers.queue = reply;
    EXPECT_NE(OpenError().find(message), std::string::npos) << message;
  }
}

// A cancelled .pfx among other files is left out and named by Declined(). StablePositions counts
// the leading entries whose index would be the same with it listed: A1 PROTEGIDO from a.pem sorts
// before b.pfx, so 1, while C would move from 1 to 2.
TEST_F(StoreTest, DeclinedPfxIsLeftOutOfThisListingOnly) {
  Made a = MakeCert(Fields("A1 PROTEGIDO", 1)), b = MakeCert(Fields("B", 2)), c = MakeCert(Fields("C", 3));
  WriteFile(At("a.pem"), PemOf({&a}, {}), 0644);
  WriteFile(At("b.pfx"), PfxOf(b, {}, "1234"));
  WriteFile(At("c.pem"), PemOf({&c}, {&c}));
  for (const char* name : {"a.pem", "c.pem"}) testing::WaitUntilSettled(At(name));  // listings may come from memory

  answers.queue = {std::nullopt};
  CertStore s = Open();
  std::vector<std::string> cns;
  for (const CertEntry& e : s.Entries()) cns.push_back(e.subjectCN);
  EXPECT_EQ(cns, (std::vector<std::string>{"A1 PROTEGIDO", "C"}));
  EXPECT_EQ(s.Declined(), std::vector<std::string>{At("b.pfx")});
  EXPECT_EQ(s.StablePositions(), 1u);  // "C" would be at 2 with "B" listed
  EXPECT_EQ(EVP_PKEY_eq(s.PrivateKeyAt(1).get(), c.key.get()), 1);
  EXPECT_EQ(answers.prompts.size(), 1u);

  // Once the file is gone, no listing names it as left out.
  ASSERT_EQ(unlink(At("b.pfx").c_str()), 0);
  EXPECT_TRUE(Open().Declined().empty());
  WriteFile(At("b.pfx"), PfxOf(b, {}, "1234"));

  // The refusal is not kept: the next listing asks again.
  answers.queue = {std::nullopt, "1234"};
  // The first Open takes the cancel and lists two, with the second prompt. The next Open asks
  // again and is answered, making three prompts. With nothing declined, StablePositions equals
  // Count, 3.
  EXPECT_EQ(Open().Count(), 2u);
  CertStore again = Open();
  EXPECT_EQ(answers.prompts.size(), 3u);
  EXPECT_EQ(again.Count(), 3u);
  EXPECT_TRUE(again.Declined().empty());
  EXPECT_EQ(again.StablePositions(), 3u);
  EXPECT_EQ(again.Entries()[1].subjectCN, "B");
}

// When every protected file is declined and nothing is left to list, Open throws
// PassphraseDeclined. Both files are asked first, and the message names a.pfx, the first in byte
// order. The .p12 extension is read as PKCS#12 like .pfx.
TEST_F(StoreTest, DeclinedPfxWithNothingElseToListFailsAsBefore) {
  Made a = MakeCert(Fields("A", 1)), b = MakeCert(Fields("B", 2));
  WriteFile(At("a.pfx"), PfxOf(a, {}, "1234"));
  WriteFile(At("b.p12"), PfxOf(b, {}, "5678"));
  answers.queue = {std::nullopt, std::nullopt};
  try {
    Open();
    ADD_FAILURE() << "no error";
  } catch (const PassphraseDeclined& e) {
    EXPECT_EQ(std::string(e.what()), "Senha não informada: o certificado \"" + At("a.pfx") + "\" não pode ser lido.");
  }
  EXPECT_EQ(answers.prompts.size(), 2u);  // both were asked
}

// PfxOf's legacy flag writes the older PKCS#12 encryption, which must still open with its
// passphrase.
TEST_F(StoreTest, LegacyEncryptedPfxAsOlderWindowsWritesIt) {
  Made leaf = MakeCert(Fields("A1 ANTIGO", 1));
  WriteFile(At("antigo.p12"), PfxOf(leaf, {}, "senha", /*legacy=*/true));
  answers.queue = {"senha"};
  CertStore s = Open();
  ASSERT_EQ(s.Count(), 1u);
  EXPECT_EQ(s.Entries()[0].subjectCN, "A1 ANTIGO");
}

// A folder that does not exist lists as empty instead of throwing.
TEST_F(StoreTest, MissingFolderIsAnEmptyStore) {
  CertStore s = CertStore::OpenFolder(dir / "nao-existe", answers.Fn());
  EXPECT_EQ(s.Count(), 0u);
}

// The folder must have no group or other bits, or the message gives chmod 700 with the folder path
// in single quotes. A file holding a key, meaning a PEM with a key or any .pfx, must be 0600 or
// the message gives chmod 600. A PEM with only a certificate may stay 0644.
TEST_F(StoreTest, RefusesWhatOthersCanReadOrChange) {
  Made m = MakeCert(Fields("A", 1));
  struct Case {
    const char* what;
    unsigned folderMode, fileMode;
    const char* file;
    bool withKey;
    std::string mustSay;  // "" when the store opens
  } cases[] = {
      {"folder open to the group", 0750, 0600, "a.pem", true, "chmod 700 '" + dir.path() + "'"},
      {"folder open to all", 0755, 0600, "a.pem", true, "chmod 700 '" + dir.path() + "'"},
      {"key file readable by others", 0700, 0644, "a.pem", true, "chmod 600 '" + At("a.pem") + "'"},
      {"pfx readable by the group", 0700, 0640, "a.pfx", true, "chmod 600 '" + At("a.pfx") + "'"},
      {"certificate alone may be read", 0700, 0644, "a.pem", false, ""},
      {"closed folder and key file", 0700, 0600, "a.pem", true, ""},
  };
  for (const Case& c : cases) {
    unlink(At("a.pem").c_str());
    unlink(At("a.pfx").c_str());
    // The .pfx is made with its key and an empty passphrase, so it asks nothing. withKey only
    // shapes the PEM.
    std::string bytes = std::string(c.file) == "a.pfx" ? PfxOf(m, {}, "") : PemOf({&m}, c.withKey ? std::vector<const Made*>{&m} : std::vector<const Made*>{});
    WriteFile(At(c.file), bytes, c.fileMode);
    chmod(dir.path().c_str(), c.folderMode);
    std::string err = OpenError();
    if (c.mustSay.empty()) EXPECT_EQ(err, "") << c.what;
    else EXPECT_NE(err.find(c.mustSay), std::string::npos) << c.what << ": " << err;
  }
}

// Only root can hand the folder to uid 4242. A folder not owned by the running user is refused
// with "não pertence ao usuário".
TEST_F(StoreTest, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the folder away";
  ASSERT_EQ(chown(dir.path().c_str(), 4242, static_cast<gid_t>(-1)), 0);
  EXPECT_NE(OpenError().find("não pertence ao usuário"), std::string::npos);
}

// An empty .pem, as a failed conversion leaves it, is told as such.
TEST_F(StoreTest, DamagedFilesAreNamed) {
  // The cases are text with no PEM block, a certificate block whose content does not parse, a .pfx
  // that is not PKCS#12, and an empty .pem. Each must be named with its own reason.
  struct Case {
    const char* file;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"a.pem", "texto qualquer\n", "não contém certificados no formato PEM"},
      {"a.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", "danificado"},
      {"a.pfx", "nao e pkcs12", "não é um arquivo PKCS#12"},
      {"a.pem", "", "está vazio, sem nenhum certificado, como o deixa uma conversão de .pfx que falhou"},
  };
  for (const Case& c : cases) {
    unlink(At("a.pem").c_str());
    unlink(At("a.pfx").c_str());
    WriteFile(At(c.file), c.bytes);
    const std::string error = OpenError();
    // The path is searched with its double quotes, so a message naming only the folder or another
    // file does not pass.
    EXPECT_NE(error.find("\"" + At(c.file) + "\""), std::string::npos) << c.bytes << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.bytes << ": " << error;
  }
}

// A store file is a few kilobytes: one past 1 MiB is refused unread and
// named with the bound, also one of 1 TiB; one that never ends (a file of
// /proc that shows size 0) is read as empty, and named as damaged.
TEST_F(StoreTest, FilesPastTheSizeBoundAreNamedUnread) {
  Made a = MakeCert(Fields("A", 1));
  struct Case {
    const char* file;
    std::function<void(const std::string&)> make;
    const char* why;
  } cases[] = {
      {"grande.pem",
       [&](const std::string& path) {
         // The sparse file holds a real certificate and key yet is one byte past 1 MiB. A 1 TiB
         // file gets the same message, so the bound is checked before any read.
         ASSERT_TRUE(cte::testing::MakeSparseFile(path, cte::testing::kMiB + 1, PemOf({&a}, {&a})));
       },
       "é maior que 1 MiB"},
      {"enorme.pfx",
       [](const std::string& path) { ASSERT_TRUE(cte::testing::MakeSparseFile(path, cte::testing::kTiB)); },
       "é maior que 1 MiB"},
      {"sem-fim.pem", [](const std::string& path) { ASSERT_EQ(symlink("/proc/self/pagemap", path.c_str()), 0); },
       ""},
  };
  for (const Case& c : cases) {
    c.make(At(c.file));
    std::string error;
    {
      // The watchdog is scoped to this one listing and labelled with the case's file.
      cte::testing::Watchdog watchdog(std::string("listing a store with ") + c.file);
      error = OpenError();
    }
    EXPECT_NE(error.find(At(c.file)), std::string::npos) << c.file << ": " << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
    // Unlink removes the symlink itself, not its target, so each case lists only its own file.
    unlink(At(c.file).c_str());
  }
}

// A non-empty CTE_CERT_STORE is used as given. Otherwise an absolute XDG_DATA_HOME gets /cte/MY
// appended. Failing both, HOME gets /.local/share/cte/MY, so "relativo" falls through to
// /h/.local/share/cte/MY.
TEST(PersonalStoreFolder, FollowsEnvironment) {
  struct Case {
    const char *store, *xdg, *home;
    std::string want;
  } cases[] = {
      {"/srv/certs", "/x", "/h", "/srv/certs"},
      {"", "/x", "/h", "/x/cte/MY"},
      {nullptr, "/x", "/h", "/x/cte/MY"},
      {nullptr, "relativo", "/h", "/h/.local/share/cte/MY"},  // a relative XDG path is ignored
      {nullptr, nullptr, "/h", "/h/.local/share/cte/MY"},
  };
  // A nullptr value unsets the variable, so each case runs with exactly its three values and
  // nothing left from the case before.
  auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
  for (const Case& c : cases) {
    set("CTE_CERT_STORE", c.store);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(PersonalStoreFolder(), c.want);
  }
}

}  // namespace
}  // namespace cte::store
