// The road of one access-key request from Mirendal's form: the key fields
// read from the identification and issuer editors and padded as the key
// wants them, and the two calls into Polvenir (the key with its check digit,
// then the check digit of the key without its last digit).
#pragma once

#include <QLocale>
#include <stdexcept>
#include <string>

#include "common/text/hresult.h"
#include "common/text/keyed_rows.h"

namespace mirendal {

// A Polvenir call that answered a failing HRESULT; the message is the
// system's text of the code.
class EOleSysError : public std::runtime_error {
 public:
  explicit EOleSysError(cte::HRESULT code);
  cte::HRESULT Code() const { return code_; }

 private:
  cte::HRESULT code_;
};

// The fields in the order fncGeraChave_v104 takes them (UTF-8).
struct KeyRequest {
  std::string cUF, AAMM, CNPJ, mod, serie, nCT, tpEmis, cCT;
};

// Reads the request: the year and month of "DhEmi" as YYMM (throws
// cte::gui::EConvertError when it is no date in the locale's format);
// "cCT", "tpEmis", "nCT" and "serie" padded with zeros on the left to 8, 1,
// 9 and 3 characters (a longer value stays whole); "mod" and "cUF" of ide
// and "CNPJ" of the issuer as they are. Nothing is trimmed or cleaned.
KeyRequest ReadKeyRequest(const cte::KeyedRows& ide, const cte::KeyedRows& issuer, const QLocale& locale = QLocale());

// fncGeraChave_v104 with the check digit requested: the 44-digit key or an
// error text that begins with "-". Throws EOleSysError on a failing HRESULT.
std::string GenerateKey(const KeyRequest& request);
// fncDVCTe of digits. Throws EOleSysError on a failing HRESULT.
std::string CheckDigitOf(const std::string& digits);

// Whether a key function's answer is an error text rather than a key.
inline bool IsErrorText(const std::string& answer) { return !answer.empty() && answer[0] == '-'; }

}  // namespace mirendal
