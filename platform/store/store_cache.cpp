#include "platform/store/store_cache.h"

#include "common/files/regular_file.h"
#include "platform/store/cert_file.h"
#include "platform/store/cert_names.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cte::store {

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

StoredKey::StoredKey(EvpPkeyPtr plain, std::string encryptedPem)
    : plain_(std::move(plain)), encryptedPem_(std::move(encryptedPem)) {}

StoredKey::~StoredKey() {
  if (!encryptedPem_.empty()) OPENSSL_cleanse(encryptedPem_.data(), encryptedPem_.size());
}

EvpPkeyPtr StoredKey::Usable() const {
  if (EVP_PKEY* k = plain_.get()) {  // never changes: no lock needed
    EVP_PKEY_up_ref(k);
    return EvpPkeyPtr(k);
  }
  std::lock_guard lock(m_);
  if (unlocked_) EVP_PKEY_up_ref(unlocked_.get());
  return EvpPkeyPtr(unlocked_.get());
}

EvpPkeyPtr StoredKey::KeepUnlocked(EvpPkeyPtr key) {
  std::lock_guard lock(m_);
  if (!unlocked_) unlocked_ = std::move(key);
  EVP_PKEY_up_ref(unlocked_.get());
  return EvpPkeyPtr(unlocked_.get());
}

