// The certificate picker of both libraries, driven offscreen with QTest, and
// the choice that each library makes with it and with "DefCertificado.res".
#include "platform/gui/cert_choice.h"
#include "platform/gui/cert_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/hostdir.h"
#include "platform/store/remembered.h"
#include "tests/store/test_certs.h"
#include "tests/support/brazil_zone.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

// Failures show the texts, not their code units.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace cte::gui {
namespace {

using store::CertEntry;

// Stands in for the real dialogs. It records each message's kind and text, answers every message
// with Ok, returns no file name and no passphrase, and records each URL it is asked to open while
// reporting success. The tests then compare what would have been shown instead of waiting on a
// window.
struct FakeDialogs : Dialogs {
  struct Shown {
    MsgKind kind;
    QString text;
  };
  std::vector<Shown> messages;
  std::vector<QString> urls;
  // Title and buttons are ignored: a question is answered as if confirmed, and the picker carries
  // on as it would after a click on OK.
  MsgResult Message(QWidget*, MsgKind kind, const QString&, const QString& text, MsgButtons) override {
    messages.push_back({kind, text});
    return MsgResult::Ok;
  }
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  // No passphrase is ever given, which counts as declining the file that asked for it.
  std::optional<QString> Passphrase(QWidget*, const QString&) override { return std::nullopt; }
  bool OpenUrl(const QString& url) override {
    urls.push_back(url);
    return true;
  }
};

// kExpired is the warning expected after choosing a certificate past its validity. kCannotTest is
// expected after OK with no row selected.
const char* const kExpired = "ATENÇÃO: A data de validade do certificado selecionado expirou.";
const char* const kCannotTest = "Erro ao testar data de validade do certificado selecionado.";

class PickerTest : public ::testing::Test {
 protected:
  // Installs the recording dialogs and moves the host program folder to a fresh temporary one, so
  // every test starts with no DefCertificado.res and reads back only what it wrote. The store
  // folder is closed to other users (0700) before anything is written into it; a failed chmod
  // stops the test there.
  void SetUp() override {
    SetDialogsForTesting(&dialogs);
    SetHostProgramFolderForTesting(host.path());
    ASSERT_EQ(chmod(storeDir.path().c_str(), 0700), 0);
  }
  // Undoes SetUp so later tests see neither this fixture's recorder nor its temporary folders,
  // which go away with the fixture.
  void TearDown() override {
    SetDialogsForTesting(nullptr);
    SetHostProgramFolderForTesting("");
  }
  // A store of three certificates: valid with key, expired with key, valid without.
  store::CertStore ThreeCertificates() {
    // Each certificate gets its own key number. VENCIDA's negative toSeconds gives it the expired
    // validity. SEM CHAVE is written without its key, so its row shows "Não" in the private-key
    // column.
    testing::CertFields a, b, c;
    a.cn = "PRIMEIRA";
    a.key = 1;
    b.cn = "VENCIDA";
    b.key = 2;
    b.toSeconds = -60;
    c.cn = "SEM CHAVE";
    c.key = 3;
    testing::Made ma = MakeCert(a), mb = MakeCert(b), mc = MakeCert(c);
    // The files are named 1, 2 and 3. The tests using this store expect rows 0, 1 and 2 in that
    // order: row 1 is the expired one and row 2 has no key.
    testing::WriteFile(storeDir / "1.pem", testing::PemOf({&ma}, {&ma}));
    testing::WriteFile(storeDir / "2.pem", testing::PemOf({&mb}, {&mb}));
    testing::WriteFile(storeDir / "3.pem", testing::PemOf({&mc}, {}));
    // No passphrase callback is given, since none of these PEM files asks for one.
    return store::CertStore::OpenFolder(storeDir.path(), nullptr);
  }
  // This reads as "" when the file was never written, which is what the "not written" cases below
  // compare against.
  std::string Remembered() { return testing::ReadFile(host / "DefCertificado.res"); }

