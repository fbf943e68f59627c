// link: oskatel_form
// Oskatel's two "Abrir": of a 64 MiB CT-e OS and of a 64 MiB reception
// answer, beside the plain batch through the same opens (which refuse it
// after its load). The ratios to the plain batch's are printed after the runs.
#include <QTabWidget>

#include "bench/program_open.h"
#include "builders/cteos/form/unit1.h"

namespace {

using oskatel::TForm1;

bench::OpenRun OpenCTeOS(TForm1& form) {
  return {[&form](auto&) { form.Button12Click(); }, [&form] { form.PageControl25->setCurrentIndex(0); },
          [] { oskatel::CurrentCTeOS = {}; }};
}

bench::OpenRun OpenAnswer(TForm1& form) {
  return {[&form](auto&) { form.Button3Click(); }, [&form] { form.PageControl25->setCurrentIndex(0); },
          [] { oskatel::CurrentRetCTeOS = {}; }};
}

std::string CTeOS() { return bench::Fixture("tests/oskatel/fixtures/opened_cteos.xml"); }
std::string Answer() { return bench::Fixture("tests/oskatel/fixtures/ret_autorizado.xml"); }

OPEN_CASE(BM_PlainBatch64MiB, TForm1, bench::PlainBatch64MiB(), OpenCTeOS);
OPEN_CASE(BM_PlainBatch64MiB_AnswerOpen, TForm1, bench::PlainBatch64MiB(), OpenAnswer);
OPEN_CASE(BM_CTeOS64MiB, TForm1, bench::CopiesInside(CTeOS(), bench::kLargeDocument), OpenCTeOS);
OPEN_CASE(BM_Answer64MiB, TForm1, bench::CopiesInside(Answer(), bench::kLargeDocument), OpenAnswer);

}  // namespace

int main(int argc, char** argv) { return bench::RunOpens(argc, argv); }