namespace {

constexpr size_t kMaxFileSize = 1 << 20;  // a store file is a few kilobytes

std::string UserName() {
  if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return std::to_string(geteuid());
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

[[noreturn]] void CannotRead(const std::string& path) {
  throw StoreError(ReadFailureText(path, errno, kMaxFileSize));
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

// What tells one state of a file from another without reading it. The change
// time moves on every write, rename or chmod, also when the modification
// time is put back.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileId&) const = default;
};

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

FileId IdOf(const struct stat& st) {
  return FileId{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// One store file as read: its bytes (wiped when this goes), the identity of
// what was read, and whether that identity can be trusted alone next time.
struct ReadFile {
  bool regular = false;
  FileId id;
  bool racy = false;
  size_t digest = 0;
  std::unique_ptr<Secret> bytes;
};

// Reads a store file without blocking on whatever else may carry its name
// (a FIFO, a device): those are skipped.
ReadFile ReadStoreFile(const std::string& path, Kind kind) {
  ReadFile out;
  // File times come from the kernel's coarse clock. A file whose change time
  // is not older than this moment may change again within the same tick and
  // keep its identity: such a record is checked by content on the next call.
  timespec start{};
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) CannotRead(path);
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { close(*f); });
  struct stat st {};
  if (fstat(fd, &st) != 0) CannotRead(path);
  if (!S_ISREG(st.st_mode)) return out;
  out.regular = true;
  out.id = IdOf(st);
  out.racy = Nanoseconds(st.st_ctim) >= Nanoseconds(start);
  if (static_cast<size_t>(st.st_size) > kMaxFileSize)
    throw StoreError("O arquivo \"" + path + "\" é maior que " + SizeText(kMaxFileSize) +
                     ", grande demais para um arquivo de certificados.");
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      OPENSSL_cleanse(bytes.data(), bytes.size());
      CannotRead(path);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  out.bytes = std::make_unique<Secret>(std::move(bytes));  // unencrypted keys leave no copy behind
  out.digest = std::hash<std::string_view>{}(out.bytes->str());
  // The mode is checked on the file we read, not on a name that may change.
  if (HoldsPrivateKey(out.bytes->str(), kind == Kind::Pkcs12)) CheckKeyFile(path, st);
  return out;
}

bool IsAuthority(X509* x) { return (X509_get_extension_flags(x) & EXFLAG_CA) != 0; }

bool KeyMatches(X509* cert, EVP_PKEY* key) {
  EVP_PKEY* pub = X509_get0_pubkey(cert);
  bool ok = pub && EVP_PKEY_eq(pub, key) == 1;
  ERR_clear_error();
  return ok;
}

// Whether `cert` issued another certificate of the same file.
bool IssuesAnother(const std::vector<X509Ptr>& certs, size_t at) {
  for (size_t j = 0; j < certs.size(); ++j)
    if (j != at && X509_check_issued(certs[at].get(), certs[j].get()) == X509_V_OK) return true;
  ERR_clear_error();
  return false;
}

std::shared_ptr<const StoredFile> BuildFile(const std::string& path, ParsedFile parsed) {
  const size_t n = parsed.certs.size();
  std::vector<std::shared_ptr<StoredKey>> keyOf(n);
  std::vector<std::shared_ptr<StoredKey>> encrypted;
  for (KeySlot& k : parsed.keys) {
    auto key = std::make_shared<StoredKey>(std::move(k.plain), std::move(k.encryptedPem));
    if (!key->Plain()) {
      encrypted.push_back(std::move(key));
      continue;
    }
    for (size_t i = 0; i < n; ++i)
      if (!keyOf[i] && KeyMatches(parsed.certs[i].get(), key->Plain())) {
        keyOf[i] = key;
        break;
      }
  }
  // An encrypted key shows its public half only when unlocked: it goes to the
  // file's only certificate, else to the first one still without a key that
  // issues none of the others (the end of the chain, a self-signed one
  // included); it is checked against that certificate when unlocked.
  for (auto& key : encrypted)
    for (size_t i = 0; i < n; ++i)
      if (!keyOf[i] && (n == 1 || !IssuesAnother(parsed.certs, i))) {
        keyOf[i] = key;
        break;
      }

  auto file = std::make_shared<StoredFile>();
  const bool fileHasKey = !parsed.keys.empty();
  for (size_t i = 0; i < n; ++i) {
    X509Ptr& cert = parsed.certs[i];
    // An authority beside a key, without one of its own, is that key's chain
    // (as Windows keeps a .pfx's chain out of the personal store).
    if (fileHasKey && !keyOf[i] && IsAuthority(cert.get())) {
      file->chain.push_back(std::move(cert));
      continue;
    }
    CertEntry e = DescribeCertificate(cert.get());
    e.hasPrivateKey = keyOf[i] != nullptr;
    e.file = path;
    e.positionInFile = i;
    file->listed.push_back(StoredFile::Cert{std::move(cert), keyOf[i], std::move(e)});
  }
  return file;
}

struct Record {
  FileId id;
  size_t digest = 0;
  bool racy = false;
  std::shared_ptr<const StoredFile> file;
};

using Listing = std::vector<std::pair<std::string, FileId>>;

struct FolderCache {
  std::mutex m;  // guards everything below
  std::map<std::string, Record> records;  // by file name
  Listing listing;                        // what `snapshot` was built from
  bool anyRacy = false;
  std::shared_ptr<const StoreSnapshot> snapshot;
};

class Caches {
 public:
  Caches() {
    // OpenSSL is set up (and its exit handler registered) before this object
    // exists, so the keys kept here are freed while OpenSSL still works.
    OPENSSL_init_crypto(0, nullptr);
  }
  std::shared_ptr<FolderCache> For(const std::string& folder) {
    std::lock_guard lock(m_);
    auto& c = byFolder_[folder];
    if (!c) c = std::make_shared<FolderCache>();
    return c;
  }
  void Drop(const std::string& folder) {
    std::shared_ptr<FolderCache> gone;  // freed outside the lock
    std::lock_guard lock(m_);
    if (auto it = byFolder_.find(folder); it != byFolder_.end()) {
      gone = std::move(it->second);
      byFolder_.erase(it);
    }
  }

 private:
  std::mutex m_;
  std::map<std::string, std::shared_ptr<FolderCache>> byFolder_;
};

Caches& AllCaches() {
  static Caches caches;
  return caches;
}

// The names of the folder's store files in byte order (both libraries see
// one order), with the identity of each regular file; others are left out.
Listing ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) throw StoreError(FolderFailureText("a pasta de certificados", folder, errno));
  while (dirent* d = readdir(dir.get()))
    if (KindOfName(d->d_name) != Kind::None) names.emplace_back(d->d_name);
  std::sort(names.begin(), names.end());

