// link: polvenir_core cte_test_support
// The costliest documents under the bounds a signing puts on what it reads,
// beside the plain signing of a real-shaped batch of the same size (copies
// of the sample CT-e inside a cteProc list): the parse and the canonical
// form cost the square of some counts, which the bounds keep small. Each
// case is signed (or refused) in memory, once per run; the ratios to the
// plain batch are printed after the runs, and the target is that none
// passes 5 s on one core (on a quiet machine the plain 64 MiB batch takes
// about 2 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "signing/signing_form.h"
#include "tests/support/test_pki.h"

namespace {

struct Fixture {
  testpki::Identity ca = testpki::MakeCA();
  testpki::Identity signer = testpki::Issue(ca, {});
};
Fixture& F() {
  static Fixture f;
  return f;
}

constexpr size_t kMiB = 1 << 20;

std::string Sample() {
  std::ifstream in(CTE_SOURCE_DIR "/tests/signing/fixtures/cte.xml", std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  std::string cte = all.str();
  return cte.substr(cte.find("<CTe "));
}

// The sample CT-e (the signed one first) and copies of it up to the size,
// each with an Id of its own.
std::string Batch(size_t size) {
  std::string cte = Sample();
  const size_t id = cte.find("Id=\"CTe") + 7;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lote>";
  for (int n = 0; out.size() + cte.size() < size; ++n) {
    char number[11];
    std::snprintf(number, sizeof number, "%010d", n);
    out += cte.replace(id + 34, 10, number);
  }
  return out + "</lote>";
}

std::string Group(const std::string& onCte, const std::string& inGroup, const std::string& wrapOpen = "",
                  const std::string& wrapClose = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + wrapOpen + "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"" +
         onCte + "><infCte versao=\"3.00\" Id=\"CTe1\"><ide/>" + inGroup + "</infCte></CTe>" + wrapClose;
}

std::string Repeat(const std::string& piece, size_t size) {
  std::string out;
  out.reserve(size + piece.size());
  while (out.size() + piece.size() < size) out += piece;
  return out;
}

std::string Attributes(int count) {
  std::string attrs;
  for (int i = 0; i < count; ++i) attrs += " a" + std::to_string(i) + "=\"\"";
  return attrs;
}

std::string Declarations(int count) {
  std::string attrs;
  for (int i = 0; i < count; ++i) attrs += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
  return attrs;
}

void Sign(benchmark::State& state, const std::string& data) {
  polvenir::SigningCredential credential{F().signer.cert, F().signer.key};
  bool signedIt = false;
  for (auto _ : state) {
    polvenir::TfrmMain form([&] { return credential; });
    form.LoadXML(data);
    try {
      signedIt = form.prcAssinaXML();
      if (signedIt) benchmark::DoNotOptimize(form.SaveXML());
    } catch (const std::exception&) {
      // refused: answered all the same
    }
  }
  state.counters["MiB"] = static_cast<double>(data.size()) / kMiB;
  state.counters["signed"] = signedIt;
}

#define CASE(name, data) \
  void name(benchmark::State& state) { Sign(state, data); } \
  BENCHMARK(name)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond)

// What the others are measured against.
CASE(BM_PlainBatch64MiB, Batch(64 * kMiB - 4096));
// Empty elements up to the bound on elements and attributes: the most
// nodes a file may hold.
CASE(BM_EmptyElementsAtTheNodeBound, Group("", Repeat("<a/>", 4 * (4'000'000 - 100))));
// 256 attributes (the bound) on each element, up to the bound on nodes
// (past 10 MB of such tags, the parser itself refuses the file once read).
CASE(BM_AttributesAtTheNodeBound,
     Group("", Repeat("<x" + Attributes(256) + "/>", (4'000'000 - 100) / 257 * (2 + Attributes(256).size() + 2))));
// 64 namespaces in scope of as many empty elements as the namespace work
// bound lets in.
CASE(BM_NamespacesInScopeAtTheWorkBound, Group(Declarations(63), Repeat("<a/>", 450'000)));
// 250 levels of wrappers, then as many empty elements as the namespace work
// bound lets in: each looks the document's namespace up 250 levels above.
CASE(BM_DeepWrappersAtTheWorkBound,
     Group("", Repeat("<w>", 3 * 250 + 1) + Repeat("<a/>", 15 * kMiB / 2) + Repeat("</w>", 4 * 250 + 1)));
// A batch inside 70 wrappers that each declare their namespace again.
CASE(BM_BatchInside70Wrappers, Batch(30 * kMiB).insert(38, Repeat("<erp xmlns=\"urn:erp\">", 70 * 21 + 1)) +
                                   Repeat("</erp>", 70 * 6 + 1));
// The floods the bounds refuse: answered at once.
CASE(BM_Refused100000Attributes, Group("", "<x" + Attributes(100'000) + "/>"));
CASE(BM_Refused300000Declarations, Group(Declarations(300'000), ""));

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;  // real time, ms
  void ReportRuns(const std::vector<Run>& report) override {
    ConsoleReporter::ReportRuns(report);
    for (const Run& r : report)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto plain = reporter.medians.find("BM_PlainBatch64MiB");
  std::printf("\n");
  for (const auto& [name, ms] : reporter.medians) {
    if (plain != reporter.medians.end() && plain->second > 0)
      std::printf("%-40s %8.0f ms  %5.2fx the plain 64 MiB batch  (target <= 5 s: %s)\n", name.c_str(), ms,
                  ms / plain->second, ms <= 5000 ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
