/*
 * Builds the key request from the editors' rows and passes it, converted to Windows-1252, to
 * Polvenir's two key functions. Their answers are converted back to UTF-8. Any negative HRESULT
 * becomes an EOleSysError carrying the system's text for the code.
 */
#include "builders/cte/form/key_request.h"

#include <QString>
#include <cstdio>

#include "common/text/field_clean.h"
#include "platform/boundary.h"
#include "platform/gui/locale_dates.h"
#include "polvenir.h"

namespace mirendal {

namespace {

// When HResultText knows no text, the code is shown as eight hex digits: 0x80004005 gives "OLE
// error 80004005".
std::string OleErrorText(cte::HRESULT code) {
  std::string_view text = cte::HResultText(code);
  if (!text.empty()) return std::string(text);
  char buf[32];
  std::snprintf(buf, sizeof buf, "OLE error %08X", static_cast<unsigned>(code));
  return buf;
}

// Only negative codes fail, so S_FALSE (1) and other positive codes pass through.
void OleCheck(cte::HRESULT hr) {
  if (hr < 0) throw EOleSysError(hr);
}

}  // namespace

EOleSysError::EOleSysError(cte::HRESULT code) : std::runtime_error(OleErrorText(code)), code_(code) {}

KeyRequest ReadKeyRequest(const cte::KeyedRows& ide, const cte::KeyedRows& issuer, const QLocale& locale) {
  KeyRequest r;
  const QDateTime issued = cte::gui::ReadDateTime(QString::fromStdString(ide.Value("DhEmi")), locale);
  r.AAMM = cte::gui::FormatYYMM(issued.date()).toStdString();
  r.cCT = cte::ZeroPadLeft(ide.Value("cCT"), 8);
  r.tpEmis = cte::ZeroPadLeft(ide.Value("tpEmis"), 1);
  r.nCT = cte::ZeroPadLeft(ide.Value("nCT"), 9);
  r.serie = cte::ZeroPadLeft(ide.Value("serie"), 3);
  r.mod = ide.Value("mod");
  r.cUF = ide.Value("cUF");
  r.CNPJ = issuer.Value("CNPJ");
  return r;
}

std::string GenerateKey(const KeyRequest& q) {
  // These converted copies must live until the call returns, because only their c_str pointers are
  // handed over.
  const std::string cUF = cte::Utf8ToCp1252(q.cUF), AAMM = cte::Utf8ToCp1252(q.AAMM),
                    CNPJ = cte::Utf8ToCp1252(q.CNPJ), mod = cte::Utf8ToCp1252(q.mod),
                    serie = cte::Utf8ToCp1252(q.serie), nCT = cte::Utf8ToCp1252(q.nCT),
                    tpEmis = cte::Utf8ToCp1252(q.tpEmis), cCT = cte::Utf8ToCp1252(q.cCT);
  const char* answer = nullptr;
  OleCheck(fncGeraChave_v104(cUF.c_str(), AAMM.c_str(), CNPJ.c_str(), mod.c_str(), serie.c_str(), nCT.c_str(),
                             tpEmis.c_str(), cCT.c_str(), 1, &answer));
  return cte::Cp1252ToUtf8(answer);
}

std::string CheckDigitOf(const std::string& digits) {
  const std::string text = cte::Utf8ToCp1252(digits);
  const char* answer = nullptr;
  OleCheck(fncDVCTe(text.c_str(), &answer));
  return cte::Cp1252ToUtf8(answer);
}

}  // namespace mirendal
