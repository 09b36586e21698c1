/*
 * Refuses to decode, encode or measure the list element: each override raises an assertion failure
 * instead of returning a value.
 */
#include "src/validation/sgcrtdsc.h"

#include "libutils/src/vidid.h"

int SignedCertificateWithDesc::read_contents(GenericFile &, int) { vididAssertFailed("0", "src/src/sgcrtdsc", 26); }

int SignedCertificateWithDesc::write_contents(GenericFile &) { vididAssertFailed("0", "src/src/sgcrtdsc", 27); }

int SignedCertificateWithDesc::lenOfBody() { vididAssertFailed("0", "src/src/sgcrtdsc", 28); }
