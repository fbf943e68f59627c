// link: mirendal_form
// Mirendal's "Abrir CT-e" of a 64 MiB CT-e and of a CT-e whose xObs holds
// 10 MB, beside the plain batch through the same open (which refuses it
// after its load). The ratios to the plain batch's are printed after the runs.
#include <QTabWidget>

#include "bench/program_open.h"
#include "builders/cte/form/unit1.h"

namespace {

using mirendal::TForm1;

bench::OpenRun Run(TForm1& form) {
  return {[&form](auto&) { form.Button3Click(); }, [&form] { form.PageControl25->setCurrentIndex(0); },
          [] { mirendal::CurrentCTe = {}; }};
}

std::string Sample() { return bench::Fixture("tests/mirendal/fixtures/preset_cte.xml"); }

OPEN_CASE(BM_PlainBatch64MiB, TForm1, bench::PlainBatch64MiB(), Run);
OPEN_CASE(BM_CTe64MiB, TForm1, bench::CopiesInside(Sample(), bench::kLargeDocument), Run);
OPEN_CASE(BM_XObs10MB, TForm1, bench::WithLongText(Sample(), "xObs", 10 * 1000 * 1000), Run);
OPEN_CASE(BM_Sample, TForm1, Sample(), Run);

}  // namespace

int main(int argc, char** argv) { return bench::RunOpens(argc, argv); }
