/*
 * Holds the base answers of a key domain; the status is returned as stored, without running
 * validate().
 */
#include "laasym/laasymkeydomain.h"

LaAsymKeyDomain::~LaAsymKeyDomain() = default;

bool LaAsymKeyDomain::isApproved() const { return true; }

int LaAsymKeyDomain::getDomainStatus() const { return domainStatus; }

int LaAsymKeyDomain::getType() const { return LA_DOMAIN_ASYM_KEY; }
