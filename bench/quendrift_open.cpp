// link: quendrift_form
// Quendrift's "Abrir" of an answer through the real handler and its form,
// from the button to the form drawn as the clerk then sees it: the
// "Informações" tab the handler turns to, then the answer tab with its
// editors. Cases: the plain 64 MiB batch (what every reader is held to; the
// handler refuses it after its parse), the answer of the tests, and answers
// whose xMotivo (of the batch, then of the first protocol) holds 3 MB. The
// ratios of time and peak memory to the plain batch's are printed after the
// runs. Counters split the time: "open_ms" the handler and the events it
// leaves (the load, the editors filled, the XML view made), "info_ms" the
// "Informações" tab drawn, "answer_ms" the answer tab shown and drawn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/plain_batch.h"
#include "platform/gui/value_list_editor.h"
#include "queries/quendrift/unit1.h"
#include "tests/gui/fake_dialogs.h"
#include "tests/gui/host_application.h"
#include "tests/support/peak_memory.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = 1 << 20;

std::string ReadSource(const char* path) {
  std::ifstream in(std::string(CTE_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string PlainBatch() {
  const std::string cte = ReadSource("tests/signing/fixtures/cte.xml");
  return bench::PlainBatch(cte.substr(cte.find("<CTe ")), 64 * kMiB - 4096);
}

std::string Answer() { return ReadSource("tests/queries/fixtures/retConsReciCTe_processado.xml"); }

// The answer with the nth xMotivo's text made `size` letters and blanks long.
std::string AnswerWithLongMotivo(int nth, size_t size) {
  std::string answer = Answer();
  size_t at = 0;
  for (int i = 0; i <= nth; ++i) at = answer.find("<xMotivo>", at) + 9;
  const size_t end = answer.find("</xMotivo>", at);
  std::string text;
  text.reserve(size);
  while (text.size() < size) text += "Rejeicao do lote ";
  text.resize(size);
  return answer.replace(at, end - at, text);
}

void Open(benchmark::State& state, const std::string& data) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  cte::gui::testing::MakeHostApplication();
  const fs::path file = fs::temp_directory_path() / ("bench-quendrift-open-" + std::to_string(getpid()) + ".xml");
  std::ofstream(file, std::ios::binary) << data;
  long peak = 0;
  bool loaded = false;
  double openMs = 0, infoMs = 0, answerMs = 0;
  for (auto _ : state) {
    quendrift::RetConsReciCTeDoc = {};
    cte::gui::testing::FakeDialogs dialogs;
    quendrift::TForm1 form;
    form.resize(1280, 720);
    form.show();
    QApplication::processEvents();
    peak = std::max(peak, cte::testing::PeakKiBDuring([&] {
      QElapsedTimer clock;
      clock.start();
      dialogs.openAnswers.push_back(QString::fromStdString(file.string()));
      form.Button3->click();
      QApplication::processEvents();
      openMs += clock.restart();
      form.grab();  // "Informações", as the handler leaves it
      infoMs += clock.restart();
      form.PageControl25->setCurrentIndex(2);
      QApplication::processEvents();
      form.grab();  // the answer's editors
      answerMs += clock.restart();
    }));
    loaded = form.Memo1->toPlainText().contains(QStringLiteral("carregado com sucesso"));
  }
  quendrift::RetConsReciCTeDoc = {};
  fs::remove(file);
  state.counters["MiB"] = static_cast<double>(data.size()) / kMiB;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["loaded"] = loaded;
  const double runs = static_cast<double>(state.iterations());
  state.counters["open_ms"] = openMs / runs;
  state.counters["info_ms"] = infoMs / runs;
  state.counters["answer_ms"] = answerMs / runs;
}

#define CASE(name, data) \
  void name(benchmark::State& state) { Open(state, data); } \
  BENCHMARK(name)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond)

// What the others are measured against.
CASE(BM_PlainBatch64MiB, PlainBatch());
CASE(BM_Answer, Answer());
CASE(BM_AnswerMotivo3MB, AnswerWithLongMotivo(0, 3 * 1000 * 1000));
CASE(BM_ProtocolMotivo3MB, AnswerWithLongMotivo(1, 3 * 1000 * 1000));

}  // namespace

int main(int argc, char** argv) { return bench::RunBesidePlainBatch(argc, argv); }
