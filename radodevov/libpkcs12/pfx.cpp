/*
 * Encodes and decodes the nested structures of a PKCS#12 file and gathers the keys, certificates
 * and other bags that go into one. Decoding reads the outer sequence and then parses the octets
 * held in authSafe into authenticatedSafe; decryption is not part of it. Adding only fills lists:
 * certBags, secretBags, and the pair keyBags and keys, whose entries at the same position belong
 * together. Encryption waits until a build walks these lists. Reset has to come before the adds,
 * because it drops whatever they have gathered.
 */
#include "libpkcs12/pfx.h"

#include <new>

#include "libasn/asnoids.h"
#include "libcms/memberreader.h"
#include "libcms/seqmembers.h"

// ---------------------------------------------------------------- SafeBag, CertBag

SafeBag::SafeBag(std::uint8_t explicitTag) : bagValue(static_cast<std::uint8_t>(explicitTag | 0x20)) {}

// Attribute state is cleared first because the same object can be decoded into again, and a bag
// without attributes would otherwise keep those of the earlier one.
int SafeBag::read_contents(GenericFile &in, int length) {
    bagAttributes.clear();
    bagAttributesPresent = false;
    MemberReader members = MemberReader::definite(in, length, flags);
    int r = members.read(bagId);
    if (r <= 0) return r;
    r = members.read(bagValue);
    if (r <= 0) return r;
    // The attributes are optional: a body that ends after bagValue is complete, and
    // bagAttributesPresent stays false.
    if (members.atEnd() == 1) return 1;
    r = members.read(bagAttributes);
    if (r <= 0) return r;
    bagAttributesPresent = true;
    return members.atEnd();
}

int SafeBag::write_contents(GenericFile &out) {
    // A null entry stands for absent attributes. Writing, length and hash have to choose the same
    // members, or the length put before the body would not match the octets that follow.
    return seqmembers::write(out, {&bagId, &bagValue, bagAttributesPresent ? &bagAttributes : nullptr});
}

int SafeBag::lenOfBody() {
    return seqmembers::length({&bagId, &bagValue, bagAttributesPresent ? &bagAttributes : nullptr});
}

void SafeBag::hashContents(LaHash *hash) {
    seqmembers::hash(hash, {&bagId, &bagValue, bagAttributesPresent ? &bagAttributes : nullptr});
}

void SafeBag::assign(SafeBag &source) {
    std::vector<std::uint8_t> der;
    if (source.encode(der) < 1) throw std::bad_alloc();
    // The copy must consume the whole encoding; a partial read counts as a failed copy and is
    // reported with the same exception as a failed encoding.
    if (readFrom(der, 0) != static_cast<int>(der.size())) throw std::bad_alloc();
}

// The attribute stays owned by the local pointer until AddTail has succeeded, so a failure on the
// way frees it and leaves the bag's list and presence flag as they were.
int SafeBag::addAttribute(const ASNobjectId &type, ASNany &value) {
    auto attribute = std::make_unique<Attribute>();
    attribute->attrType = type;
    if (!attribute->addValue(value)) return 0;
    try {
        bagAttributes.AddTail(attribute.get());
    } catch (const std::bad_alloc &) {
        return 0;
    }
    attribute.release();
    // The set no longer matches what was decoded, so it must be written in DER order instead of
    // the order read.
    bagAttributes.asRead = false;
    bagAttributesPresent = true;
    return 1;
}

int CertBag::read_contents(GenericFile &in, int length) {
    MemberReader members = MemberReader::definite(in, length, flags);
    int r = members.read(certId);
    if (r <= 0) return r;
    r = members.read(certValue);
    if (r <= 0) return r;
    return members.atEnd();
}

int CertBag::write_contents(GenericFile &out) { return seqmembers::write(out, {&certId, &certValue}); }

int CertBag::lenOfBody() { return seqmembers::length({&certId, &certValue}); }

void CertBag::hashContents(LaHash *hash) { seqmembers::hash(hash, {&certId, &certValue}); }

// Splits each UTF-16 unit into two octets: U+0105 gives 01 05 when big-endian and 05 01 otherwise.
// A character outside the BMP is a surrogate pair and so takes four octets.
std::vector<std::uint8_t> encodeBmp(const std::u16string &text, bool bigEndian, bool terminator) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2 + 2);
    for (char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    if (terminator) out.insert(out.end(), 2, 0);
    return out;
}

// ---------------------------------------------------------------- Pfx: encoding

