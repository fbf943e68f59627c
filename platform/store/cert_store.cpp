#include "platform/store/cert_store.h"

#include "platform/store/cert_file.h"
#include "platform/store/cert_names.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cte::store {

namespace {

constexpr size_t kMaxFileSize = 1 << 20;  // a store file is a few kilobytes

std::string UserName() {
  if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return std::to_string(geteuid());
}

// A path as one shell word, for the commands our messages suggest.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Octal(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

void CheckFolder(const std::string& folder, const struct stat& st) {
  if (!S_ISDIR(st.st_mode))
    throw StoreError("O repositório de certificados \"" + folder + "\" não é uma pasta.");
  if (st.st_uid != geteuid())
    throw StoreError("A pasta de certificados \"" + folder + "\" não pertence ao usuário " + UserName() +
                     ". Corrija com: chown " + UserName() + " " + ShellQuote(folder));
  if (st.st_mode & 077)
    throw StoreError("A pasta de certificados \"" + folder + "\" está aberta a outros usuários (permissões " +
                     Octal(st.st_mode) + "). Corrija com: chmod 700 " + ShellQuote(folder));
}

void CheckKeyFile(const std::string& path, const struct stat& st) {
  if (st.st_uid != geteuid())
    throw StoreError("O arquivo \"" + path + "\" contém uma chave privada e não pertence ao usuário " +
                     UserName() + ". Corrija com: chown " + UserName() + " " + ShellQuote(path));
  if (st.st_mode & 077)
    throw StoreError("O arquivo \"" + path + "\" contém uma chave privada e está aberto a outros usuários (permissões " +
                     Octal(st.st_mode) + "). Corrija com: chmod 600 " + ShellQuote(path));
}

enum class Kind { None, Pem, Pkcs12 };

Kind KindOfName(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return Kind::None;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "pem") return Kind::Pem;
  if (ext == "pfx" || ext == "p12") return Kind::Pkcs12;
  return Kind::None;
}

std::string ReadFileChecked(const std::string& path, Kind kind, bool& skip) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw StoreError("Não foi possível ler o arquivo de certificados \"" + path + "\": " + std::strerror(errno));
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { close(*f); });
  struct stat st {};
  if (fstat(fd, &st) != 0)
    throw StoreError("Não foi possível ler o arquivo de certificados \"" + path + "\": " + std::strerror(errno));
  skip = !S_ISREG(st.st_mode);
  if (skip) return {};
  if (static_cast<size_t>(st.st_size) > kMaxFileSize)
    throw StoreError("O arquivo \"" + path + "\" é grande demais para um arquivo de certificados.");
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw StoreError("Não foi possível ler o arquivo de certificados \"" + path + "\": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  // The mode is checked on the file we read, not on a name that may change.
  if (HoldsPrivateKey(bytes, kind == Kind::Pkcs12)) CheckKeyFile(path, st);
  return bytes;
}

bool IsAuthority(X509* x) { return (X509_get_extension_flags(x) & EXFLAG_CA) != 0; }

bool KeyMatches(X509* cert, EVP_PKEY* key) {
  EVP_PKEY* pub = X509_get0_pubkey(cert);
  bool ok = pub && EVP_PKEY_eq(pub, key) == 1;
  ERR_clear_error();
  return ok;
}

}  // namespace

struct CertStore::Impl {
  struct Item {
    X509Ptr cert;
    std::shared_ptr<KeySlot> key;  // none when no key is available
    std::vector<X509*> chain;      // borrowed from `chains`
  };
  std::string folder;
  PassphraseFn ask;
  std::vector<CertEntry> entries;
  std::vector<Item> items;
  std::vector<std::shared_ptr<std::vector<X509Ptr>>> chains;  // per file, kept alive

  void AddFile(const std::string& path, ParsedFile parsed);
  const Item& At(size_t position) const;
};

void CertStore::Impl::AddFile(const std::string& path, ParsedFile parsed) {
  const size_t n = parsed.certs.size();
  std::vector<std::shared_ptr<KeySlot>> keyOf(n);
  std::vector<std::shared_ptr<KeySlot>> encrypted;
  for (KeySlot& k : parsed.keys) {
    auto slot = std::make_shared<KeySlot>(std::move(k));
    if (!slot->plain) {
      encrypted.push_back(slot);
      continue;
    }
    for (size_t i = 0; i < n; ++i)
      if (!keyOf[i] && KeyMatches(parsed.certs[i].get(), slot->plain.get())) {
        keyOf[i] = slot;
        break;
      }
  }
  // An encrypted key shows its public half only when unlocked: it goes to the
  // first end-entity certificate still without a key and is checked at use.
  for (auto& slot : encrypted)
    for (size_t i = 0; i < n; ++i)
      if (!keyOf[i] && !IsAuthority(parsed.certs[i].get())) {
        keyOf[i] = slot;
        break;
      }

  const bool fileHasKey = !parsed.keys.empty();
  auto chain = std::make_shared<std::vector<X509Ptr>>();
  std::vector<size_t> listed;
  for (size_t i = 0; i < n; ++i) {
    if (fileHasKey && !keyOf[i] && IsAuthority(parsed.certs[i].get())) {
      X509_up_ref(parsed.certs[i].get());
      chain->emplace_back(parsed.certs[i].get());
    } else {
      listed.push_back(i);
    }
  }
  std::vector<X509*> chainView;
  for (auto& c : *chain) chainView.push_back(c.get());
  chains.push_back(chain);

  for (size_t i : listed) {
    X509* x = parsed.certs[i].get();
    CertEntry e = DescribeCertificate(x);
    e.hasPrivateKey = keyOf[i] != nullptr;
    e.file = path;
    e.positionInFile = i;
    entries.push_back(std::move(e));
    items.push_back(Item{std::move(parsed.certs[i]), keyOf[i], chainView});
  }
}

