// link: cte_platform_gui
// The forms' XML view of a file, from Navigate to the tree shown and drawn
// once, with its peak memory: the sample CT-e, the plain 64 MiB batch of
// its copies (what every reader is held to), the file of elements and
// texts up to the bound on nodes (some 6,500,000 nodes in 16 MB, all
// children of one element), and the sample with an xObs of the longest text
// read (10 MB). The view reads the file as a stream and makes its items as
// the tree is opened, each line cut to what it shows, so each costs one
// read of the file and a few thousand short items at most. The ratios of
// time and peak memory to the plain batch's are printed after the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/load/scan_budget.h"
#include "platform/gui/xml_view.h"
#include "tests/gui/host_application.h"
#include "bench/plain_batch.h"
#include "tests/support/peak_memory.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = 1 << 20;

std::string Sample() {
  std::ifstream in(CTE_SOURCE_DIR "/tests/signing/fixtures/cte.xml", std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The sample CT-e and copies of it up to the size, each with an Id of its own.
std::string Batch(size_t size) {
  std::string cte = Sample();
  return bench::PlainBatch(cte.substr(cte.find("<CTe ")), size);
}

// Empty elements and one-letter texts in turn, up to the bound on nodes.
std::string ElementsAndTextsAtTheNodeBound() {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                    "<infCte versao=\"3.00\" Id=\"CTe1\"><ide/>";
  for (uint64_t i = 0; i < cte::load::kReadBudget.nodes / 2 - 100; ++i) out += "<b/>x";
  return out + "</infCte></CTe>";
}

void View(benchmark::State& state, const std::string& data) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  cte::gui::testing::MakeHostApplication();
  const fs::path file = fs::temp_directory_path() / ("bench-xml-view-" + std::to_string(getpid()) + ".xml");
  std::ofstream(file, std::ios::binary) << data;
  long peak = 0;
  bool tree = false;
  int items = 0;
  for (auto _ : state) {
    peak = std::max(peak, cte::testing::PeakKiBDuring([&] {
      cte::gui::XmlView view;
      view.resize(800, 600);
      view.show();
      view.Navigate(QString::fromStdString(file.string()));
      QApplication::processEvents();
      view.grab();  // drawn once, as the clerk sees it
      tree = view.ShowsTree();
      items = 0;
      for (QTreeWidgetItemIterator it(view.Tree()); *it; ++it) ++items;
    }));
  }
  fs::remove(file);
  state.counters["MiB"] = static_cast<double>(data.size()) / kMiB;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["tree"] = tree;
  state.counters["items"] = items;
}

#define CASE(name, data) \
  void name(benchmark::State& state) { View(state, data); } \
  BENCHMARK(name)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond)

// The sample CT-e with an xObs of the longest text the load reads.
std::string LongestText() {
  std::string cte = Sample();
  const size_t at = cte.find("</infCte>");
  return cte.insert(at, "<compl><xObs>" + std::string(cte::load::kReadBudget.valueBytes, 'x') + "</xObs></compl>");
}

// What the others are measured against.
CASE(BM_PlainBatch64MiB, Batch(64 * kMiB - 4096));
CASE(BM_PlainSample, Sample());
CASE(BM_ElementsAndTextsAtTheNodeBound, ElementsAndTextsAtTheNodeBound());
CASE(BM_LongestText, LongestText());

}  // namespace

int main(int argc, char** argv) { return bench::RunInTurnsBesidePlainBatch(argc, argv); }
