// Qt's own texts (the standard buttons, the file, print and password
// dialogs) in Brazilian Portuguese, from the translations Qt ships
// (Debian's qt6-translations-l10n).
#pragma once

namespace cte::gui {

// Installs Qt's "qtbase_pt_BR" from Qt's translations folder in the running
// application, once. False when there is no application or no such file:
// the standard windows then stay in English. The programs call it when they
// start; a library calls it only for a QApplication it made itself, never
// for a host's.
bool InstallQtTranslations();

}  // namespace cte::gui
