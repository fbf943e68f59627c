// link: quendrift_form
// Quendrift's two "Abrir": of a 64 MiB request and of a 64 MiB answer,
// and of answers whose xMotivo (of the batch, then of the first protocol)
// holds 3 MB, beside the plain batch through the same opens (which refuse
// it after its load). An answer's open is drawn as the clerk then sees it:
// the "Informações" tab the handler turns to, then the answer's tab with
// its grids. The ratios to the plain batch's are printed after the runs.
#include <QTabWidget>

#include "bench/program_open.h"
#include "queries/quendrift/unit1.h"

namespace {

using quendrift::TForm1;

bench::OpenRun OpenRequest(TForm1& form) {
  return {[&form](auto&) { form.Button12Click(); }, [&form] { form.PageControl25->setCurrentIndex(0); },
          [] { quendrift::ConsReciCTeDoc = {}; }};
}

bench::OpenRun OpenAnswer(TForm1& form) {
  return {[&form](auto&) { form.Button3Click(); },
          [&form] {
            form.PageControl25->setCurrentIndex(0);
            QApplication::processEvents();
            form.grab();
            form.PageControl25->setCurrentIndex(2);  // the answer's grids, drawn next
          },
          [] { quendrift::RetConsReciCTeDoc = {}; }};
}

std::string Request() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><consReciCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" "
         "versao=\"3.00\"><tpAmb>2</tpAmb><nRec>351000012345678</nRec></consReciCTe>";
}
std::string Answer() { return bench::Fixture("tests/queries/fixtures/retConsReciCTe_processado.xml"); }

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

OPEN_CASE(BM_PlainBatch64MiB, TForm1, bench::PlainBatch64MiB(), OpenRequest);
OPEN_CASE(BM_PlainBatch64MiB_AnswerOpen, TForm1, bench::PlainBatch64MiB(), OpenAnswer);
OPEN_CASE(BM_Request64MiB, TForm1, bench::CopiesInside(Request(), bench::kLargeDocument), OpenRequest);
OPEN_CASE(BM_Answer64MiB, TForm1, bench::CopiesInside(Answer(), bench::kLargeDocument), OpenAnswer);
OPEN_CASE(BM_AnswerMotivo3MB, TForm1, AnswerWithLongMotivo(0, 3 * 1000 * 1000), OpenAnswer);
OPEN_CASE(BM_ProtocolMotivo3MB, TForm1, AnswerWithLongMotivo(1, 3 * 1000 * 1000), OpenAnswer);

}  // namespace

int main(int argc, char** argv) { return bench::RunOpens(argc, argv); }
