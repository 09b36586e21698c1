#pragma once

// A public key given raw or as a SubjectPublicKeyInfo, with the raw key
// taken out of the latter.

#include <cstdint>

#include "libasn/asnchoice.h"
#include "libasn/asnocstr.h"
#include "libx509/rsapukey.h"
#include "libx509/subpubkeyinfo.h"

template <class T>
class ASNPkcs15PublicKeyChoice : public ASNchoice {
public:
    ASNPkcs15PublicKeyChoice(std::uint8_t t, std::uint8_t rawTag, std::uint8_t spkiTag)
        : ASNchoice(t), raw(rawTag), spki(spkiTag) {}
    ~ASNPkcs15PublicKeyChoice() override = default;

    ASNobject **objectList() override { return list; }

    // Both alternatives emptied; the raw one stays chosen, so that a
    // cleared choice (and the copy of a value that clears what it does not
    // take) never looks for an alternative by the choice's own tag.
    void clear() override {
        raw.clear();
        spki.clear();
        ASNchoice::clear();
        setChosen(&raw);
    }

    // The key in raw form: the raw alternative, or the SubjectPublicKeyInfo's
    // key octets read into it; null when none is chosen or they do not read.
    // The chosen alternative is not changed.
    virtual T *getRawKey() {
        if (m_chosenObject == &raw) return &raw;
        if (m_chosenObject != &spki || spki.subjectPublicKey.length < 1) return nullptr;
        const int n = spki.subjectPublicKey.length - 1;
        if (n == 0) return nullptr;
        return raw.readFrom(spki.subjectPublicKey.octets() + 1, n, 0) == n ? &raw : nullptr;
    }

    T raw;
    SubPubKeyInfo spki;

private:
    ASNobject *list[3] = {&raw, &spki, nullptr};
};

// RSAPublicKey (SEQUENCE) or [1] IMPLICIT SubjectPublicKeyInfo.
class ASNPkcs15RSAPublicKeyChoice : public ASNPkcs15PublicKeyChoice<RSAPublicKey> {
public:
    explicit ASNPkcs15RSAPublicKeyChoice(std::uint8_t t = 0);
    ~ASNPkcs15RSAPublicKeyChoice() override;

    // The SubjectPublicKeyInfo's decoded key when its algorithm is RSA.
    RSAPublicKey *getRawKey() override;
};

// The EC point as an OCTET STRING, or an untagged SubjectPublicKeyInfo.
class ASNPkcs15ECPublicKeyChoice : public ASNPkcs15PublicKeyChoice<ASNoctstr> {
public:
    explicit ASNPkcs15ECPublicKeyChoice(std::uint8_t t = 0);
    ~ASNPkcs15ECPublicKeyChoice() override;

    // For an EC SubjectPublicKeyInfo the raw alternative is set to its key
    // octets (the bit string without the unused-bits octet).
    ASNoctstr *getRawKey() override;
};
