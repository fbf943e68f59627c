// What the benches of the programs' "Abrir" share: a form made, its open
// handler run with the dialogs seam answering the file, then its
// "Informações" tab shown and drawn once, as the clerk sees it; the time
// and peak memory of it all, beside the plain 64 MiB batch through the same
// open. The large documents are the plain batch's CT-e copies inside one
// root the open accepts, after the root's own sample group.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bench/plain_batch.h"
#include "platform/gui/xml_view.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/gui/host_application.h"
#include "tests/support/peak_memory.h"

namespace bench {

inline constexpr size_t kMiB = 1 << 20;
inline constexpr size_t kLargeDocument = 64 * kMiB - 4096;
// An open of an accepted document is held to the plain batch's open times these.
inline constexpr double kOpenTimeFactor = 1.5, kOpenMemoryFactor = 1.25;

inline std::string Fixture(const std::string& path) {
  std::ifstream in(CTE_SOURCE_DIR "/" + path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The sample CT-e from its "<CTe ".
inline std::string SampleCTe() {
  const std::string cte = Fixture("tests/signing/fixtures/cte.xml");
  return cte.substr(cte.find("<CTe "));
}

// The plain batch, what every open is held to.
inline std::string PlainBatch64MiB() { return PlainBatch(SampleCTe(), kLargeDocument); }

// `sample` (a whole document the open accepts) with the plain batch's CT-e
// copies added as the last children of its root, up to the size.
inline std::string CopiesInside(const std::string& sample, size_t size) {
  const size_t end = sample.rfind("</");
  const std::string tail = sample.substr(end);
  const std::string batch = PlainBatch(SampleCTe(), size - sample.size());
  const size_t from = batch.find("<lote>") + 6, to = batch.rfind("</lote>");
  return sample.substr(0, end) + batch.substr(from, to - from) + tail;
}

// `sample` with a text of `size` bytes as the element `name`'s content.
inline std::string WithLongText(std::string sample, const std::string& name, size_t size) {
  const std::string open = "<" + name + ">";
  const size_t at = sample.find(open) + open.size();
  return sample.replace(at, sample.find("</" + name + ">", at) - at, std::string(size, 'x'));
}

struct OpenRun {
  std::function<void(cte::gui::testing::FakeDialogs&)> open;  // the handler, the dialog answering
  std::function<void()> showView;                              // turns to the view's tab
  std::function<void()> forget;                                // lets the opened document go
};

// Runs the open of `data` on a fresh form for every iteration.
template <class Form>
void TimeOpen(benchmark::State& state, const std::string& data,
              const std::function<OpenRun(Form&)>& runOf) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  cte::gui::testing::MakeHostApplication();
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("bench-open-" + std::to_string(getpid()) + ".xml");
  std::ofstream(file, std::ios::binary) << data;
  long peak = 0;
  double handlerMs = 0;
  bool tree = false;
  for (auto _ : state) {
    Form form;
    form.resize(1024, 768);
    form.show();
    QApplication::processEvents();
    OpenRun run = runOf(form);
    cte::gui::testing::FakeDialogs dialogs;
    dialogs.openAnswers.push_back(QString::fromStdString(file.string()));
    peak = std::max(peak, cte::testing::PeakKiBDuring([&] {
      QElapsedTimer handler;
      handler.start();
      run.open(dialogs);
      handlerMs = static_cast<double>(handler.elapsed());
      run.showView();
      QApplication::processEvents();
      form.grab();  // drawn once, as the clerk sees it
    }));
    tree = form.WebBrowser1->ShowsTree();
    state.PauseTiming();
    run.forget();
    state.ResumeTiming();
  }
  fs::remove(file);
  state.counters["MiB"] = static_cast<double>(data.size()) / kMiB;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["handler_ms"] = handlerMs;
  state.counters["tree"] = tree;
}

// Runs the cases in turns and prints each one's ratios to the plain batch's
// open.
inline int RunOpens(int argc, char** argv) {
  return RunInTurnsBesidePlainBatch(argc, argv, kOpenTimeFactor, kOpenMemoryFactor);
}

}  // namespace bench

#define OPEN_CASE(name, form, data, run)                                              \
  void name(benchmark::State& state) { bench::TimeOpen<form>(state, data, run); } \
  BENCHMARK(name)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond)
