// What the picker shows of one X.509 certificate: serial-number bytes, common
// name and organisation of subject and issuer, validity as stated (UTC).
#pragma once

#include "platform/store/cert_store.h"

namespace cte::store {

// Fills serial, names and validity; leaves key, file and position alone.
CertEntry DescribeCertificate(X509* cert);

}  // namespace cte::store