const CertStore::Impl::Item& CertStore::Impl::At(size_t position) const {
  if (position >= items.size())
    throw StoreError("Não há certificado na posição " + std::to_string(position) + " do repositório \"" + folder +
                     "\" (" + std::to_string(items.size()) + " certificados).");
  return items[position];
}

std::string PersonalStoreFolder() {
  if (const char* s = std::getenv("CTE_CERT_STORE"); s && *s) return s;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/cte/MY";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) home = h;
  else if (passwd* pw = getpwuid(geteuid())) home = pw->pw_dir;
  return home + "/.local/share/cte/MY";
}

CertStore CertStore::OpenPersonal(PassphraseFn ask) { return OpenFolder(PersonalStoreFolder(), std::move(ask)); }

CertStore CertStore::OpenFolder(const std::string& folderIn, PassphraseFn ask) {
  auto impl = std::make_unique<Impl>();
  impl->folder = folderIn;
  while (impl->folder.size() > 1 && impl->folder.back() == '/') impl->folder.pop_back();
  impl->ask = std::move(ask);
  const std::string& folder = impl->folder;

  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return CertStore(std::move(impl));  // no store yet: nothing to list
    throw StoreError("Não foi possível abrir a pasta de certificados \"" + folder + "\": " + std::strerror(errno));
  }
  CheckFolder(folder, st);

  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) throw StoreError("Não foi possível abrir a pasta de certificados \"" + folder + "\": " + std::strerror(errno));
  while (dirent* d = readdir(dir.get()))
    if (KindOfName(d->d_name) != Kind::None) names.emplace_back(d->d_name);
  std::sort(names.begin(), names.end());  // byte order: both libraries see one order

  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    Kind kind = KindOfName(name);
    bool skip = false;
    std::string bytes = ReadFileChecked(path, kind, skip);
    if (skip) continue;
    Secret wipe(std::move(bytes));  // unencrypted keys leave no copy behind
    ParsedFile parsed = kind == Kind::Pem ? ParsePemFile(path, wipe.str()) : ParsePkcs12File(path, wipe.str(), impl->ask);
    impl->AddFile(path, std::move(parsed));
  }
  return CertStore(std::move(impl));
}

CertStore::CertStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CertStore::CertStore(CertStore&&) noexcept = default;
CertStore& CertStore::operator=(CertStore&&) noexcept = default;
CertStore::~CertStore() = default;

const std::string& CertStore::Folder() const { return impl_->folder; }
const std::vector<CertEntry>& CertStore::Entries() const { return impl_->entries; }

X509Ptr CertStore::CertificateAt(size_t position) const {
  X509* x = impl_->At(position).cert.get();
  X509_up_ref(x);
  return X509Ptr(x);
}

std::vector<X509Ptr> CertStore::ChainAt(size_t position) const {
  std::vector<X509Ptr> out;
  for (X509* x : impl_->At(position).chain) {
    X509_up_ref(x);
    out.emplace_back(x);
  }
  return out;
}

EvpPkeyPtr CertStore::PrivateKeyAt(size_t position) const {
  const Impl::Item& item = impl_->At(position);
  const std::string& file = impl_->entries[position].file;
  if (!item.key) throw StoreError("O certificado escolhido (\"" + file + "\") não tem chave privada.");
  EvpPkeyPtr key;
  if (item.key->plain) {
    EVP_PKEY_up_ref(item.key->plain.get());
    key.reset(item.key->plain.get());
  } else {
    std::string prompt = "Senha da chave privada de \"" + file + "\":";
    for (int attempt = 0; attempt < 3 && !key; ++attempt) {
      std::optional<std::string> answer = impl_->ask ? impl_->ask(prompt) : std::nullopt;
      if (!answer) throw StoreError("Senha não informada: a chave privada de \"" + file + "\" não foi usada.");
      Secret pass(*answer);
      OPENSSL_cleanse(answer->data(), answer->size());
      key = DecryptPemKey(item.key->encryptedPem, pass.str());
      prompt = "Senha incorreta. Senha da chave privada de \"" + file + "\":";
    }
    if (!key) throw StoreError("Senha incorreta para a chave privada de \"" + file + "\".");
  }
  if (X509_check_private_key(item.cert.get(), key.get()) != 1) {
    ERR_clear_error();
    throw StoreError("A chave privada de \"" + file + "\" não corresponde ao certificado.");
  }
  return key;
}

std::string CertStore::CertificatePemAt(size_t position) const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(bio.get(), impl_->At(position).cert.get());
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

std::string CertStore::PrivateKeyPemAt(size_t position) const {
  EvpPkeyPtr key = PrivateKeyAt(position);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_secmem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

bool IsExpired(const CertEntry& entry, std::chrono::system_clock::time_point now) {
  return now > entry.notAfter;
}

}  // namespace cte::store
