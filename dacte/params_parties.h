// The DACTE parameter step of the issuer and parties (a table run by RunStep,
// param_table.h).
#pragma once

#include "dacte/param_table.h"

namespace dacte {

Step PartiesStep();

}  // namespace dacte
