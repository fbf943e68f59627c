// The DACTE parameter step of the modal groups, dangerous goods and new
// vehicles (a table run by RunStep, param_table.h).
#pragma once

#include "dacte/param_table.h"

namespace dacte {

Step ModalsStep();

}  // namespace dacte
