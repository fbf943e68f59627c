// link: polvenir_core
// One DACTE from a CT-e file to a one-page PDF through the C++ core, without
// windows: load, the six parameter steps, the project read and the page
// drawn and written. The real portrait layout is used when the tree has it,
// else a small stand-in project; beside it, the parameter steps alone.
//
// The page is timed twice on the same document: as the engine works now and
// with the earlier settings (project parsed on every call; hinted and shaped
// text in the system's fonts; fonts, colours and widths made again and the
// painter's state saved, set and restored for every item);
// BM_DacteBeforeAfter takes both in turns and reports the ratio.
//
// A host passes what its user typed as its letterhead: BM_DacteLongHeaderTexts
// prints the page with header texts of 1, 16 and 256 KB without a blank, and
// BM_DacteLongHeaderRatio takes the 1 KB and 256 KB pages in turns and
// reports how many times the short one the long one costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dacte/print_dacte.h"
#include "platform/hostdir.h"
#include "platform/report/report_component.h"
#include "platform/report/report_output.h"
#include "platform/report/report_renderer.h"
#include "tests/gui/host_application.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = CTE_SOURCE_DIR;
const std::string kRoadCte = (kSourceRoot / "tests/dacte/fixtures/road.xml").string();
const std::string kFullRoadCte = (kSourceRoot / "tests/dacte_layout/fixtures/road_full.xml").string();

const char* kStandIn = R"(<reportProject><report name="Report1" size="8">
  <box x="5" y="5" w="200" h="287"/>
  <field x="10" y="10" w="120" h="6" param="XNome_Emi" bold="1"/>
  <text x="10" y="18" w="120" h="5">CNPJ {CNPJ_Emi|cnpj} IE {IE_Emi}</text>
  <text x="10" y="24" w="190" h="5">{XLgr_Emi}, {Nro_Emi} - {XMun_Emi}/{UF_Emi} CEP {CEP_Emi|cep}</text>
  <barcode x="10" y="32" w="120" h="12" param="Barcode"/>
  <text x="10" y="46" w="190" h="5">{Barcode|key}</text>
  <text x="10" y="54" w="190" h="20" fit="wrap">{XObs}</text>
  <text x="10" y="80" w="90" h="5">Total {VTPrest|money} Emissão {DhEmi|datetime}</text>
</report></reportProject>)";

class Setup {
 public:
  Setup() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The libraries make no application on the offscreen platform: a host
    // with Qt has its own.
    cte::gui::testing::MakeHostApplication();
    folder_ = fs::temp_directory_path() / ("bench-dacte-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    for (const char* project : {dacte::kPortraitProject, dacte::kLandscapeProject}) {
      fs::path real = kSourceRoot / "dacte/reports" / project;
      if (fs::exists(real)) fs::copy_file(real, folder_ / project, fs::copy_options::overwrite_existing);
      else std::ofstream(folder_ / project) << kStandIn;
    }
    cte::SetHostProgramFolderForTesting(folder_.string() + "/");
    output.pdfPath = (folder_ / "dacte.pdf").string();
    cte::report::SetReportOutputForTesting(&output);
  }
  ~Setup() {
    cte::report::SetReportOutputForTesting(nullptr);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  cte::report::RecordingOutput output;

 private:
  fs::path folder_;
};

dacte::HostHeader Header() {
  return {"", "Transportes Exemplo", "Rua das Flores, 10", "Centro", "São Paulo", "SP", "1133334444", "01001000"};
}

constexpr cte::report::EngineOptions kBefore{.reuseProjects = false, .hintedText = true, .lightDrawing = false};
constexpr cte::report::EngineOptions kAfter{};

