// The certificate source of a real request: the current user's personal
// store, the position remembered in "DefCertificado.res" or, without it,
// this library's variant of the certificate picker; the choice is
// remembered where the picker would be let go, when the person asked.
#pragma once

#include "transmission/client_certificate.h"

namespace gundabel {

CertificateSource& PersonalStoreSource();

}  // namespace gundabel
