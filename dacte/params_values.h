// The DACTE parameter step of the service values and taxes (a table run by
// RunStep, param_table.h).
#pragma once

#include "dacte/param_table.h"

namespace dacte {

Step ValuesStep();

}  // namespace dacte