  Listing out;
  for (std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) CannotRead(path);
    if (!S_ISREG(st.st_mode)) continue;  // a folder, a FIFO, a device: never opened
    out.emplace_back(std::move(name), IdOf(st));
  }
  return out;
}

}  // namespace

std::shared_ptr<const StoreSnapshot> CurrentSnapshot(const std::string& folder, const PassphraseFn& ask) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT)
      throw StoreError(FolderFailureText("a pasta de certificados", folder, errno));
    AllCaches().Drop(folder);  // no store (any more): nothing to list, nothing to keep
    auto empty = std::make_shared<StoreSnapshot>();
    empty->folder = folder;
    return empty;
  }
  CheckFolder(folder, st);
  const Listing listing = ListFolder(folder);

  const std::shared_ptr<FolderCache> cache = AllCaches().For(folder);
  std::vector<std::optional<Record>> known(listing.size());
  {
    std::lock_guard lock(cache->m);
    if (cache->snapshot && !cache->anyRacy && cache->listing == listing) return cache->snapshot;
    for (size_t i = 0; i < listing.size(); ++i)
      if (auto it = cache->records.find(listing[i].first); it != cache->records.end() && it->second.id == listing[i].second)
        known[i] = it->second;
  }

  // New and changed files are read and parsed with no lock held: a PKCS#12
  // file may ask its passphrase in a window.
  auto snap = std::make_shared<StoreSnapshot>();
  snap->folder = folder;
  Listing readListing;
  std::map<std::string, Record> records;
  bool anyRacy = false;
  std::exception_ptr firstDecline;
  for (size_t i = 0; i < listing.size(); ++i) {
    const std::string& name = listing[i].first;
    Record rec;
    if (known[i] && !known[i]->racy) {
      rec = *known[i];
    } else {
      const std::string path = folder + "/" + name;
      const Kind kind = KindOfName(name);
      ReadFile read = ReadStoreFile(path, kind);
      if (!read.regular) continue;  // replaced by something else since the listing
      rec.id = read.id;
      rec.digest = read.digest;
      rec.racy = read.racy;
      if (known[i] && known[i]->id == read.id && known[i]->digest == read.digest) {
        rec.file = known[i]->file;  // the same bytes as before
      } else {
        ParsedFile parsed;
        try {
          parsed = kind == Kind::Pem ? ParsePemFile(path, read.bytes->str())
                                     : ParsePkcs12File(path, read.bytes->str(), ask);
        } catch (const PassphraseDeclined&) {
          // Left out of this listing alone: no record of it is kept, so the
          // next listing reads it and asks again.
          if (!firstDecline) {
            firstDecline = std::current_exception();
            snap->stablePositions = snap->entries.size();
          }
          snap->declined.push_back(path);
          continue;
        }
        rec.file = BuildFile(path, std::move(parsed));
      }
    }
    anyRacy = anyRacy || rec.racy;
    for (const StoredFile::Cert& c : rec.file->listed) {
      snap->entries.push_back(c.entry);
      snap->listed.push_back({&c, rec.file.get()});
    }
    snap->files.push_back(rec.file);
    readListing.emplace_back(name, rec.id);
    records.emplace(name, std::move(rec));
  }

  if (!firstDecline) snap->stablePositions = snap->entries.size();

  std::map<std::string, Record> dropped;  // files gone or changed: freed outside the lock
  {
    std::lock_guard lock(cache->m);
    dropped.swap(cache->records);
    cache->records = std::move(records);
    cache->listing = std::move(readListing);
    cache->anyRacy = anyRacy;
    // A listing with a file left out is never handed out again: should that
    // file go, the listing would match and still name it as declined.
    cache->snapshot = firstDecline ? nullptr : snap;
  }
  if (firstDecline && snap->entries.empty()) std::rethrow_exception(firstDecline);
  return snap;
}

}  // namespace cte::store
