#pragma once

#include "laalgebra/laabstractalgebra/lagroup.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laasym/laasymkeydomain.h"

// Parameters of DSA-type keys in any group: the group (not owned), a
// generator G of a subgroup (owned), the order of G, the order of the whole
// group and the cofactor.
class LaGeneralDsaKeyDomain : public LaAsymKeyDomain {
public:
    LaGeneralDsaKeyDomain() = default;
    LaGeneralDsaKeyDomain(const LaGeneralDsaKeyDomain &) = delete;
    LaGeneralDsaKeyDomain &operator=(const LaGeneralDsaKeyDomain &) = delete;
    ~LaGeneralDsaKeyDomain() override;

    // G complete and of the order: G in the group, G != 1, G^order = 1, and
    // the order divides the group order.
    bool validate() override;
    bool isComplete() const override;
    int getType() const override;

    virtual void setGroup(LaGroup *g);
    virtual void setGen(const LaOctet *oct, unsigned int len);
    virtual void setGen(const LaGroupElem *g);
    virtual void setGroupOrder(const LaOctet *oct, unsigned int len);
    virtual void setGroupOrder(const LaModulus &n);
    virtual void setOrder(const LaOctet *oct, unsigned int len);
    virtual void setOrder(const LaModulus &n);
    virtual void setCofactor(const LaOctet *oct, unsigned int len);
    virtual void setCofactor(const LaN &h);
    virtual const LaGroup *getGroup() const;
    virtual unsigned int getGen(LaOctet *oct, unsigned int len) const;
    virtual const LaGroupElem *getGen() const;
    virtual unsigned int getGroupOrder(LaOctet *oct, unsigned int len) const;
    virtual const LaModulus &getGroupOrder() const;
    virtual unsigned int getOrder(LaOctet *oct, unsigned int len) const;
    virtual const LaModulus &getOrder() const;
    virtual unsigned int getCofactor(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getCofactor() const;

protected:
    // Replaces the generator by `make()` (a new element of the group).
    template <class Make>
    void replaceGen(Make make);
    // validate() of this class, then `extraChecks()` once; a failure marks
    // the domain invalid.
    template <class Checks>
    bool validateThen(Checks extraChecks) {
        if (domainStatus == VALID) return true;
        if (domainStatus == INVALID) return false;
        if (!LaGeneralDsaKeyDomain::validate()) return false;
        if (!extraChecks()) {
            domainStatus = INVALID;
            return false;
        }
        return true;
    }

    LaGroup *group = nullptr;
    LaGroupElem *generator = nullptr;
    LaModulus groupOrder;
    LaModulus order;
    LaN cofactor;
};

// True when both domains describe one group, generator and order: the same
// curve (a, b and the prime or the field polynomial) or the same modulus p,
// whichever objects hold them. Domains of a group of another kind match
// only when they share the group object.
bool laSameKeyDomain(const LaGeneralDsaKeyDomain &a, const LaGeneralDsaKeyDomain &b);
