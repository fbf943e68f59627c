// A host program for the export tests: it loads libpolvenir.so by path, as a
// host does, calls fncImprimeDacte and answers the report's windows as a
// person would. One line per call on standard output:
//   hr=XXXXXXXX ret=[the result text, Windows-1252] windows=N pages=P
//
// usage: dacte_host LIBRARY [--no-app] CALL...
// where each CALL is four arguments: XML PAISAGEM ACTION PDF, and ACTION is
//   none     no window is expected (one that opens is closed and counted)
//   cancel   cancel the setup window
//   preview  choose the preview, count its pages, close it
//   pdf      choose "Arquivo PDF" and save at PDF
//   offered  choose "Arquivo PDF" and save where the file window offers
//   unanswered-pdf  choose "Arquivo PDF" and leave the file window unanswered
//   thread   call from a second thread
//   nullret  call with a null Retorno
// A question a window opens while the host answers that window (the file
// window's "already exists", asked as "pdf" or "offered" accepts a file
// that is there) is one nobody answers.
// With --no-app the host makes no QApplication of its own (a host without Qt).
// The header texts passed are fixed, Windows-1252 ("S\xE3o Paulo"); the logo's
// path is DACTE_HOST_LOGO's value when that is set.
#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "polvenir.h"

namespace {

using Handler = std::function<void(QWidget*)>;

// Answers modal windows in order while a call runs; counts them.
class Answerer {
 public:
  explicit Answerer(std::vector<Handler> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  int windows = 0;

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || handled_.contains(w)) return;
    handled_.push_back(w);
    ++windows;
    if (next_ < steps_.size()) steps_[next_++](w);
    else if (auto* d = qobject_cast<QDialog*>(w)) d->reject();  // not expected: close it
  }
  std::vector<Handler> steps_;
  size_t next_ = 0;
  QList<QPointer<QWidget>> handled_;
  QTimer timer_;
};

Handler Choose(const char* destination) {
  return [destination](QWidget* w) {
    if (auto* radio = w->findChild<QRadioButton*>(destination)) radio->setChecked(true);
    if (auto* d = qobject_cast<QDialog*>(w)) d->accept();
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int first = 2;
  bool noApp = argc > 2 && std::string(argv[2]) == "--no-app";
  if (noApp) ++first;
  std::unique_ptr<QApplication> app;
  if (!noApp) app = std::make_unique<QApplication>(argc, argv);

  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto print = reinterpret_cast<decltype(&fncImprimeDacte)>(dlsym(lib, "fncImprimeDacte"));
  if (!print) return 2;

  for (int i = first; i + 3 < argc; i += 4) {
    const char* xml = argv[i];
    int32_t paisagem = std::atoi(argv[i + 1]);
    std::string action = argv[i + 2];
    QString pdf = QString::fromLocal8Bit(argv[i + 3]);
    int pages = -1;

    std::vector<Handler> steps;
    if (action == "cancel") steps = {[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }};
    if (action == "preview")
      steps = {Choose("preview"), [&pages](QWidget* w) {
                 if (auto* preview = w->findChild<QPrintPreviewWidget*>()) pages = preview->pageCount();
                 qobject_cast<QDialog*>(w)->reject();
               }};
    if (action == "pdf")
      steps = {Choose("pdf"), [pdf](QWidget* w) {
                 auto* files = qobject_cast<QFileDialog*>(w);
                 files->selectFile(pdf);
                 static_cast<QDialog*>(files)->accept();  // QFileDialog::accept, through the base
               }};
    if (action == "unanswered-pdf") steps = {Choose("pdf"), [](QWidget*) {}};
    if (action == "offered")
      steps = {Choose("pdf"), [](QWidget* w) { static_cast<QDialog*>(qobject_cast<QFileDialog*>(w))->accept(); }};
    std::unique_ptr<Answerer> answerer;
    if (app) answerer = std::make_unique<Answerer>(steps);

    const char* ret = "unset";
    std::string kept;  // a result from another thread dies with that thread's slot
    POLVENIR_HRESULT hr = 0;
    auto call = [&](const char** out) {
      const char* logo = std::getenv("DACTE_HOST_LOGO");
      return print(xml, logo ? logo : "/logos/logo.png", "Transportes Exemplo", "Rua das Flores, 10", "Centro", "S\xE3o Paulo", "SP",
                   "1133334444", "01001000", paisagem, out);
    };
    if (action == "thread") {
      std::thread worker([&] {
        hr = call(&ret);
        kept = ret;
      });
      worker.join();
      ret = kept.c_str();
    } else if (action == "nullret") {
      hr = call(nullptr);
    } else {
      hr = call(&ret);
    }
    std::printf("hr=%08x ret=[%s] windows=%d pages=%d\n", static_cast<unsigned>(hr), ret,
                answerer ? answerer->windows : 0, pages);
    std::fflush(stdout);
  }
  return 0;
}
