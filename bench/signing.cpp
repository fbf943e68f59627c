// link: polvenir_core cte_test_support
// sources: signing/exports_sign.cpp
// Signing a CT-e of 2.7 KB beside the bare RSA-2048/SHA-1 signature of the
// same bytes with the same key, which is the limit of any signing: the file
// export (store, load, sign, save) and the in-memory core (parse, sign,
// serialise) read as ratios to it, and the export from 8 threads as a
// throughput ratio to one thread (the core's too, which leaves the disk
// out). The signed file lies among a host's other documents. The ratios are
// printed after the runs. A document with 10,000 to 160,000 comments after
// its root shows that its top-level nodes cost linear time; one with as many
// namespace declarations in scope of its group as a signing takes (its
// budget's namespacesInScope) shows that they stay cheap, and one with
// 100,000 groups of the signed name under a second declaration of a long
// namespace costs what it costs under the first.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hostdir.h"
#include "polvenir.h"
#include "signing/load_for_signing.h"
#include "signing/signing_form.h"
#include "tests/support/test_pki.h"

namespace {

std::string FixtureDocument() {
  std::string path = CTE_SOURCE_DIR "/tests/signing/fixtures/cte.xml";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  if (all.str().empty()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return all.str();
}

struct Fixture {
  testpki::Identity ca = testpki::MakeCA();
  testpki::Identity signer = testpki::Issue(ca, {});
  testpki::TempDir host;
  testpki::TempDir store;
  std::string document = FixtureDocument();

  Fixture() {
    testpki::WriteFile(store.file("a.pem"), testpki::CertPem(signer.cert) + testpki::KeyPem(signer.key));
    testpki::WriteFile(host.file("DefCertificado.res"), "0\r\n", 0644);
    // A host keeps its documents in one folder: the signed file has company.
    for (int i = 0; i < 400; ++i)
      testpki::WriteFile(host.file("cte" + std::to_string(100000 + i) + ".xml"), document, 0644);
    setenv("CTE_CERT_STORE", store.path().c_str(), 1);
    cte::SetHostProgramFolderForTesting(host.path());
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_BareRsa2048Sha1(benchmark::State& state) {
  const std::string& data = F().document;  // key generation stays out of the timing
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, F().signer.key.get());
    size_t len = 512;
    unsigned char sig[512];
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(sig);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareRsa2048Sha1)->UseRealTime();

// Parse, sign, serialise: no file, no store.
void SignInMemory(benchmark::State& state, const std::string& data) {
  polvenir::SigningCredential credential{F().signer.cert, F().signer.key};
  for (auto _ : state) {
    polvenir::TfrmMain form([&] { return credential; });
    form.LoadXML(data);
    if (!form.prcAssinaXML()) state.SkipWithError("not signed");
    benchmark::DoNotOptimize(form.SaveXML());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SigningCore(benchmark::State& state) { SignInMemory(state, F().document); }
BENCHMARK(BM_SigningCore)->UseRealTime()->Threads(1)->Threads(8);

// The core on a document followed by many comments after its root: each is
// a top-level node of its own, and saving must cost them linear time. Four
// times the comments may cost at most a little more than four times the time.
void BM_SigningCoreCommentsAfterRoot(benchmark::State& state) {
  std::string data = F().document;
  for (int64_t i = 0; i < state.range(0); ++i) data += "<!-- c" + std::to_string(i) + " -->";
  SignInMemory(state, data);
}
BENCHMARK(BM_SigningCoreCommentsAfterRoot)->UseRealTime()->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(40000)->Arg(160000);

// The core on the document with namespace declarations on its root up to
// the most a signing takes in scope of the group: the canonical form pays
// the square of their number at every element, and at the bound that stays
// within a few times the signing.
void BM_SigningCoreNamespacesAtTheBound(benchmark::State& state) {
  std::string data = F().document;
  std::string declarations;
  for (size_t i = 1; i < polvenir::kScanBudget.namespacesInScope; ++i)  // the document declares its default one
    declarations += " xmlns:n" + std::to_string(i) + "=\"http://example.com/n" + std::to_string(i) + "\"";
  data.insert(data.find("<CTe ") + 4, declarations);
  SignInMemory(state, data);
}
BENCHMARK(BM_SigningCoreNamespacesAtTheBound)->UseRealTime();

// The core on a document whose signed group is followed by 100,000 groups
// of its name in its namespace, a name of 10 KB, declared again around them
// (second argument 1) or not (0): each declaration's name is compared with
// the group's once, not once per group it binds, so the two cost the same.
void BM_SigningCoreGroupsUnderALongNamespace(benchmark::State& state) {
  const std::string ns = "urn:" + std::string(10'000, 'n');
  std::string data = "<CTe xmlns=\"" + ns + "\"><infCte Id=\"CTe1\"><ide/></infCte><z";
  data += state.range(1) ? " xmlns=\"" + ns + "\">" : ">";
  for (int64_t i = 0; i < state.range(0); ++i) data += "<infCte/>";
  SignInMemory(state, data + "</z></CTe>");
}
BENCHMARK(BM_SigningCoreGroupsUnderALongNamespace)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Args({100'000, 0})
    ->Args({100'000, 1});

double ThreadCpuSeconds(bool kernel) {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  const timeval& t = kernel ? r.ru_stime : r.ru_utime;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The export on a file of its own per thread, written afresh (untimed)
// before each call. Its CPU is also split into user and kernel time, since
// the kernel's share (creating, syncing and renaming the file) depends on
// the file system and the disk more than on this code. The kernel samples
// that split at its clock tick: over a run it is close, not exact.
void BM_FncAssinarXML_(benchmark::State& state) {
  std::string path = F().host.file("export" + std::to_string(state.thread_index()) + ".xml");
  double user = 0, kernel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testpki::WriteFile(path, F().document, 0644);
    const double user0 = ThreadCpuSeconds(false), kernel0 = ThreadCpuSeconds(true);
    state.ResumeTiming();
    int32_t result = 0;
    fncAssinarXML_(path.c_str(), &result);
    state.PauseTiming();
    user += ThreadCpuSeconds(false) - user0;
    kernel += ThreadCpuSeconds(true) - kernel0;
    state.ResumeTiming();
    if (result != 0) state.SkipWithError("signing failed");
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["user_us"] = benchmark::Counter(user * 1e6 / static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kAvgThreads);
  state.counters["kernel_us"] = benchmark::Counter(kernel * 1e6 / static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_FncAssinarXML_)->UseRealTime()->Threads(1)->Threads(8);

// Keeps each run's figures for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double cpu = 0, real = 0, rate = 0, user = 0, kernel = 0;
  };
  // By the run's name without an aggregate suffix. With repetitions (best
  // with --benchmark_enable_random_interleaving, so that a busy spell of the
  // machine falls on every benchmark alike) the median is kept.
  std::map<std::string, Figures> runs;

  void ReportRuns(const std::vector<Run>& report) override {
    ConsoleReporter::ReportRuns(report);
    for (const Run& r : report) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      std::string name = r.run_name.str();
      if (!median && medians_.count(name)) continue;
      Figures f{r.GetAdjustedCPUTime(), r.GetAdjustedRealTime(), 0};
      auto counter = [&](const char* name) {
        auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : static_cast<double>(it->second);
      };
      f.rate = counter("items_per_second");
      f.user = counter("user_us") * 1e3;  // ns, as the times
      f.kernel = counter("kernel_us") * 1e3;
      runs[name] = f;
      if (median) medians_.insert(name);
    }
  }

 private:
  std::set<std::string> medians_;
};

void PrintRatios(const RatioReporter& rep) {
  auto get = [&](const std::string& prefix) -> const RatioReporter::Figures* {
    for (const auto& [name, f] : rep.runs)
      if (name.rfind(prefix, 0) == 0) return &f;
    return nullptr;
  };
  const auto* bare = get("BM_BareRsa2048Sha1");
  const auto* core = get("BM_SigningCore/real_time/threads:1");
  const auto* core8 = get("BM_SigningCore/real_time/threads:8");
  const auto* one = get("BM_FncAssinarXML_/real_time/threads:1");
  const auto* eight = get("BM_FncAssinarXML_/real_time/threads:8");
  auto line = [](const char* what, double ratio, const char* cmp, double target) {
    bool met = cmp[0] == '<' ? ratio <= target : ratio >= target;
    std::printf("%-48s %6.2fx  (target %s %.2fx: %s)\n", what, ratio, cmp, target, met ? "met" : "NOT met");
  };
  std::printf("\n");
  if (bare && one) {
    line("fncAssinarXML_ / bare signature, CPU", one->cpu / bare->cpu, "<=", 2.5);
    // The wall time holds the rewrite's two fsyncs (file and folder), which
    // depend on the disk more than on this code.
    line("fncAssinarXML_ / bare signature, wall (fsyncs)", one->real / bare->real, "<=", 2.5);
    if (one->user > 0)
      std::printf("%-48s %6.2fx user + %.2fx kernel\n", "  of which, in the bare signature's time", one->user / bare->cpu,
                  one->kernel / bare->cpu);
  }
  if (bare && core) {
    line("signing core / bare signature, CPU", core->cpu / bare->cpu, "<=", 1.5);
    line("signing core / bare signature, wall", core->real / bare->real, "<=", 1.5);
  }
  const auto* comments10k = get("BM_SigningCoreCommentsAfterRoot/10000/");
  const auto* comments160k = get("BM_SigningCoreCommentsAfterRoot/160000/");
  if (comments10k && comments160k)
    line("160,000 comments after the root / 10,000, wall", comments160k->real / comments10k->real, "<=", 20);
  const auto* declarations = get("BM_SigningCoreNamespacesAtTheBound");
  if (core && declarations)
    line("namespace declarations at the bound / signing core, wall", declarations->real / core->real, "<=", 10);
  double cores = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  if (one && eight && one->rate > 0)
    line("fncAssinarXML_ throughput, 8 threads / 1", eight->rate / one->rate, ">=", cores / 2);
  // The same without the file: what the signing itself allows, apart from
  // the disk's flushes.
  if (core && core8 && core->rate > 0)
    line("signing core throughput, 8 threads / 1", core8->rate / core->rate, ">=", cores / 2);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
