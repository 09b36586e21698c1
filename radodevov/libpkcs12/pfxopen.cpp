// Opening a PKCS#12 file: the MAC first, then every content of the
// authenticated safe and every bag in it, in order.

#include <memory>
#include <new>

#include "libasn/asnoids.h"
#include "libpkcs12/pfx.h"
#include "libpkcs12/pfxdecryptor.h"
#include "libpkcs12/pfxmac.h"

namespace {

// Carries the caller's output lists and the password through one opening. The methods return 1 to
// go on, and any other code stops the walk and reaches the caller of Pfx::open unchanged. Items
// added before a failure stay in the lists.
class Opening {
public:
    Opening(ASNsequenceList<PrivateKeyInfo> &keys, ASNsequenceList<SignedCertificate> &certificates,
            ASNsequenceList<SafeBag> &bags, AttributeLists *keyAttributes, AttributeLists *certAttributes,
            const std::u16string &password)
        : keys(keys), certificates(certificates), bags(bags), keyAttributes(keyAttributes),
          certAttributes(certAttributes), password(password) {}

    int content(ContentInfo<ASNany> &info) {
        if (info.contentType == oids::id_data) {
            ASNoctstr octets;
            if (octets.decodeFromAny(info.content.inner) != 1) return -1;
            return safeContents(octets.valueData(), octets.length);
        }
        if (info.contentType == oids::id_encryptedData) {
            EncryptedData data;
            if (data.decodeFromAny(info.content.inner) != 1) return -1;
            return decryptedSafeContents(data);
        }
        // Enveloped content is encrypted to a recipient's key, so a password cannot open it and
        // the whole opening fails. Other unknown content types return 1 below and are passed over.
        if (info.contentType == oids::id_envelopedData) return -1;
        return 1;
    }

private:
    int decryptedSafeContents(EncryptedData &data) {
        ASNsequenceList<SafeBag> contents;
        const int r = decryptEncryptedData(data, password, contents);
        return r == 1 ? bagsOf(contents) : r;
    }

    int safeContents(const std::uint8_t *octets, int length) {
        ASNsequenceList<SafeBag> contents;
        const int r = contents.readFrom(octets, length, 0);
        if (r == EASN_MEM) return -3;
        // The read must use up the octets exactly: a list of 480 octets inside 500 is malformed.
        if (r != length) return -1;
        return bagsOf(contents);
    }

    int bagsOf(ASNsequenceList<SafeBag> &contents) {
        for (ListPosition pos = contents.GetHeadPosition(); pos;) {
            const int r = bag(*contents.GetNext(pos));
            if (r != 1) return r;
        }
        return 1;
    }

    // Sorts one bag into the output lists: certificates and keys go to their own lists, everything
    // else to `bags`.
    int bag(SafeBag &bag) {
        ASNany &value = bag.bagValue.inner;
        if (bag.bagId == oids::certBag) {
            CertBag certBag;
            if (certBag.decodeFromAny(value) != 1 || certBag.certId != oids::x509Certificate) return -1;
            auto certificate = std::make_unique<SignedCertificate>();
            ASNoctstr &der = certBag.certValue.inner;
            // The certificate must fill its octet string to the end, and it joins the list only
            // after that, so a bad one is never added.
            if (certificate->readFrom(der.valueData(), der.length, 0) != der.length) return -1;
            certificates.AddTail(certificate.release());
            copyAttributes(bag, certAttributes);
            return 1;
        }
        if (bag.bagId == oids::keyBag) {
            auto key = std::make_unique<PrivateKeyInfo>();
            if (key->decodeFromAny(value) != 1) return -1;
            return addKey(std::move(key), bag);
        }
        if (bag.bagId == oids::pkcs8ShroudedKeyBag) {
            EncryptedPrivateKeyInfo shrouded;
            if (shrouded.decodeFromAny(value) != 1) return -1;
            auto key = std::make_unique<PrivateKeyInfo>();
            // A key that cannot be decrypted ends the opening with the code of
            // decryptPrivateKeyInfo; it is not skipped.
            const int r = decryptPrivateKeyInfo(shrouded, password, *key);
            if (r != 1) return r;
            return addKey(std::move(key), bag);
        }
        auto other = std::make_unique<SafeBag>();
        if (bag.bagId == oids::secretBag) {
            // The earlier form: a secret bag holding the bag encrypted alone.
            EncryptedData data;
            // A secret bag that does not decode as EncryptedData is no error; it falls through and
            // is copied as it stands.
            if (data.decodeFromAny(value) == 1) {
                // The decrypted bag goes to `bags` without passing through bag() again, so a key
                // or certificate inside it is not sorted into the other lists.
                const int r = decryptEncryptedData(data, password, *other);
                if (r != 1) return r;
                bags.AddTail(other.release());
                return 1;
            }
        }
        // A copy is needed because the bag belongs to the list of contents, which is gone when its
        // safe has been handled.
        other->assign(bag);
        bags.AddTail(other.release());
        return 1;
    }

