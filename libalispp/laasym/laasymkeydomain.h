#pragma once

#include "laasym/laasym.h"

enum LaDomainStatus : int {
    VALID = 0,
    INVALID = 1,
    UNCHECKED = 2,
};

// What LaAsymKeyDomain::getType() returns.
enum LaDomainType : int {
    LA_DOMAIN_ASYM_KEY = 0,
    LA_DOMAIN_GENERAL_DSA = 1,
    LA_DOMAIN_E2N_DSA = 2,
    LA_DOMAIN_EP_DSA = 3,
    LA_DOMAIN_GFP = 4,
    LA_DOMAIN_DH_GFP = 5,
    LA_DOMAIN_DSA = 6,
};

// Public parameters shared by keys, with a three-state validity: a new
// domain and every setter make it UNCHECKED; validate() settles it to VALID
// or INVALID and later calls return the settled answer without checking.
class LaAsymKeyDomain : public LaAsym {
public:
    LaAsymKeyDomain() = default;
    ~LaAsymKeyDomain() override;

    bool isApproved() const override;
    virtual int getDomainStatus() const;
    // Runs the checks unless the status settles them; updates the status.
    virtual bool validate() = 0;
    // Every parameter is present.
    virtual bool isComplete() const = 0;
    virtual int getType() const;

    void setDomainStatus(int status) { domainStatus = status; }
    void markValid() { domainStatus = VALID; }

protected:
    int domainStatus = UNCHECKED;
};
