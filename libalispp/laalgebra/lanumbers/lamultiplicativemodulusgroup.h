#pragma once

#include "laalgebra/laabstractalgebra/laabeliangroup.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"

// The units modulo n as an abelian group; the group is the modulus itself,
// and its elements are LaZn residues bound to it. Decoding reduces modulo n
// without range checks; isElement is true for every non-zero residue.
class LaMultiplicativeModulusGroup : public LaModulus, public LaAbelianGroup {
public:
    LaMultiplicativeModulusGroup(const LaN &n, int option);
    LaMultiplicativeModulusGroup(const LaWordMem &w, int option);
    LaMultiplicativeModulusGroup(const char *text, int option);
    // Modulus 0, to be assigned later through LaModulus::operator =.
    LaMultiplicativeModulusGroup();
    ~LaMultiplicativeModulusGroup() override;

    using LaGroup::createNew;
    using LaGroup::div;
    using LaGroup::inv;
    using LaGroup::mul;
    using LaGroup::set;

    void set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const override;
    void set(LaGroupElem *g, const LaGroupElem *h) const override;
    LaGroupElem *createNew(const LaOctet *oct, unsigned int len) const override;
    LaGroupElem *createNew(const LaGroupElem *h) const override;
    void mul(LaGroupElem *g, const LaGroupElem *h) const override;
    void sqr(LaGroupElem *g) const override;
    void inv(LaGroupElem *g) const override;
    void div(LaGroupElem *g, const LaGroupElem *h) const override;
    bool isEqual(const LaGroupElem *a, const LaGroupElem *b) const override;
    bool isElement(const LaGroupElem *a) const override;
    unsigned int getOctetStringEncodingLen(const LaGroupElem *g) const override;
    unsigned int asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const override;
    // Exactly the octet length of n, left-padded with 0x00.
    LaConvOS asDhSecret(const LaGroupElem *g) const override;
    LaConvOS asDhSecretFull(const LaGroupElem *g) const override;
    LaN asLaN(const LaGroupElem *g) const override;
};
