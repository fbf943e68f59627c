// The DACTE parameter step of the complement, annulment and substitution CT-e
// (a table run by RunStep, param_table.h).
#pragma once

#include "dacte/param_table.h"

namespace dacte {

Step ComplementStep();

}  // namespace dacte
