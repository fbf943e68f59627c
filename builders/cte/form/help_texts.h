// Mirendal's fixed texts: the help memo's start lines, the help lines the
// two buttons show when the pointer moves over them, the side panel's texts
// and the issuer edits of "Funções Diversas". Trailing blanks are part of
// the texts.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/gui/form_kit.h"

namespace mirendal {

QStringList Memo3StartLines();
QStringList Button1HelpLines();
QStringList Button4HelpLines();
cte::gui::InfoPanelTexts InfoPanel();

// The seven labelled edits Edit6 to Edit12 of "Informações do Emitente".
struct IssuerEdit {
  const char* name;
  QString caption;
  QString preset;
};
QList<IssuerEdit> IssuerEditRows();

}  // namespace mirendal
