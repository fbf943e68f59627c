// The DACTE parameter step of the header, identification, taker and complement
// (a table run by RunStep, param_table.h).
#pragma once

#include "dacte/param_table.h"

namespace dacte {

Step HeaderStep();

}  // namespace dacte