    int addKey(std::unique_ptr<PrivateKeyInfo> key, SafeBag &bag) {
        if (bag.bagAttributesPresent) {
            for (ListPosition pos = bag.bagAttributes.GetHeadPosition(); pos;) {
                Attribute *attribute = bag.bagAttributes.GetNext(pos);
                // Each value is added by its own call, so an attribute with three values makes
                // three calls with the same type.
                for (ListPosition v = attribute->attrValues.GetHeadPosition(); v;)
                    key->addAttribute(attribute->attrType, *attribute->attrValues.GetNext(v), true);
            }
        }
        keys.AddTail(key.release());
        copyAttributes(bag, keyAttributes);
        return 1;
    }

    static void copyAttributes(SafeBag &bag, AttributeLists *lists) {
        if (!lists) return;
        // A list is appended even for a bag without attributes. Lists that start out empty thus
        // keep step with the keys or certificates: the third attribute list belongs to the third
        // key.
        auto copies = std::make_unique<TypedPointerList<Attribute>>();
        if (bag.bagAttributesPresent) {
            for (ListPosition pos = bag.bagAttributes.GetHeadPosition(); pos;) {
                auto copy = std::make_unique<Attribute>();
                copy->assign(*bag.bagAttributes.GetNext(pos));
                copies->AddTail(copy.release());
            }
        }
        lists->AddTail(copies.release());
    }

    ASNsequenceList<PrivateKeyInfo> &keys;
    ASNsequenceList<SignedCertificate> &certificates;
    ASNsequenceList<SafeBag> &bags;
    AttributeLists *keyAttributes;
    AttributeLists *certAttributes;
    const std::u16string &password;
};

}  // namespace

int Pfx::open(ASNsequenceList<PrivateKeyInfo> &keyList, ASNsequenceList<SignedCertificate> &certificates,
              ASNsequenceList<SafeBag> &bags, const std::u16string &password) {
    return open(keyList, certificates, bags, nullptr, nullptr, password);
}

int Pfx::open(ASNsequenceList<PrivateKeyInfo> &keyList, ASNsequenceList<SignedCertificate> &certificates,
              ASNsequenceList<SafeBag> &bags, AttributeLists *keyAttributes, AttributeLists *certAttributes,
              const std::u16string &password) {
    try {
        ASNoctstr &content = authSafe.content.inner;
        const int mac = pfxVerifyMac(macData, password, content.valueData(), content.length);
        // Nothing is decrypted or added to the lists until the MAC matches; a wrong password
        // normally ends here with 0.
        if (mac != 1) return mac;
        Opening opening(keyList, certificates, bags, keyAttributes, certAttributes, password);
        // The contents are taken from authenticatedSafe, which must already be decoded, while the
        // MAC above covers the raw octets of authSafe.
        for (ListPosition pos = authenticatedSafe.GetHeadPosition(); pos;) {
            const int r = opening.content(*authenticatedSafe.GetNext(pos));
            if (r != 1) return r;
        }
        return 1;
    } catch (...) {
        // Every exception becomes -3, including those the MAC computation throws for reasons other
        // than memory.
        return -3;
    }
}
