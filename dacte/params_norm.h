// The DACTE parameter step of the normal CT-e: cargo, previous documents and
// insurance (a table run by RunStep, param_table.h).
#pragma once

#include "dacte/param_table.h"

namespace dacte {

Step NormStep();

}  // namespace dacte
