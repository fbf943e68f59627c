/*
 * Reads a parsed reception answer for the answer tab. AppendAnswerLines copies sixteen getter
 * results into a QStringList in a fixed order. AnswerStatusMessage turns the root cStat into a
 * status message through Validacao_CTe.
 */
#include "builders/cteos/form/answer_tab.h"

#include <stdexcept>
#include <string>

#include "common/text/Validacao_CTe.h"
#include "common/text/integer_text.h"

namespace oskatel {

void AppendAnswerLines(const retCTeOS_v300::TXMLTRetCTeOS& answer, QStringList& lines) {
  auto add = [&lines](const std::string& value) { lines << QString::fromStdString(value); };
  add(answer.Get_Versao());
  add(answer.Get_TpAmb());
  add(answer.Get_CUF());
  add(answer.Get_VerAplic());
  add(answer.Get_CStat());
  add(answer.Get_XMotivo());
  const auto prot = answer.Get_ProtCTe();
  add(prot.Get_Versao());
  const auto info = prot.Get_InfProt();
  add(info.Get_Id());
  add(info.Get_TpAmb());
  add(info.Get_VerAplic());
  add(info.Get_ChCTe());
  add(info.Get_DhRecbto());
  add(info.Get_NProt());
  add(info.Get_DigVal());
  add(info.Get_CStat());
  add(info.Get_XMotivo());
}

QString AnswerStatusMessage(const retCTeOS_v300::TXMLTRetCTeOS& answer) {
  if (answer.IsNull()) throw std::runtime_error("no answer has been opened");
  // An empty optional means the text is not an integer; that case throws rather than falling back
  // to a default code.
  const std::optional<int32_t> code = cte::ParseIntegerText(answer.Get_CStat());
  if (!code) throw std::runtime_error("cStat is not an integer");
  return QString::fromStdString(Validacao_CTe::StatusMessage(*code));
}

}  // namespace oskatel