double PageMs(const cte::report::EngineOptions& options, Setup& setup) {
  cte::report::SetEngineOptionsForTesting(options);
  auto start = std::chrono::steady_clock::now();
  std::string result = dacte::ImprimeDacte(kFullRoadCte, Header(), false);
  auto end = std::chrono::steady_clock::now();
  setup.output.runs.clear();
  cte::report::SetEngineOptionsForTesting(kAfter);
  if (!result.empty()) {
    fprintf(stderr, "%s\n", result.c_str());
    return -1;
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Every text of the letterhead kb kilobytes long, letters without a blank
// (digits for the telephone and CEP, as a field typed full would hold).
dacte::HostHeader LongHeader(int kb) {
  auto text = [kb](const char* pattern) {
    std::string s;
    size_t n = static_cast<size_t>(kb) * 1024;
    while (s.size() < n) s += pattern;
    s.resize(n);
    return s;
  };
  return {"", text("Transportadora"), text("AvenidaMarginal"), text("VilaLeopoldina"), text("SaoPaulo"), text("SP"),
          text("1133334444"), text("05314000")};
}

double LongHeaderPageMs(const dacte::HostHeader& header, bool landscape, Setup& setup) {
  auto start = std::chrono::steady_clock::now();
  std::string result = dacte::ImprimeDacte(kFullRoadCte, header, landscape);
  auto end = std::chrono::steady_clock::now();
  setup.output.runs.clear();
  if (!result.empty()) {
    fprintf(stderr, "%s\n", result.c_str());
    return -1;
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

// Arg 0: before; 1: after; 2 to 4: one change alone, to see what each saves.
static void BM_DactePage(benchmark::State& state) {
  Setup setup;
  static const cte::report::EngineOptions kOptions[] = {
      kBefore, kAfter, {.reuseProjects = true, .hintedText = true, .lightDrawing = false},
      {.reuseProjects = false, .hintedText = false, .lightDrawing = false},
      {.reuseProjects = false, .hintedText = true, .lightDrawing = true}};
  static const char* kLabels[] = {"before", "after", "project reused only", "unhinted text only",
                                  "light drawing only"};
  for (auto _ : state)
    if (PageMs(kOptions[state.range(0)], setup) < 0) state.SkipWithError("the page failed");
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_DactePage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Two pages timed in turns, so the machine's load falls on both alike; the
// counters give each one's mean and `ratio` = first / second.
template <typename First, typename Second>
static void TimeInTurns(benchmark::State& state, const char* firstName, const char* secondName,
                        First first, Second second) {
  first();  // fonts and the project warm in either case
  double firstMs = 0, secondMs = 0;
  for (auto _ : state) {
    double f = first(), s = second();
    if (f < 0 || s < 0) state.SkipWithError("the page failed");
    firstMs += f;
    secondMs += s;
  }
  double n = static_cast<double>(state.iterations());
  state.counters[firstName] = firstMs / n;
  state.counters[secondName] = secondMs / n;
  state.counters["ratio"] = secondMs > 0 ? firstMs / secondMs : 0;
}

static void BM_DacteBeforeAfter(benchmark::State& state) {
  Setup setup;
  TimeInTurns(state, "before_ms", "after_ms", [&] { return PageMs(kBefore, setup); },
              [&] { return PageMs(kAfter, setup); });
}
BENCHMARK(BM_DacteBeforeAfter)->Unit(benchmark::kMillisecond)->MinTime(3.0);

static void BM_DacteToPdf(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    std::string result = dacte::ImprimeDacte(kRoadCte, Header(), false);
    if (!result.empty()) state.SkipWithError(result.c_str());
    setup.output.runs.clear();
  }
}
BENCHMARK(BM_DacteToPdf)->Unit(benchmark::kMillisecond);

static void BM_ParameterStepsOnly(benchmark::State& state) {
  for (auto _ : state) {
    dacte::Source source(cte_v102::LoadCTe(kRoadCte), Header());
    cte::report::ReportComponent report;
    dacte::RunParameterSteps(source, report);
    benchmark::DoNotOptimize(report.Params().Size());
  }
}
BENCHMARK(BM_ParameterStepsOnly)->Unit(benchmark::kMicrosecond);

// Arg: the header texts' length in KB; both layouts, one after the other.
static void BM_DacteLongHeaderTexts(benchmark::State& state) {
  Setup setup;
  dacte::HostHeader header = LongHeader(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (bool landscape : {false, true})
      if (LongHeaderPageMs(header, landscape, setup) < 0) state.SkipWithError("the page failed");
  state.SetLabel(std::to_string(state.range(0)) + " KB header texts, portrait and landscape");
}
BENCHMARK(BM_DacteLongHeaderTexts)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

// The 256 KB and 1 KB pages in turns (both layouts each); `ratio` is
// 256 KB / 1 KB.
static void BM_DacteLongHeaderRatio(benchmark::State& state) {
  Setup setup;
  dacte::HostHeader shortHeader = LongHeader(1), longHeader = LongHeader(256);
  auto bothLayouts = [&](const dacte::HostHeader& header) {
    double portrait = LongHeaderPageMs(header, false, setup), landscape = LongHeaderPageMs(header, true, setup);
    return portrait < 0 || landscape < 0 ? -1.0 : portrait + landscape;
  };
  TimeInTurns(state, "256KB_ms", "1KB_ms", [&] { return bothLayouts(longHeader); },
              [&] { return bothLayouts(shortHeader); });
}
BENCHMARK(BM_DacteLongHeaderRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
