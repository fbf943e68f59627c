// Display masks of report fields: how a raw document value (digits, ISO
// dates, amounts with a decimal point) is shown on the printed page. A value
// that does not have the shape a mask expects is shown unchanged, so nothing
// is ever lost or invented by a mask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cte::report {

enum class Mask {
  None,
  Cnpj,      // 14 digits: 99.999.999/9999-99
  Cpf,       // 11 digits: 999.999.999-99
  CnpjCpf,   // by length: 14 digits as CNPJ, 11 as CPF
  Cep,       // 8 digits: 99999-999
  Key,       // digits in groups of four, separated by one blank
  Date,      // yyyy-mm-dd[Thh:mm[:ss][zone]]: dd/mm/yyyy
  DateTime,  // the same: dd/mm/yyyy hh:mm:ss (date only when there is no time)
  Money,     // 1234.5: 1.234,50 (at least two decimals, none cut)
  Number,    // 1234.5678: 1.234,5678 (decimals as they stand)
  Fone,      // 10 or 11 digits: (99) 9999-9999, (99) 99999-9999
  Upper,     // letters in upper case, accented ones included
};

// The mask of a name as written in a project ("cnpj", "cnpjcpf", ...);
// nullopt for an unknown name.
std::optional<Mask> MaskByName(std::string_view name);

// The value as the mask shows it (UTF-8 in and out).
std::string ApplyMask(Mask mask, std::string_view value);

}  // namespace cte::report