Pfx::Pfx() { version.setUint64(0); }

Pfx::~Pfx() = default;

int Pfx::decodeAuthenticatedSafe() {
    ASNoctstr &octets = authSafe.content.inner;
    const int r = authenticatedSafe.readFrom(octets.valueData(), octets.length, 0);
    if (r <= 0) return r;
    // The content must be used up exactly. If the sequence ends after 98 of 100 octets, the result
    // is 0.
    return r == octets.length ? 1 : 0;
}

int Pfx::read_contents(GenericFile &in, int length) {
    MemberReader members = MemberReader::definite(in, length, flags);
    // All three members are required and read in this order; macData is not treated as optional,
    // so a file that ends after authSafe does not decode.
    for (ASNobject *member : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&authSafe),
                              static_cast<ASNobject *>(&macData)}) {
        const int r = members.read(*member);
        if (r <= 0) return r;
    }
    // The inner content is parsed only once the outer sequence is known to have ended where it
    // should.
    if (members.atEnd() != 1) return 0;
    return decodeAuthenticatedSafe();
}

int Pfx::readIndefiniteContents(GenericFile &in, int maxLength) {
    MemberReader members = MemberReader::indefinite(in, maxLength, flags);
    for (ASNobject *member : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&authSafe),
                              static_cast<ASNobject *>(&macData)}) {
        const int r = members.read(*member);
        if (r <= 0) return r;
    }
    if (members.atEnd() != 1) return 0;
    return decodeAuthenticatedSafe();
}

int Pfx::write_contents(GenericFile &out) { return seqmembers::write(out, {&version, &authSafe, &macData}); }

int Pfx::lenOfBody() { return seqmembers::length({&version, &authSafe, &macData}); }

// ---------------------------------------------------------------- Pfx: adding

int Pfx::reset() {
    version.setUint64(3);
    authSafe.contentType = oids::id_data;
    // A null list means that nothing of its kind was added. The adds create lists on demand, and
    // the build leaves out the content of a missing one. authenticatedSafe needs no clearing here
    // because assembling starts by emptying it.
    certBags.reset();
    keyBags.reset();
    secretBags.reset();
    keys.reset();
    return 1;
}

namespace {

// localKeyId, then friendlyName when given.
void addIdentityAttributes(SafeBag &bag, std::uint8_t bigEndian, const std::u16string *friendlyName,
                           const std::uint8_t *localKeyId, int idLength) {
    // A null pointer or a length of zero or less means no localKeyId, and the bag simply goes
    // without that attribute.
    if (localKeyId && idLength > 0) {
        ASNany id;
        if (id.set(0x04, localKeyId, idLength) != 1 || bag.addAttribute(oids::localKeyID, id) != 1)
            throw std::bad_alloc();
    }
    if (friendlyName) {
        // The name is stored as a BMPString (tag 0x1E), whose length is explicit, so no terminator
        // is added.
        const std::vector<std::uint8_t> name = encodeBmp(*friendlyName, bigEndian != 0, false);
        ASNany value;
        if (value.set(0x1E, name.data(), static_cast<int>(name.size())) != 1 ||
            bag.addAttribute(oids::friendlyName, value) != 1)
            throw std::bad_alloc();
    }
}

template <class List>
List &listOf(std::unique_ptr<List> &list) {
    if (!list) list = std::make_unique<List>();
    return *list;
}

}  // namespace

// Appends one entry to keyBags and one to keys. The build pairs the two lists by position, so they
// must always grow and shrink together. The bag receives only its attributes here; its bagId and
// bagValue are set when the key is encrypted.
int Pfx::addKeyInfo(PrivateKeyInfo &keyInfo, std::uint8_t bigEndian, const std::u16string *friendlyName,
                    const std::uint8_t *localKeyId, int idLength) {
    bool bagAdded = false;
    bool keyAdded = false;
    try {
        ASNsequenceList<SafeBag> &bags = listOf(keyBags);
        ASNsequenceList<PrivateKeyInfo> &keyList = listOf(keys);
        SafeBag *bag = bags.AddNew();
        if (!bag) throw std::bad_alloc();
        bagAdded = true;
        PrivateKeyInfo *key = keyList.AddNew();
        if (!key) throw std::bad_alloc();
        keyAdded = true;
        addIdentityAttributes(*bag, bigEndian, friendlyName, localKeyId, idLength);
        key->assign(keyInfo);
        return 1;
    } catch (const std::bad_alloc &) {
        // Two flags are needed because the failure can fall between the two appends, when keyBags
        // already has its new entry and keys does not. Removing both tails then would drop an
        // earlier key.
        if (bagAdded) keyBags->DeleteTail();
        if (keyAdded) keys->DeleteTail();
        return 0;
    }
}

