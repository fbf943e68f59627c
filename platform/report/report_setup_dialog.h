// The first window of a report run: the person chooses where the report
// goes (a printer, a preview on the screen, or a PDF file) or cancels.
#pragma once

#include <QDialog>

class QRadioButton;

namespace cte::report {

enum class Destination { Printer, Preview, Pdf };

class ReportSetupDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ReportSetupDialog(const QString& reportName, QWidget* parent = nullptr);

  Destination Choice() const;
  void SetChoice(Destination d);

 private:
  QRadioButton* printer_;
  QRadioButton* preview_;
  QRadioButton* pdf_;
};

}  // namespace cte::report