  FakeDialogs dialogs;
  testing::TempDir host, storeDir;
};

// Clicks the centre of the row's rectangle, in the viewport's coordinates. The form must already
// be shown so that the rows are laid out.
void ClickRow(TfrmSelWinCert& f, int row) {
  QTreeWidgetItem* item = f.lvCerificates->topLevelItem(row);
  QTest::mouseClick(f.lvCerificates->viewport(), Qt::LeftButton, {}, f.lvCerificates->visualItemRect(item).center());
}
void DoubleClickRow(TfrmSelWinCert& f, int row) {
  QTreeWidgetItem* item = f.lvCerificates->topLevelItem(row);
  QTest::mouseDClick(f.lvCerificates->viewport(), Qt::LeftButton, {}, f.lvCerificates->visualItemRect(item).center());
}
// Clicks 6 pixels in from the left, at half the height, which lands on the check box's indicator
// rather than its text.
void Tick(TfrmSelWinCert& f) {
  QTest::mouseClick(f.CheckBox1, Qt::LeftButton, {}, QPoint(6, f.CheckBox1->height() / 2));
}

// A text area shows all its text, wrapped to its width, without scrolling.
bool ShowsWhole(const QPlainTextEdit* text) {
  // A maximum of 0 on both bars means there is nothing to scroll in either direction.
  return text->verticalScrollBar()->maximum() == 0 && text->horizontalScrollBar()->maximum() == 0;
}

// Runs `drive` on the picker once it is shown modally; records whether it was.
struct WhenShown {
  bool shown = false;
  // A zero-delay timer fires once the event loop runs next. When ChooseCertificate opens the
  // picker modally, that is inside the picker's own loop, so drive runs with the picker shown. If
  // no picker is modal by then, shown stays false and drive never runs. The lambda keeps this, so
  // tests that expect no window call processEvents while the object still lives, letting the timer
  // fire and find nothing.
  explicit WhenShown(std::function<void(TfrmSelWinCert&)> drive) {
    QTimer::singleShot(0, [this, drive] {
      if (auto* f = qobject_cast<TfrmSelWinCert*>(QApplication::activeModalWidget())) {
        shown = true;
        drive(*f);
      }
    });
  }
};

// The two variants differ only in the fourth caption, the check box's tooltip and the version on
// the "Sobre" page. The form is never shown here, so its size is the designed 700x345.
TEST_F(PickerTest, FormOfEachVariant) {
  struct Case {
    const PickerVariant& variant;
    const char *fourth, *hint, *version;
  } cases[] = {
      {SigningPicker(), "Válido De",
       "Quando marcada esta opção armazena o certificado selecionado em um arquivo chamado DefCertificado.res; "
       "Basta excluir o arquivo para que o sistema volte a solicitar a seleção do certificado.",
       "versão 1.001"},
      {TransmissionPicker(), "Válidade De", "Usar este certificado como padrão e não perguntar novamente",
       "versão 2.000"},
  };
  std::vector<CertEntry> none;
  for (const Case& c : cases) {
    TfrmSelWinCert f(c.variant, none);
    EXPECT_EQ(f.windowTitle(), "Selecione um Certificado...");
    EXPECT_EQ(f.size(), QSize(700, 345));
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.PageControl1->tabText(0), "Lista de Certificados");
    EXPECT_EQ(f.PageControl1->tabText(1), "Sobre");
    const QStringList captions = {"Certificado ID", "Empresa Certificada", "Empresa Certificadora",
                                  QString::fromUtf8(c.fourth), "Válido Até", "Chave Privada"};
    // These are designed minimums: a column may be wider when its caption needs more room, hence
    // EXPECT_GE below.
    const int widths[] = {92, 166, 162, 80, 80, 82};
    ASSERT_EQ(f.lvCerificates->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(f.lvCerificates->headerItem()->text(i), captions[i]);
      EXPECT_GE(f.lvCerificates->columnWidth(i), widths[i]) << i;  // wider when a caption needs it
    }
    EXPECT_EQ(f.lvCerificates->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(f.CheckBox1->text(), "Usar este certificado como padrão e não perguntar novamente");
    EXPECT_EQ(f.CheckBox1->toolTip(), QString::fromUtf8(c.hint));
    EXPECT_FALSE(f.CheckBox1->isChecked());
    EXPECT_EQ(f.btnOK->text(), "&OK");
    EXPECT_EQ(f.btnCancel->text(), "&Cancelar");
    for (QPushButton* b : {f.btnOK, f.btnCancel}) {
      EXPECT_EQ(b->size(), QSize(114, 26));
      EXPECT_TRUE(b->font().bold());
    }
    EXPECT_EQ(f.Label3->text(), QString::fromUtf8(c.version));
    // A picker with no rows has no selected position.
    EXPECT_FALSE(f.SelectedPosition());
  }
}

// Serials print as spaced hex bytes. The common name wins over the organisation, as full's ignored
// subjectO shows. A date at exactly midnight drops its time. The key column reads "Sim"/"Não" for
// signing and "Yes"/"No" for transmission.
TEST_F(PickerTest, RowTexts) {
  using namespace std::chrono;
  CertEntry full;
  full.serial = {0x01, 0xA3, 0xFF};
  full.subjectCN = "EMPRESA LTDA";
  full.subjectO = "Ignorada";
  full.issuerCN = "AC Teste";
  full.notBefore = sys_days{2024y / 2 / 1} + 13h + 45min + 10s;
  full.notAfter = sys_days{2025y / 12 / 31};  // midnight: no time shown
  full.hasPrivateKey = true;
  CertEntry bare;  // no common names: the organisations stand in
  bare.serial = {0x00, 0x80};
  bare.subjectO = "Organização";
  bare.issuerO = "Emissora";
  // One second past midnight keeps the time, so only an exact midnight is shortened: "09/01/2030
  // 00:00:01".
  bare.notBefore = sys_days{2030y / 1 / 9} + 1s;
  bare.notAfter = sys_days{2030y / 1 / 9} + 23h + 59min + 59s;

  EXPECT_EQ(TfrmSelWinCert::RowTexts(SigningPicker(), full),
            QStringList({"01 A3 FF", "EMPRESA LTDA", "AC Teste", "01/02/2024 13:45:10", "31/12/2025", "Sim"}));
  EXPECT_EQ(TfrmSelWinCert::RowTexts(SigningPicker(), bare),
            QStringList({"00 80", "Organização", "Emissora", "09/01/2030 00:00:01", "09/01/2030 23:59:59", "Não"}));
  EXPECT_EQ(TfrmSelWinCert::RowTexts(TransmissionPicker(), full).last(), "Yes");
  EXPECT_EQ(TfrmSelWinCert::RowTexts(TransmissionPicker(), bare).last(), "No");
}

// Whatever the default locale (C, US English or Japanese), the dates keep the dd/MM/yyyy HH:mm:ss
// form. Once the form is shown, the columns still fit the offscreen screen without scrolling
// sideways.
TEST_F(PickerTest, WholeDatesInBrazilianFormsWhateverTheLocaleAndNamesInTooltips) {
  using namespace std::chrono;
  CertEntry e;
  e.serial = {0x5A, 0x1B, 0x33, 0x0C, 0x9F, 0x8E, 0x11, 0x02};
  e.subjectCN = "TRANSPORTES ÁGUIA LTDA:12345678000195";
  e.issuerCN = "AC SOLUTI Multipla v5";
  e.notBefore = sys_days{2024y / 2 / 1} + 13h + 45min + 10s;
  e.notAfter = sys_days{2026y / 12 / 13} + 23h + 59min + 59s;
  e.hasPrivateKey = true;
  const std::vector<CertEntry> entries{e};
  const int designed[] = {92, 166, 162, 80, 80, 82};
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::Japanese, QLocale::Japan)}) {
    QLocale::setDefault(locale);
    for (const PickerVariant* variant : {&SigningPicker(), &TransmissionPicker()}) {
      TfrmSelWinCert f(*variant, entries);
      QTreeWidget* list = f.lvCerificates;
      QTreeWidgetItem* row = list->topLevelItem(0);
      EXPECT_EQ(row->text(3), "01/02/2024 13:45:10") << locale.name().toStdString();
      EXPECT_EQ(row->text(4), "13/12/2026 23:59:59") << locale.name().toStdString();
      f.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
      // The offscreen screen is narrow (800 pixels): serial number and names
      // give way there, whole in their tooltips; dates and key never do.
      EXPECT_TRUE(f.screen()->availableGeometry().contains(f.frameGeometry()));
      // The widths are summed to check below that all six columns fit the viewport, so no
      // horizontal scroll bar is needed.
      int total = 0;
      for (int col = 0; col < 6; ++col) {
        total += list->columnWidth(col);
        EXPECT_GE(list->columnWidth(col), designed[col]) << col;
        // Columns 0 to 2 may be cut, so their tooltips must carry the whole text.
        if (col < 3) {
          EXPECT_EQ(row->toolTip(col).toStdString(), row->text(col).toStdString()) << col;
          continue;
        }
        // Dates and key must fit both their cell text and their header caption, in the header's
        // font and in the list's font alike.
        for (const QString& text : {row->text(col), list->headerItem()->text(col)})
          for (const QFont& font : {list->header()->font(), list->font()})
            EXPECT_GE(list->columnWidth(col), QFontMetrics(font).horizontalAdvance(text))
                << col << " " << text.toStdString();
      }
      EXPECT_LE(total, list->viewport()->width());
    }
  }
  // Puts back the Brazilian default that main sets, which the later tests' texts assume.
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// Double-clicking a row accepts it. Only the expired row 1 adds the expiry warning, and it is
// chosen all the same. Row 2, which has no key, passes without a message.
TEST_F(PickerTest, ListsTheStoreAndDoubleClickChoosesWithExpiryCheck) {
  store::CertStore s = ThreeCertificates();
  struct Case {
    int row;
    std::vector<QString> messages;
  } cases[] = {{0, {}}, {1, {QString::fromUtf8(kExpired)}}, {2, {}}};
  for (const Case& c : cases) {
    dialogs.messages.clear();
    TfrmSelWinCert f(SigningPicker(), s.Entries());
    ASSERT_EQ(f.lvCerificates->topLevelItemCount(), 3);
    EXPECT_EQ(f.lvCerificates->topLevelItem(2)->text(5), "Não");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    DoubleClickRow(f, c.row);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedPosition(), static_cast<size_t>(c.row));  // an expired one is still chosen
    std::vector<QString> texts;
    for (auto& m : dialogs.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages) << c.row;
  }
}

