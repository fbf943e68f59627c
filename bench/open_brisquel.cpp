// link: brisquel_form
// Brisquel's two "Abrir": of a 64 MiB request and of a 64 MiB answer,
// beside the plain batch through the same opens (which refuse it after its
// load). The ratios to the plain batch's are printed after the runs.
#include <QTabWidget>

#include "bench/program_open.h"
#include "queries/brisquel/unit1.h"

namespace {

using brisquel::TForm1;

bench::OpenRun OpenRequest(TForm1& form) {
  return {[&form](auto&) { form.Button12Click(); }, [&form] { form.PageControl25->setCurrentIndex(0); },
          [] { brisquel::ConsSitCTeDoc = {}; }};
}

bench::OpenRun OpenAnswer(TForm1& form) {
  return {[&form](auto&) { form.Button3Click(); }, [&form] { form.PageControl25->setCurrentIndex(0); },
          [] { brisquel::RetConsSitCTeDoc = {}; }};
}

std::string Request() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
         "versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
         "<chCTe>35190612345678000199570010000001231000001232</chCTe></consSitCTe>";
}
std::string Answer() { return bench::Fixture("tests/queries/fixtures/retConsSitCTe_autorizado.xml"); }

OPEN_CASE(BM_PlainBatch64MiB, TForm1, bench::PlainBatch64MiB(), OpenRequest);
OPEN_CASE(BM_PlainBatch64MiB_AnswerOpen, TForm1, bench::PlainBatch64MiB(), OpenAnswer);
OPEN_CASE(BM_Request64MiB, TForm1, bench::CopiesInside(Request(), bench::kLargeDocument), OpenRequest);
OPEN_CASE(BM_Answer64MiB, TForm1, bench::CopiesInside(Answer(), bench::kLargeDocument), OpenAnswer);

}  // namespace

int main(int argc, char** argv) { return bench::RunOpens(argc, argv); }
