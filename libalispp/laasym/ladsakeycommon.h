#pragma once

#include "labasic/laexception.h"
#include "laasym/lageneraldsakeydomain.h"

// Shared pieces of the DSA-type keys.

// H in the domain's group and H != 1; with `full` also H^order = 1.
bool laDsaElementChecks(const LaGeneralDsaKeyDomain &domain, const LaGroupElem *h, bool full);

// Throws LaInvalidKeyException for an INVALID or UNCHECKED domain (the
// FUNCTION text is the caller's literal).
#define LA_CHECK_DOMAIN_STATUS(keyDomain, function)                                            \
    do {                                                                                       \
        const int la_status_ = (keyDomain)->getDomainStatus();                                 \
        if (la_status_ == INVALID) LA_THROW(LaInvalidKeyException, "Key domain is INVALID.", function);     \
        if (la_status_ == UNCHECKED) LA_THROW(LaInvalidKeyException, "Key domain is UNCHECKED.", function); \
    } while (0)

// h := `create` in the domain's group: nothing changes without a domain;
// the old element is gone before the group is needed, so a missing group or
// a rejected value leaves the key without one.
#define LA_REPLACE_H(domain, h, create, function)                                           \
    do {                                                                                    \
        if ((domain) == nullptr) LA_THROW(LaNotInitException, "Uninitialised domain.", function); \
        delete (h);                                                                         \
        (h) = nullptr;                                                                      \
        if ((domain)->getGroup() == nullptr) LA_THROW(LaNotInitException, "Uninitialised group.", function); \
        (h) = (create);                                                                     \
    } while (0)