// The point is 5 pixels above the viewport's bottom, below the three rows, so no item is hit and
// nothing is selected. The form stays open with no message.
TEST_F(PickerTest, DoubleClickBesideTheRowsWithNothingSelectedDoesNothing) {
  store::CertStore s = ThreeCertificates();
  TfrmSelWinCert f(SigningPicker(), s.Entries());
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QTest::mouseDClick(f.lvCerificates->viewport(), Qt::LeftButton, {},
                     QPoint(10, f.lvCerificates->viewport()->height() - 5));
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
}

// Enter on the list chooses the selected row as a double click does, the
// expiry check included, whether the row was clicked or reached with the
// arrow keys; with no row selected it does nothing.
TEST_F(PickerTest, EnterChoosesTheSelectedRow) {
  // Each case selects a row in its own way, checks that the selection took, then sends the key
  // straight to the list.
  store::CertStore s = ThreeCertificates();
  struct Case {
    const char* how;
    std::function<void(TfrmSelWinCert&)> select;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row;
    std::vector<QString> messages;
  } cases[] = {
      {"click, Return", [](TfrmSelWinCert& f) { ClickRow(f, 2); }, Qt::Key_Return, Qt::NoModifier, 2, {}},
      {"click, keypad Enter", [](TfrmSelWinCert& f) { ClickRow(f, 0); }, Qt::Key_Enter, Qt::KeypadModifier, 0, {}},
      // Focus puts the current row on the first without selecting it; the
      // first Down selects it, the second moves to the expired one.
      {"arrows, Return",
       [](TfrmSelWinCert& f) {
         f.lvCerificates->setFocus();
         QTest::keyClick(f.lvCerificates, Qt::Key_Down);
         QTest::keyClick(f.lvCerificates, Qt::Key_Down);
       },
       Qt::Key_Return, Qt::NoModifier, 1, {QString::fromUtf8(kExpired)}},
      {"Home, Return",
       [](TfrmSelWinCert& f) {
         f.lvCerificates->setFocus();
         QTest::keyClick(f.lvCerificates, Qt::Key_Home);
       },
       Qt::Key_Return, Qt::NoModifier, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    dialogs.messages.clear();
    TfrmSelWinCert f(SigningPicker(), s.Entries());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    c.select(f);
    ASSERT_EQ(f.SelectedPosition(), static_cast<size_t>(c.row));
    QTest::keyClick(f.lvCerificates, c.key, c.modifiers);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedPosition(), static_cast<size_t>(c.row));
    std::vector<QString> texts;
    for (auto& m : dialogs.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
  }

  // With the focus on the list and no row selected, neither Return nor Enter closes the form or
  // warns.
  dialogs.messages.clear();
  TfrmSelWinCert f(SigningPicker(), s.Entries());
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.lvCerificates->setFocus();
  ASSERT_FALSE(f.SelectedPosition());
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(f.lvCerificates, key);
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
}

// The list has the focus when the picker opens, not the tab bar, and no row
// is selected: Down, or Home, selects the first row and Enter chooses it,
// with no Tab first; with one certificate, the usual case, too. Up and End
// with nothing selected are Qt's own.
TEST_F(PickerTest, OpensWithTheFocusOnTheListAndDownSelectsTheFirstRow) {
  // `one` copies the first entry, PRIMEIRA, to stand for a store holding a single certificate.
  store::CertStore three = ThreeCertificates();
  std::vector<CertEntry> one = {three.Entries()[0]};
  struct Case {
    const char* how;
    const std::vector<CertEntry>& entries;
    std::vector<Qt::Key> keys;
    size_t row;
  } cases[] = {
      {"one certificate, Down", one, {Qt::Key_Down}, 0},
      {"one certificate, Home", one, {Qt::Key_Home}, 0},
      {"one certificate, Down twice", one, {Qt::Key_Down, Qt::Key_Down}, 0},
      {"three, Down", three.Entries(), {Qt::Key_Down}, 0},
      {"three, Down twice", three.Entries(), {Qt::Key_Down, Qt::Key_Down}, 1},
      {"three, End", three.Entries(), {Qt::Key_End}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    dialogs.messages.clear();
    TfrmSelWinCert f(SigningPicker(), c.entries);
    f.show();
    // The window is waited on until active, not just exposed, since the focus widget is only known
    // for the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_EQ(QApplication::focusWidget(), f.lvCerificates);
    ASSERT_FALSE(f.SelectedPosition());
    // The keys go to whichever widget holds the focus, as the keyboard would send them, not to the
    // list by name.
    for (Qt::Key key : c.keys) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(f.SelectedPosition(), c.row);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.SelectedPosition(), c.row);
    // Only row 1, VENCIDA, raises the expiry warning.
    EXPECT_EQ(dialogs.messages.size(), c.row == 1 ? 1u : 0u);  // the second is the expired one
  }
}

// With an empty list, OK still accepts, with no position. Instead of the expiry warning, the
// message says the date cannot be tested.
TEST_F(PickerTest, OkWithNoRowSaysTheDateCannotBeTested) {
  std::vector<CertEntry> empty;
  TfrmSelWinCert f(SigningPicker(), empty);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QTest::mouseClick(f.btnOK, Qt::LeftButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_FALSE(f.SelectedPosition());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8(kCannotTest));
}

// Row 1 is the expired one, yet Cancel rejects with no expiry warning. The selection stays on
// record in the form.
TEST_F(PickerTest, CancelRunsNoCheck) {
  store::CertStore s = ThreeCertificates();
  TfrmSelWinCert f(SigningPicker(), s.Entries());
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  ClickRow(f, 1);
  QTest::mouseClick(f.btnCancel, Qt::LeftButton);
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_EQ(f.SelectedPosition(), 1u);
  EXPECT_TRUE(dialogs.messages.empty());
}

// Each case first deletes the file so the writer's call opens the picker. The writer's choice is
// ticked but not yet remembered. RememberChoice then writes the row and CRLF. The reader's call
// finds the file, opens no picker and reports the position as remembered, not ticked.
TEST_F(PickerTest, RememberedBySigningIsUsedByTransmissionAndTheReverse) {
  store::CertStore s = ThreeCertificates();
  struct Case {
    const PickerVariant &writer, &reader;
    int row;
  } cases[] = {{SigningPicker(), TransmissionPicker(), 2}, {TransmissionPicker(), SigningPicker(), 0}};
  for (const Case& c : cases) {
    unlink((host / "DefCertificado.res").c_str());
    WhenShown picker([&](TfrmSelWinCert& f) {
      ClickRow(f, c.row);
      Tick(f);
      QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    CertificateChoice first = ChooseCertificate(c.writer, s);
    EXPECT_TRUE(picker.shown);
    EXPECT_TRUE(first.accepted && first.rememberTicked && !first.remembered);
    EXPECT_EQ(first.position, static_cast<size_t>(c.row));
    RememberChoice(first);
    EXPECT_EQ(Remembered(), std::to_string(c.row) + "\r\n");

    WhenShown none([](TfrmSelWinCert& f) { f.reject(); });
    CertificateChoice second = ChooseCertificate(c.reader, s);
    QApplication::processEvents();
    EXPECT_FALSE(none.shown);
    EXPECT_TRUE(second.accepted && second.remembered && !second.rememberTicked);
    EXPECT_EQ(second.position, static_cast<size_t>(c.row));
  }
}

// Cancelled, but ticked with row 1 selected: RememberChoice still writes "1\r\n".
TEST_F(PickerTest, TickedCancelStillRemembersTheSelectedRow) {
  store::CertStore s = ThreeCertificates();
  WhenShown picker([](TfrmSelWinCert& f) {
    ClickRow(f, 1);
    Tick(f);
    QTest::mouseClick(f.btnCancel, Qt::LeftButton);
  });
  CertificateChoice choice = ChooseCertificate(SigningPicker(), s);
  EXPECT_FALSE(choice.accepted);
  RememberChoice(choice);
  EXPECT_EQ(Remembered(), "1\r\n");
}

// Ticked with no row: the choice is accepted without a position, and RememberChoice writes no file
// at all, so stat fails.
TEST_F(PickerTest, TickedWithNoRowWritesNothing) {
  store::CertStore s = ThreeCertificates();
  WhenShown picker([](TfrmSelWinCert& f) {
    Tick(f);
    QTest::mouseClick(f.btnOK, Qt::LeftButton);
  });
  CertificateChoice choice = ChooseCertificate(TransmissionPicker(), s);
  EXPECT_TRUE(choice.accepted);
  EXPECT_TRUE(choice.rememberTicked);
  EXPECT_FALSE(choice.position);
  RememberChoice(choice);
  struct stat st {};
  EXPECT_NE(stat((host / "DefCertificado.res").c_str(), &st), 0);
}

// Each content names no usable row. "3" is one past the three entries, "-1" is negative, "um" is
// not a number, and the last is empty. Each throws a ChoiceError whose text names
// DefCertificado.res, without opening the picker.
TEST_F(PickerTest, RememberedFileThatNamesNoRowFailsWithoutAWindow) {
  store::CertStore s = ThreeCertificates();
  for (const char* content : {"3\r\n", "-1\r\n", "um\r\n", ""}) {
    testing::WriteFile(host / "DefCertificado.res", content, 0644);
    WhenShown none([](TfrmSelWinCert& f) { f.reject(); });
    try {
      ChooseCertificate(TransmissionPicker(), s);
      ADD_FAILURE() << "no error for '" << content << "'";
    } catch (const ChoiceError& e) {
      EXPECT_NE(std::string(e.what()).find("DefCertificado.res"), std::string::npos) << e.what();
    }
    QApplication::processEvents();
    EXPECT_FALSE(none.shown);
  }
}

// "2.pfx" declined: its certificate would stand between the two listed, so a
// position from 1 on may name another certificate once it is read again.
TEST_F(PickerTest, PositionsADeclinedFileMayShiftAreNeitherUsedNorRemembered) {
  // 2.pfx needs the password "senha" and the callback refuses every request, so the store lists
  // two certificates. Only position 0 comes before the declined file and is stable.
  testing::CertFields a, b, c;
  a.cn = "PRIMEIRA";
  a.key = 1;
  b.cn = "PROTEGIDA";
  b.key = 2;
  c.cn = "TERCEIRA";
  c.key = 3;
  testing::Made ma = MakeCert(a), mb = MakeCert(b), mc = MakeCert(c);
  testing::WriteFile(storeDir / "1.pem", testing::PemOf({&ma}, {&ma}));
  testing::WriteFile(storeDir / "2.pfx", testing::PfxOf(mb, {}, "senha"));
  testing::WriteFile(storeDir / "3.pem", testing::PemOf({&mc}, {&mc}));
  store::CertStore s = store::CertStore::OpenFolder(storeDir.path(), [](const std::string&) { return std::nullopt; });
  ASSERT_EQ(s.Count(), 2u);
  ASSERT_EQ(s.StablePositions(), 1u);

  // A remembered 0 lies before the declined file and is used as is.
  testing::WriteFile(host / "DefCertificado.res", "0\r\n", 0644);
  CertificateChoice first = ChooseCertificate(SigningPicker(), s);
  EXPECT_TRUE(first.remembered);
  EXPECT_EQ(first.position, 0u);

  // A remembered 1 might have meant PROTEGIDA, so it is refused, with an error naming the declined
  // file.
  testing::WriteFile(host / "DefCertificado.res", "1\r\n", 0644);
  try {
    ChooseCertificate(TransmissionPicker(), s);
    ADD_FAILURE() << "position 1 was used";
  } catch (const ChoiceError& e) {
    EXPECT_NE(std::string(e.what()).find("sem a senha de \"2.pfx\""), std::string::npos) << e.what();
  }

  struct Case {
    int row;
    std::string written;   // "" when the file is not written
    size_t warnings;
  } cases[] = {{0, "0\r\n", 0}, {1, "", 1}};
  // Choosing row 0 with the tick writes "0\r\n". Choosing row 1 is still used for this run, but
  // RememberChoice writes nothing and shows one warning saying why.
  for (const Case& c : cases) {
    unlink((host / "DefCertificado.res").c_str());
    dialogs.messages.clear();
    WhenShown picker([&](TfrmSelWinCert& f) {
      ClickRow(f, c.row);
      Tick(f);
      QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    CertificateChoice choice = ChooseCertificate(SigningPicker(), s);
    EXPECT_TRUE(picker.shown);
    EXPECT_EQ(choice.position, static_cast<size_t>(c.row));
    RememberChoice(choice);
    EXPECT_EQ(Remembered(), c.written) << c.row;
    ASSERT_EQ(dialogs.messages.size(), c.warnings) << c.row;
    if (c.warnings) {
      EXPECT_EQ(dialogs.messages[0].text.toStdString(),
                "O certificado escolhido não foi guardado como padrão: sem a senha de \"2.pfx\", a posição dele "
                "na lista pode mudar.");
    }
  }
}

// Two declined files between PEM files: only the positions before the
// first of them are sure. A remembered 1, written when "b.pfx" was listed,
// named its certificate; "c.pem" stands there now.
TEST_F(PickerTest, TwoDeclinedFilesRefuseEveryPositionFromTheFirstOn) {
  // Five certificates, two of them in PFX files whose passwords are never given.
  std::vector<testing::Made> made;
  for (int i = 0; i < 5; ++i) {
    testing::CertFields f;
    f.cn = std::string("EMPRESA ") + static_cast<char>('A' + i);
    f.key = i + 1;
    made.push_back(MakeCert(f));
  }
  testing::WriteFile(storeDir / "a.pem", testing::PemOf({&made[0]}, {&made[0]}));
  testing::WriteFile(storeDir / "b.pfx", testing::PfxOf(made[1], {}, "senha-b"));
  testing::WriteFile(storeDir / "c.pem", testing::PemOf({&made[2]}, {&made[2]}));
  testing::WriteFile(storeDir / "d.pfx", testing::PfxOf(made[3], {}, "senha-d"));
  testing::WriteFile(storeDir / "e.pem", testing::PemOf({&made[4]}, {&made[4]}));
  // The callback is counted to show that each PFX file is asked about once: two requests in all.
  int asked = 0;
  store::CertStore s = store::CertStore::OpenFolder(storeDir.path(), [&](const std::string&) {
    ++asked;
    return std::nullopt;
  });
  EXPECT_EQ(asked, 2);
  std::vector<std::string> listed;
  for (const CertEntry& e : s.Entries()) listed.push_back(e.subjectCN);
  EXPECT_EQ(listed, (std::vector<std::string>{"EMPRESA A", "EMPRESA C", "EMPRESA E"}));
  // Declined keeps the full paths, in the order the files were read.
  EXPECT_EQ(s.Declined(), (std::vector<std::string>{storeDir / "b.pfx", storeDir / "d.pfx"}));

  // Position 0 lies before b.pfx and is still used.
  testing::WriteFile(host / "DefCertificado.res", "0\r\n", 0644);
  EXPECT_EQ(ChooseCertificate(SigningPicker(), s).position, 0u);
  testing::WriteFile(host / "DefCertificado.res", "1\r\n", 0644);
  // Position 1 lies after b.pfx, so it is refused, and the error names b.pfx, the first declined
  // file.
  try {
    CertificateChoice c = ChooseCertificate(SigningPicker(), s);
    // Should no error come, the message names the certificate that position 1 picked instead.
    ADD_FAILURE() << "position 1 was used: " << s.Entries()[*c.position].subjectCN;
  } catch (const ShiftedPositionRefused& e) {
    EXPECT_NE(std::string(e.what()).find("sem a senha de \"b.pfx\""), std::string::npos) << e.what();
  }
}

// A newcomer's first run: the store's folder not made yet, or made and
// holding nothing usable. The empty list names the folder read and what to
// do, with the commands as one would type them; Cancel still cancels. With
// certificates listed, nothing is laid over the list.
TEST_F(PickerTest, EmptyStoreSaysWhichFolderItReadAndWhatToDo) {
  // The quote and the accent show how the folder is quoted in the commands. Each single quote
  // becomes '\'' inside a single-quoted path, and the accent stays as it is.
  const std::string missing = storeDir / "d'Ávila/MY";  // a quote and an accent in the commands
  const std::string there = storeDir.path();
  // With only this text file in it, the folder exists and holds no usable certificate. That is the
  // "there" case.
  testing::WriteFile(storeDir / "leia-me.txt", "nenhum certificado aqui");
  const std::string putThere =
      "Copie para ela o arquivo .pfx do certificado A1 da empresa, fechado a outros usuários. "
      "Por exemplo, para o arquivo empresa.pfx:\n";
  const std::string then = "Depois clique em Cancelar e repita a operação.";
  // The whole missing path is quoted at once, for example 'd'\''Ávila/MY' at its end.
  const std::string quotedMissing = "'" + storeDir.path() + "/d'\\''Ávila/MY'";
  struct Case {
    std::string folder;
    std::string text;
  } cases[] = {
      {missing, "Nenhum certificado foi encontrado: a pasta de certificados \"" + missing + "\" não existe.\n\n"
                "Crie-a, fechada a outros usuários, com:\n"
                "mkdir -p " + quotedMissing + " && chmod 700 " + quotedMissing + "\n\n" + putThere +
                "cp empresa.pfx " + quotedMissing + "/ && chmod 600 " + quotedMissing + "/empresa.pfx\n\n" + then},
      {there, "Nenhum certificado foi encontrado na pasta \"" + there + "\".\n\n" + putThere +
              "cp empresa.pfx '" + there + "'/ && chmod 600 '" + there + "'/empresa.pfx\n\n" + then},
  };
  // What the picker of that folder's store laid over its list.
  struct Seen {
    bool shown = false, visible = false, whole = false;
    QString text;
  };
  // Opens the store of a folder, then inside the picker records whether the empty-store text lies
  // within the list's viewport, shows whole, and what it says, and finally clicks Cancel. A
  // cancelled choice is not accepted and adds no message.
  auto overTheList = [&](const std::string& folder) {
    store::CertStore s = store::CertStore::OpenFolder(folder, nullptr);
    Seen seen;
    WhenShown picker([&](TfrmSelWinCert& f) {
      if (!QTest::qWaitForWindowExposed(&f)) return;
      const QPlainTextEdit* text = f.memoEmptyStore;
      seen.visible = text->isVisible() && f.lvCerificates->viewport()->rect().contains(text->geometry());
      seen.whole = ShowsWhole(text);
      seen.text = text->toPlainText();
      QTest::mouseClick(f.btnCancel, Qt::LeftButton);
    });
    CertificateChoice choice = ChooseCertificate(SigningPicker(), s);
    seen.shown = picker.shown;
    EXPECT_FALSE(choice.accepted);
    EXPECT_TRUE(dialogs.messages.empty());
    return seen;
  };
  for (const Case& c : cases) {
    const Seen seen = overTheList(c.folder);
    EXPECT_TRUE(seen.shown) << c.folder;
    EXPECT_TRUE(seen.visible) << c.folder;
    EXPECT_TRUE(seen.whole) << c.folder;
    EXPECT_EQ(seen.text.toStdString(), c.text);
  }
  // Writes the three certificates into the same folder as "there". The store reopened on it lists
  // them, and the text stays hidden.
  ThreeCertificates();
  const Seen listed = overTheList(there);
  EXPECT_TRUE(listed.shown);
  EXPECT_FALSE(listed.visible);
}

// The link's signal is emitted directly, with no form shown. It must reach Dialogs::OpenUrl
// exactly once, with the portal's address.
TEST_F(PickerTest, AboutPageLinkOpensThePortal) {
  std::vector<CertEntry> none;
  TfrmSelWinCert f(TransmissionPicker(), none);
  emit f.Label4->linkActivated(QString::fromUtf8(kPortalUrl));
  ASSERT_EQ(dialogs.urls.size(), 1u);
  EXPECT_EQ(dialogs.urls[0], QString::fromUtf8(kPortalUrl));
}

}  // namespace
}  // namespace cte::gui

// The time zone is fixed and the QApplication made before Google Test reads its flags. The
// Brazilian default locale matches the texts the tests compare.
int main(int argc, char** argv) {
  cte::testing::UseBrazilTimeZone();  // validity is shown as the certificate states it, not in local time
  // Overwrite 0 keeps a platform the environment already names. Offscreen is used only when none
  // is set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // also when only listing the tests
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
