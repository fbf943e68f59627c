// What the answer tab of Oskatel reads from a reception answer (retCTeOS),
// kept apart from the widgets: the sixteen values "Abrir" lists and the
// message "Testa Retorno" shows.
#pragma once

#include <QString>
#include <QStringList>

#include "builders/cteos/retCTeOS_v300.h"

namespace oskatel {

// Appends to lines, one by one, the sixteen values of the answer in the
// order the tab lists them: retCTeOS versao, tpAmb, cUF, verAplic, cStat,
// xMotivo; protCTe versao; infProt Id, tpAmb, verAplic, chCTe, dhRecbto,
// nProt, digVal, cStat, xMotivo. A value the answer lacks reads as empty (and
// is created in the document in memory). A failure leaves the values read
// before it in lines.
void AppendAnswerLines(const retCTeOS_v300::TXMLTRetCTeOS& answer, QStringList& lines);

// The status message of the answer's own cStat (that of retCTeOS). Throws
// when there is no answer or its cStat is not an integer text.
QString AnswerStatusMessage(const retCTeOS_v300::TXMLTRetCTeOS& answer);

}  // namespace oskatel
