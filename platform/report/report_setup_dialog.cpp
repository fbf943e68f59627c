/*
 * Builds the modal window that asks where a report goes: three radio buttons in a titled group,
 * the report's name above them and OK and Cancel buttons below. OK and Cancel end the window
 * through accept and reject, and a caller reads the result from Choice after the window closes.
 * Preview starts checked, and SetChoice may check another button before the window is shown. The
 * buttons share the group box as their parent, so checking one unchecks the others.
 */
#include "platform/report/report_setup_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cte::report {

ReportSetupDialog::ReportSetupDialog(const QString& reportName, QWidget* parent)
    : QDialog(parent),
      printer_(new QRadioButton(QStringLiteral("Impressora"))),
      preview_(new QRadioButton(QStringLiteral("Visualizar na tela"))),
      pdf_(new QRadioButton(QStringLiteral("Arquivo PDF"))) {
  printer_->setObjectName(QStringLiteral("printer"));
  preview_->setObjectName(QStringLiteral("preview"));
  pdf_->setObjectName(QStringLiteral("pdf"));
  preview_->setChecked(true);

  auto* group = new QGroupBox(QStringLiteral("Enviar o relatório para"));
  auto* choices = new QVBoxLayout(group);
  choices->addWidget(printer_);
  choices->addWidget(preview_);
  choices->addWidget(pdf_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(reportName));
  layout->addWidget(group);
  layout->addWidget(buttons);
  setWindowTitle(QStringLiteral("Saída do relatório"));
  setModal(true);
  // The window is narrower than its title by its contents alone: leave the
  // title room beside the title bar's icon and buttons.
  QFont title = font();
  title.setBold(true);
  // Worked number: a title 140 pixels wide in the bold font gives a minimum width of 300 pixels.
  setMinimumWidth(QFontMetrics(title).horizontalAdvance(windowTitle()) + 160);
}

// Printer and PDF are tested first, so Preview is also the answer whenever neither of them is
// checked.
Destination ReportSetupDialog::Choice() const {
  if (printer_->isChecked()) return Destination::Printer;
  if (pdf_->isChecked()) return Destination::Pdf;
  return Destination::Preview;
}

// Any value other than Printer or Pdf checks the preview button.
void ReportSetupDialog::SetChoice(Destination d) {
  (d == Destination::Printer ? printer_ : d == Destination::Pdf ? pdf_ : preview_)->setChecked(true);
}

}  // namespace cte::report