namespace {

// The setter is a template argument, so the three key types share one path. A key that the setter
// refuses gives 0 before either list is touched.
template <class Key, bool (PrivateKeyInfo::*Set)(Key &)>
int addKey(Pfx &pfx, Key &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
           const std::uint8_t *localKeyId, int idLength) {
    PrivateKeyInfo info;
    if (!(info.*Set)(key)) return 0;
    return pfx.addKeyInfo(info, bigEndian, friendlyName, localKeyId, idLength);
}

}  // namespace

int Pfx::addRSAKey(RSAPrivateKey &key, const std::uint8_t *localKeyId, int idLength) {
    // The byte order has no effect here, since it is used only for a friendly name and none is
    // passed.
    return addRSAKey(key, 0, nullptr, localKeyId, idLength);
}

int Pfx::addRSAKey(RSAPrivateKey &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
                   const std::uint8_t *localKeyId, int idLength) {
    return addKey<RSAPrivateKey, &PrivateKeyInfo::setRSAKey>(*this, key, bigEndian, friendlyName, localKeyId,
                                                             idLength);
}

int Pfx::addDSAKey(DSAPrivateKey &key, const std::uint8_t *localKeyId, int idLength) {
    return addDSAKey(key, 0, nullptr, localKeyId, idLength);
}

int Pfx::addDSAKey(DSAPrivateKey &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
                   const std::uint8_t *localKeyId, int idLength) {
    return addKey<DSAPrivateKey, &PrivateKeyInfo::setDSAKey>(*this, key, bigEndian, friendlyName, localKeyId,
                                                             idLength);
}

int Pfx::addECKey(ECPrivateKey &key, const std::uint8_t *localKeyId, int idLength) {
    return addECKey(key, 0, nullptr, localKeyId, idLength);
}

int Pfx::addECKey(ECPrivateKey &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
                  const std::uint8_t *localKeyId, int idLength) {
    return addKey<ECPrivateKey, &PrivateKeyInfo::setECKey>(*this, key, bigEndian, friendlyName, localKeyId,
                                                           idLength);
}

int Pfx::addCertificate(SignedCertificate &certificate, const std::uint8_t *localKeyId, int idLength) {
    return addCertificate(certificate, 0, nullptr, localKeyId, idLength);
}

int Pfx::addCertificate(SignedCertificate &certificate, std::uint8_t bigEndian, const std::u16string *friendlyName,
                        const std::uint8_t *localKeyId, int idLength) {
    // Unlike the key adds, this one reports running out of memory by throwing std::bad_alloc, not
    // by returning 0.
    ASNsequenceList<SafeBag> &bags = listOf(certBags);
    SafeBag *bag = bags.AddNew();
    if (!bag) throw std::bad_alloc();
    try {
        // Encoding runs from the inside out: the certificate into certValue, then the whole
        // CertBag into the SafeBag's value, after which the local object is no longer needed.
        CertBag certBag;
        certBag.certId = oids::x509Certificate;
        if (certificate.encodeInto(certBag.certValue.inner) < 1) throw std::bad_alloc();
        bag->bagId = oids::certBag;
        bag->bagValue.inner.setFromObject(certBag);
        addIdentityAttributes(*bag, bigEndian, friendlyName, localKeyId, idLength);
    } catch (const std::bad_alloc &) {
        // The half-filled bag is removed before the exception goes on, so a caller that catches it
        // can still build from the earlier entries.
        bags.DeleteTail();
        throw;
    }
    return 1;
}

// Stores the value under the caller's bagId without attributes. These bags are later encrypted
// together, with the same encryption as the certificates.
bool Pfx::addBag(ASNobject *value, const ASNobjectId *bagId) {
    if (!value || !bagId) return false;
    try {
        ASNsequenceList<SafeBag> &bags = listOf(secretBags);
        SafeBag *bag = bags.AddNew();
        if (!bag) return false;
        try {
            bag->bagId = *bagId;
            bag->bagValue.inner.setFromObject(*value);
        } catch (const std::bad_alloc &) {
            // The inner handler exists to take back a bag already appended; the outer one covers
            // creating the list or the bag, when there is nothing to remove.
            bags.DeleteTail();
            return false;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}
