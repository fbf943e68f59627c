// link: polvenir_core mirendal_form oskatel_form
// The walks of the bindings over a loaded document, beside the same reader
// given the plain batch at the size cap (copies of the sample CT-e inside a
// list, which it loads whole and then refuses for its root). The DACTE's
// parameter steps walk from the root down for each of their settings, and
// the programs' opens for each row of their forms, looking a child up by
// name at each step and reading the lists' counts and items: each case
// puts the most siblings the load lets in before what one of those steps
// looks for. Siblings of another namespace with the same local name (of a
// namespace name that differs only in its last byte) are the costliest a
// step could pass one by one; the same siblings inside one wrapper, which
// no step passes, are their twin. Each case runs once, its
// peak memory taken too; the target is that none passes the plain batch.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "bench/plain_batch.h"
#include "builders/cte/cte_v300.h"
#include "builders/cte/form/document_walk.h"
#include "builders/cte/form/field_table.h"
#include "builders/cteos/cteOS_v300.h"
#include "builders/cteos/form/document_walks.h"
#include "builders/cteos/form/field_table.h"
#include "common/load/scan_budget.h"
#include "common/text/keyed_rows.h"
#include "dacte/cte_v102.h"
#include "dacte/param_table.h"
#include "platform/report/report_component.h"
#include "tests/support/peak_memory.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = 1 << 20;
constexpr cte::load::ScanBudget kBudget = cte::load::kReadBudget;
// As many siblings as the bound on elements lets in beside a CT-e.
constexpr uint64_t kSiblings = kBudget.elementsAndAttributes - 100'000;
constexpr const char* kNear = "http://www.portalfiscal.inf.br/ctf";

std::string Read(const std::string& relative) {
  std::ifstream in(std::string(CTE_SOURCE_DIR "/") + relative, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string Repeat(const std::string& piece, uint64_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (uint64_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The sample CT-e and copies of it up to the size, inside a list.
std::string Batch(size_t size) {
  const std::string cte = Read("tests/signing/fixtures/cte.xml");
  return bench::PlainBatch(cte.substr(cte.find("<CTe ")), size);
}

// Where the first element named tag starts.
size_t StartTag(const std::string& xml, const std::string& tag) {
  for (size_t at = xml.find("<" + tag); at != std::string::npos; at = xml.find("<" + tag, at + 1))
    if (const char after = xml[at + 1 + tag.size()]; after == '>' || after == ' ' || after == '/') return at;
  throw std::logic_error("no element " + tag);
}

// The document with the siblings `<q:tag/>` (q bound on the root to a
// namespace name near the document's) before the first element named tag;
// inside one wrapper element when wrapped.
std::string Siblings(std::string xml, const std::string& tag, bool wrapped) {
  const size_t root = xml.find('>', xml.find("<CTe"));
  xml.insert(root, std::string(" xmlns:q=\"") + kNear + "\"");
  std::string run = Repeat("<q:" + tag + "/>", kSiblings);
  if (wrapped) run = "<q:w>" + run + "</q:w>";
  xml.insert(StartTag(xml, tag), run);
  return xml;
}

// The elements whose attributes the DACTE reads with as many more
// attributes as one may hold, of the longest names, each beginning with the
// name of an attribute it looks up.
std::string AttributesAtTheirBound(std::string xml) {
  std::string attrs;
  for (size_t i = 0; i + 8 < kBudget.attributesPerElement; ++i) {
    std::string name = "Id" + std::to_string(i);
    attrs += " versao" + name + std::string(kBudget.nameBytes - name.size() - 12, 'x') + "=\"\"";
  }
  for (const char* tag : {"<infCte ", "<ObsCont "}) xml.insert(xml.find(tag) + std::string(tag).size() - 1, attrs);
  return xml;
}

// A document written to a file of its own for the readers, which read files.
class File {
 public:
  explicit File(const std::string& bytes)
      : path_(fs::temp_directory_path() / ("bench-walks-" + std::to_string(getpid()) + "-" +
                                           std::to_string(counter_++) + ".xml")) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~File() { fs::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// The editors of a form, holding the rows it starts with.
class Editors {
 public:
  explicit Editors(const std::vector<cte::gui::EditorRow>& rows) {
    for (const auto& r : rows) editors_[r.editor].SetValue(r.key, r.preset);
  }
  cte::KeyedRows& operator()(std::string_view editor) { return editors_[std::string(editor)]; }

 private:
  std::map<std::string, cte::MemoryRows> editors_;
};

void DacteParameters(const std::string& path) {
  dacte::Source source(cte_v102::LoadCTe(path), {});
  cte::report::ReportComponent report;
  dacte::RunParameterSteps(source, report);
  benchmark::DoNotOptimize(report.Params().Size());
}

void MirendalOpen(const std::string& path) {
  const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
  Editors editors(mirendal::FormRows(locale));
  const auto root = cte_v300::LoadCTe(path);
  mirendal::WriteOpenedRows(root, std::ref(editors), locale);
}

void OskatelOpen(const std::string& path) {
  Editors editors(oskatel::FormRows());
  const auto root = cteOS_v300::LoadCTeOS(path);
  oskatel::WriteOverOpened(root, std::ref(editors));
}

void Run(benchmark::State& state, const std::function<void(const std::string&)>& reader, const std::string& data) {
  const File file(data);
  long peak = 0;
  bool refused = false;
  for (auto _ : state) {
    peak = std::max(peak, cte::testing::PeakKiBDuring([&] {
      try {
        reader(file.Path());
      } catch (const std::exception&) {
        refused = true;  // the batch's root is no CT-e: loaded whole all the same
      }
    }));
  }
  state.counters["MiB"] = static_cast<double>(data.size()) / kMiB;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["refused"] = refused;
}

#define CASE(name, reader, data)                                       \
  void name(benchmark::State& state) { Run(state, reader, data); }    \
  BENCHMARK(name)->Iterations(1)->Unit(benchmark::kMillisecond)

const std::string kRoad = "tests/dacte/fixtures/road.xml";
const std::string kMirendal = "tests/mirendal/fixtures/preset_cte.xml";
const std::string kOskatel = "tests/oskatel/fixtures/cteos_start_values.xml";

// What the others are measured against.
CASE(BM_DactePlainBatch64MiB, DacteParameters, Batch(64 * kMiB - 4096));
// Before infCte, which every setting passes through; before the items of a
// list the settings count and read one by one.
CASE(BM_DacteSiblingsBeforeInfCte, DacteParameters, Siblings(Read(kRoad), "infCte", false));
CASE(BM_DacteSiblingsBeforeInfCteWrapped, DacteParameters, Siblings(Read(kRoad), "infCte", true));
CASE(BM_DacteSiblingsBeforeListItems, DacteParameters, Siblings(Read(kRoad), "infNF", false));
CASE(BM_DacteSiblingsBeforeListItemsWrapped, DacteParameters, Siblings(Read(kRoad), "infNF", true));
CASE(BM_DacteAttributesAtTheirBound, DacteParameters, AttributesAtTheirBound(Read(kRoad)));

CASE(BM_MirendalOpenPlainBatch64MiB, MirendalOpen, Batch(64 * kMiB - 4096));
CASE(BM_MirendalOpenSiblingsBeforeInfCte, MirendalOpen, Siblings(Read(kMirendal), "infCte", false));
CASE(BM_MirendalOpenSiblingsBeforeInfCteWrapped, MirendalOpen, Siblings(Read(kMirendal), "infCte", true));
CASE(BM_MirendalOpenSiblingsBeforeListItems, MirendalOpen, Siblings(Read(kMirendal), "infQ", false));
CASE(BM_MirendalOpenSiblingsBeforeListItemsWrapped, MirendalOpen, Siblings(Read(kMirendal), "infQ", true));

CASE(BM_OskatelOpenPlainBatch64MiB, OskatelOpen, Batch(64 * kMiB - 4096));
CASE(BM_OskatelOpenSiblingsBeforeInfCte, OskatelOpen, Siblings(Read(kOskatel), "infCte", false));
CASE(BM_OskatelOpenSiblingsBeforeInfCteWrapped, OskatelOpen, Siblings(Read(kOskatel), "infCte", true));

}  // namespace
