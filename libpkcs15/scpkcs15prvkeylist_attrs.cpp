// Attributes of private-key records: what the record holds, then for the
// public parts the software value, the card key object, the key
// identifiers (type 4 key hash, type 9999 public key), the matching
// public-key record and the matching certificate.
#include <new>
#include <optional>
#include <vector>

#include "lahash/lasha1.h"
#include "libasn/asnocstr.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15certlist.h"
#include "libpkcs15/scpkcs15dsakeyobject.h"
#include "libpkcs15/scpkcs15eckeyobject.h"
#include "libpkcs15/scpkcs15prvkeylist.h"
#include "libpkcs15/scpkcs15pubkeylist.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/dhparams.h"
#include "libx509/dsapukey.h"
#include "libutils/src/memfile.h"
#include "libx509/rsapukey.h"

namespace {

// Reads and changes the attributes of private key records. GetAttribute sorts the mapped id by
// family: shared ones go to the base class or GetKeyAttribute, private key ones to
// PrivateKeyAttribute, and what stays open to the RSA, EC or DSA method. These ask one source
// after another, with RelatedAttribute last; SC_E_PKCS15_ATTR_NOT_FOUND from a source means that
// the next may be asked, while other statuses end the search. Writing takes its own way through
// SetTypeAttribute and SetPrivateKeyAttribute, which keep each optional member in step with its
// presence flag.
constexpr int kRsa = 0;
constexpr int kEc = 1;
constexpr int kDsa = 3;
constexpr int kValuePath = 0;
constexpr int kValueDirect = 1;
constexpr int kParamsAndOps = 1;
constexpr std::uint32_t kAccessSensitive = 0x1;
// With this bit in the card's feature word, RsaAttribute asks the key object's value before the
// key identifiers, also for keys held by the card.
constexpr std::uint32_t kFeatureKeyIdentifiersLast = 0x8000;
// Lookup methods of the matching objects.
constexpr std::uint32_t kPublicKeyMethods = 10;
constexpr std::uint32_t kCertificateMethods = 14;
// Ids of the matching public-key record and certificate that their lists do not name.
constexpr std::uint32_t kPublicDsaP = 0x02020101;
constexpr std::uint32_t kCertificateParameters = 0x283;
constexpr std::uint32_t kPublicKeyParameters = SC_PKCS15_ATTR_PUBLIC_PARAMETERS;
constexpr std::uint32_t kPublicKeyHash = SC_PKCS15_ATTR_PUBLIC_KEY_HASH;
constexpr std::uint32_t kPublicKeyValue = SC_PKCS15_ATTR_PUBLIC_KEY_DATA;
constexpr std::uint32_t kPublicRsaModulus = SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS;
constexpr std::uint32_t kPublicRsaExponent = SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT;
constexpr std::uint32_t kCertificateKeyHash = SC_PKCS15_ATTR_CERT_KEY_HASH;
constexpr std::uint32_t kCertificatePublicKey = SC_PKCS15_ATTR_CERT_PUBLIC_KEY;

bool isRsaPublicPart(std::uint32_t id)
{
    return id == SC_PKCS15_ATTR_RSA_MODULUS || id == SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT;
}

bool isRsaPrivatePart(std::uint32_t id)
{
    // The six private members have consecutive ids, 0x01010105 to 0x0101010A, so a range test
    // covers them.
    return id >= SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT && id <= SC_PKCS15_ATTR_RSA_COEFFICIENT;
}

ScStatus stored(bool ok)
{
    // Any setter that returns false is reported as out of memory.
    return ok ? SC_OK : SC_E_NO_MEMORY;
}

// A big-endian magnitude into a bigint attribute.
ScStatus storeBigInt(SCPkcs15ObjectAttribute &attribute, ASNinteger &value)
{
    // An integer without data is stored with length 0, whatever its length member says.
    const int length = value.data != nullptr ? value.length : 0;
    return stored(attribute.SetBigIntValue(value.data, static_cast<std::uint32_t>(length)));
}

// SHA-1 over bytes (leading zero bytes dropped) into a binary attribute.
ScStatus storeHash(SCPkcs15ObjectAttribute &attribute, const std::uint8_t *bytes, std::uint32_t length)
{
    // The length test has to come first, so that input made only of zero bytes stops at its end;
    // the hash is then taken over no bytes. A coordinate 00 1A 2B is hashed as 1A 2B.
    while (length > 0 && *bytes == 0) {
        ++bytes;
        --length;
    }
    LaSha1 sha1;
    sha1.init();
    sha1.step(bytes, length);
    sha1.finish();
    // 20 is the size of a SHA-1 digest in bytes.
    return stored(attribute.SetValue(sha1.getHashPtr(), 20));
}


// The key hash of an EC point: the X half of an uncompressed point, the
// coordinate of a compressed one; false for any other form.
bool pointHashInput(ASNoctstr &point, const std::uint8_t *&bytes, std::uint32_t &length)
{
    // Below two bytes nothing follows the form byte.
    if (point.data == nullptr || point.length < 2)
        return false;
    const auto total = static_cast<std::uint32_t>(point.length);
    // After the form byte X and Y have equal size, so the total must be odd: a P-256 point of 65
    // bytes gives the 32 bytes of X.
    if (point.data[0] == 0x04 && total % 2 == 1) {
        // The result points into `point` and is valid only as long as that object lives and is not
        // changed.
        bytes = point.data + 1;
        length = (total - 1) / 2;
        return true;
    }
    // Only X follows here: 33 bytes give 32. The compressed and uncompressed forms of one point
    // therefore lead to the same hash.
    if (point.data[0] == 0x02 || point.data[0] == 0x03) {
        bytes = point.data + 1;
        length = total - 1;
        return true;
    }
    return false;
}

// An RSA public key from modulus and exponent, as DER.
ScStatus storeRsaPublicKey(SCPkcs15ObjectAttribute &attribute, ASNinteger &modulus, ASNinteger &exponent)
{
    try {
        RSAPublicKey key;
        key.setModulus(modulus);
        key.setPublicExponent(exponent);
        return stored(attribute.SetAsn(key));
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

// An RSA public-key attribute (id 0x01010103, 0x01010104, 0x10180 or
// 0x10196) from modulus and exponent.
ScStatus rsaPublicAttribute(std::uint32_t id, ASNinteger &modulus, ASNinteger &exponent, bool haveModulus,
                            bool haveExponent, SCPkcs15ObjectAttribute &attribute)
{
    // The hash needs only the modulus, the whole public key needs both numbers. A missing number
    // gives not found, so that the caller can try its next source.
    switch (id) {
    case SC_PKCS15_ATTR_RSA_MODULUS:
        return haveModulus ? storeBigInt(attribute, modulus) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT:
        return haveExponent ? storeBigInt(attribute, exponent) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_PRKEY_HASH:
        return haveModulus ? scPkcs15StoreKeyHash(attribute, modulus) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY:
        return haveModulus && haveExponent ? storeRsaPublicKey(attribute, modulus, exponent)
                                           : SC_E_PKCS15_ATTR_NOT_FOUND;
    default:
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    }
}

ScStatus readRsaMember(ASNPkcs15RSAPrivateKeyObject &value, std::uint32_t id, SCPkcs15ObjectAttribute &attribute)
{
    struct Member {
        ASNinteger *value;
        bool present;
    };
    // The order must match the attribute ids, which index this table from the modulus on:
    // 0x01010107 less 0x01010103 is 4, prime2.
    const Member members[] = {
        {&value.modulus, value.wasModulus},       {&value.publicExponent, value.wasPublicExponent},
        {&value.privateExponent, value.wasPrivateExponent}, {&value.prime1, value.wasPrime1},
        {&value.prime2, value.wasPrime2},         {&value.exponent1, value.wasExponent1},
        {&value.exponent2, value.wasExponent2},   {&value.coefficient, value.wasCoefficient},
    };
    if (id >= SC_PKCS15_ATTR_RSA_MODULUS && id <= SC_PKCS15_ATTR_RSA_COEFFICIENT) {
        const Member &member = members[id - SC_PKCS15_ATTR_RSA_MODULUS];
        return member.present ? storeBigInt(attribute, *member.value) : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    // The hash and the whole public key have no member of their own and are built from modulus and
    // exponent.
    return rsaPublicAttribute(id, value.modulus, value.publicExponent, value.wasModulus, value.wasPublicExponent,
                              attribute);
}

// Load results after which the key has no readable value.
bool withoutValue(ScStatus rv)
{
    // Callers go on to their other sources after one of these instead of reporting an error.
    return rv == SC_E_NOT_FILE || rv == SC_E_FILE_STATUS_UNKNOWN || rv == SC_E_INVALID_FILE_TYPE ||
           rv == SC_E_UNSUPPORTED_FEATURE || rv == SC_E_INVALID_FILE_OFFSET || rv == SC_E_FILE_NOT_FOUND;
}

bool isNative(ASNPkcs15PrivateKeyType &record)
{
    ASNPkcs15CommonKeyAttributes *key = record.getCommonKeyAttributesOrNull();
    // A record without common key attributes counts as native and is therefore treated as a key
    // held by the card.
    return key == nullptr || key->isNative();
}

// The parameters-and-operations form of a key's keyInfo, or null.
template <class Attributes>
auto paramsAndOps(Attributes &attributes) -> decltype(&attributes.keyInfo.paramsAndOps)
{
    // The presence flag is tested first, because the choice of an absent keyInfo says nothing.
    if (!attributes.wasKeyInfo || attributes.keyInfo.chosenIndex() != kParamsAndOps)
        return nullptr;
    return &attributes.keyInfo.paramsAndOps;
}

template <class Attributes>
ScStatus supportedOperations(Attributes &attributes, SCPkcs15ObjectAttribute &attribute)
{
    // The form is used without a null test, so callers must have checked paramsAndOps for the same
    // attributes first.
    auto *form = paramsAndOps(attributes);
    // Operations that are absent from an existing form are answered as 0, not as a missing
    // attribute.
    const std::uint32_t bits = form->wasSupportedOperations ? form->supportedOperations.getValue() : 0;
    return stored(attribute.SetFlagsValue(bits, 0xFFFFFFFFu));
}

// The card's feature word (the one before its RSA capabilities); 0 without a card.
std::uint32_t featureWord(SCCard *card)
{
    SCCardInfo info{};
    return card != nullptr && card->GetCardInfo(&info) == SC_OK ? info.flags : 0;
}

// The DER value of an attribute, whatever its store type, decoded into
// `object`: SC_OK, SC_E_NO_MEMORY, or SC_E_PKCS15_ATTR_NOT_FOUND when it
// does not decode.
ScStatus decodeValue(const SCPkcs15ObjectAttribute &attribute, ASNobject &object)
{
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetData(length);
    // The upper bound is there because the length is passed on as a signed 32-bit number.
    if (bytes == nullptr || length == 0 || length > 0x7FFFFFFF)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    MemFile in(const_cast<std::uint8_t *>(bytes), static_cast<std::int32_t>(length), false);
    const int read = object.read(in, static_cast<int>(length), 0);
    if (read == EASN_MEM || read == EASN_FILE)
        return SC_E_NO_MEMORY;
    // The object must fill the value exactly: a 10-byte object in a 12-byte value leaves the
    // position at 10 and is refused.
    return read > 0 && in.Tell() == static_cast<std::int32_t>(length) ? SC_OK : SC_E_PKCS15_ATTR_NOT_FOUND;
}

// Dss-Parms (p, q, g) of a related object answered for a DSA key: as X9.42
// DomainParameters for the parameters, by member for p, q and g.
ScStatus dssParametersAttribute(std::uint32_t wanted, const SCPkcs15ObjectAttribute &related,
                                SCPkcs15ObjectAttribute &attribute)
{
    DSAParameters dss;
    const ScStatus decoded = decodeValue(related, dss);
    if (decoded != SC_OK)
        return decoded;
    // One of the three ids picks a single number; any other id gets the whole set.
    if (wanted == SC_PKCS15_ATTR_DSA_P)
        return storeBigInt(attribute, dss.p);
    if (wanted == SC_PKCS15_ATTR_DSA_Q)
        return storeBigInt(attribute, dss.q);
    if (wanted == SC_PKCS15_ATTR_DSA_G)
        return storeBigInt(attribute, dss.g);
    X942DomainParameters parameters;
    // Dss-Parms hold p, q, g but X9.42 holds p, g, q, so the set has to be converted and cannot be
    // passed on as it is.
    if (!parameters.fromDsaParameters(dss, false))
        return SC_E_NO_MEMORY;
    return stored(attribute.SetAsn(parameters));
}

// The ids of the matching public-key record and certificate that answer
// parameters, key hash and public key of an EC or DSA key; 0 for other ids.
std::uint32_t relatedPublicKeyId(std::uint32_t id)
{
    // A result of 0 makes RelatedAttribute leave out the public key step.
    return id == SC_PKCS15_ATTR_PRKEY_PARAMETERS   ? kPublicKeyParameters
           : id == SC_PKCS15_ATTR_PRKEY_HASH       ? kPublicKeyHash
           : id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY ? kPublicKeyValue
                                                   : 0;
}

std::uint32_t relatedCertificateId(std::uint32_t id)
{
    // As above, 0 leaves out the certificate step.
    return id == SC_PKCS15_ATTR_PRKEY_PARAMETERS   ? kCertificateParameters
           : id == SC_PKCS15_ATTR_PRKEY_HASH       ? kCertificateKeyHash
           : id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY ? kCertificatePublicKey
                                                   : 0;
}

// What an EC or DSA record whose value is on the card answers at once, the
// key object `object` loaded with `loaded`: a load that failed, or an
// attribute a key held by the card does not have (`ownPart`: `id` is a
// part of the key type's own); nothing when the key type's parts go on.
std::optional<ScStatus> refusedByKeyObject(ASNPkcs15PrivateKeyType &record, SCPkcs15KeyObject *object,
                                           ScStatus loaded, std::uint32_t id, SCPkcs15ObjectAttribute &attribute,
                                           bool ownPart)
{
    // Success, a key without a readable value and a status word from the card all go on, since
    // other sources may still answer. Any other failure ends the request, with the attribute
    // emptied so that no earlier content is taken for the answer.
    if (loaded != SC_OK && !withoutValue(loaded) && !scCarriesCardSw(loaded)) {
        attribute.SetValue(nullptr, 0);
        return loaded;
    }
    const bool cardKey = (object != nullptr && object->IsCardKey()) || isNative(record);
    // For a key held by the card, only these ids and the key type's own parts go on. The supported
    // operations, for example, are refused here when the record itself did not give them.
    if (cardKey && id != SC_PKCS15_ATTR_PRKEY_VALUE && id != SC_PKCS15_ATTR_PRKEY_SIZE &&
        id != SC_PKCS15_ATTR_PRKEY_PARAMETERS && id != SC_PKCS15_ATTR_PRKEY_HASH &&
        id != SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY && !ownPart)
        return SC_E_PKCS15_INVALID_ATTR;
    return std::nullopt;
}

}  // namespace

ScStatus SCPkcs15PrivateKeyList::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    ASNPkcs15PrivateKeyType *own = nullptr;
    // The result carries either the id or a negative error, so `own` may be used only after the
    // test below.
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    const std::uint32_t family = id & SC_PKCS15_ATTR_FAMILY_OF;
    const int kind = own->chosenIndex();
    if (family == 0)
        return SCPkcs15KeyList::GetAttribute(own, attribute);
    if (family == SC_PKCS15_ATTR_KEY_FAMILY) {
        ASNPkcs15CommonKeyAttributes *key = own->getCommonKeyAttributesOrNull();
        // Just one case passes on from here: an RSA key with common attributes but without
        // accessFlags, for which RsaAttribute derives the flags from where the key is held.
        if (!(id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS && kind == kRsa && key != nullptr && !key->wasAccessFlags))
            return GetKeyAttribute(*own, id, *attribute);
    } else if (family == SC_PKCS15_ATTR_PRKEY_FAMILY) {
        const ScStatus rv = PrivateKeyAttribute(*own, id, *attribute);
        // Not found hands the id on to the key type's method. The subject name stops here because
        // none of those methods has a source for it.
        if (rv != SC_E_PKCS15_ATTR_NOT_FOUND || id == SC_PKCS15_ATTR_PRKEY_SUBJECT)
            return rv;
    }
    switch (kind) {
    case kRsa:
        return RsaAttribute(*own, id, *attribute);
    case kEc:
        return EcAttribute(*own, id, *attribute);
    case kDsa:
        return DsaAttribute(*own, id, *attribute);
    // DH and KEA keys have no further source here.
    default:
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    }
}

ScStatus SCPkcs15PrivateKeyList::PrivateKeyAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                                     SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15CommonPrivateKeyAttributes *sub = record.getCommonPrivateKeyAttributesOrNull();
    switch (id) {
    case SC_PKCS15_ATTR_PRKEY_SUBJECT:
        if (sub == nullptr || !(sub->wasSubjectName || sub->wasRawSubjectName))
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        // The parsed name is preferred when both forms are present.
        return stored(sub->wasSubjectName ? attribute.SetAsn(sub->subjectName) : attribute.SetAsn(sub->rawSubjectName));
    case SC_PKCS15_ATTR_PRKEY_IDENTIFIERS:
        if (sub == nullptr || !sub->wasKeyIdentifiers)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return stored(attribute.SetAsn(sub->keyIdentifiers));
    case SC_PKCS15_ATTR_PRKEY_VALUE: {
        // Only a value held in the record itself is given here. For one on the card the key type's
        // method decides.
        ASNobject *value = record.getValueChoice() == kValueDirect ? record.getDirectValue() : nullptr;
        return value != nullptr ? stored(attribute.SetAsn(*value)) : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    case SC_PKCS15_ATTR_PRKEY_SIZE: {
        // A length of 0 or less counts as unknown, which lets the EC and DSA methods derive the
        // size from other data.
        const int bits = record.getKeyLength();
        return bits > 0 ? stored(attribute.SetIntValue(static_cast<std::uint32_t>(bits)))
                        : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    case SC_PKCS15_ATTR_PRKEY_OPERATIONS:
    case SC_PKCS15_ATTR_PRKEY_PARAMETERS:
        // Left to the EC and DSA methods. For an RSA key the request goes on to RsaAttribute,
        // which answers SC_E_PKCS15_INVALID_ATTR.
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_PRKEY_HASH:
    case SC_PKCS15_ATTR_PRKEY_MAKER_ID:
    case SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY:
        return KeyIdentifierAttribute(record, id, attribute);
    default:
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
}

ScStatus SCPkcs15PrivateKeyList::KeyIdentifierAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                                        SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15CommonPrivateKeyAttributes *sub = record.getCommonPrivateKeyAttributesOrNull();
    if (sub == nullptr || !sub->wasKeyIdentifiers)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    if (id == SC_PKCS15_ATTR_PRKEY_HASH) {
        // A stored hash wins over one computed from the public key identifier. If it is missing or
        // not an octet string, the public key below is tried.
        auto *hash = dynamic_cast<ASNoctstr *>(sub->keyIdentifiers.findValue(PKCS15_KEYID_SUBJECT_KEY_HASH));
        if (hash != nullptr)
            return scPkcs15StoreOctets(attribute, *hash);
    }
    ASNobject *publicKey = sub->keyIdentifiers.findValue(PKCS15_KEYID_PUBLIC_KEY);
    if (publicKey == nullptr)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    if (id == SC_PKCS15_ATTR_PRKEY_MAKER_ID || id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY)
        return stored(attribute.SetAsn(*publicKey));
    const int kind = record.chosenIndex();
    // Once a public key identifier is there, a request for a private part gets unextractable
    // rather than not found, which ends the caller's search.
    if (kind == kRsa && isRsaPrivatePart(id))
        return SC_E_PKCS15_ATTR_UNEXTRACTABLE;
    if (kind != kRsa && id == SC_PKCS15_ATTR_PRKEY_VALUE)
        return SC_E_PKCS15_ATTR_UNEXTRACTABLE;
    // Past this line only the key hash is left, or for RSA also the modulus and the public
    // exponent.
    if (id != SC_PKCS15_ATTR_PRKEY_HASH && !(kind == kRsa && isRsaPublicPart(id)))
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    try {
        if (kind == kRsa) {
            RSAPublicKey key;
            // The identifier's value is known only as a general ASNobject, so the copy goes
            // through the base class; a result other than 1 means that it did not yield an RSA
            // key.
            if (static_cast<ASNobject &>(key).assign(*publicKey, 0) != 1)
                return SC_E_PKCS15_ATTR_NOT_FOUND;
            return rsaPublicAttribute(id, key.modulus, key.publicExponent, true, true, attribute);
        }
        if (kind == kEc) {
            ASNoctstr point;
            const std::uint8_t *bytes = nullptr;
            std::uint32_t length = 0;
            // `point` keeps the bytes that pointHashInput refers to, so it has to live until the
            // hash is stored.
            if (point.assign(*publicKey, 0) != 1 || !pointHashInput(point, bytes, length))
                return SC_E_PKCS15_ATTR_NOT_FOUND;
            return storeHash(attribute, bytes, length);
        }
        // For the remaining key types the public key is handled as a single integer, whose hash is
        // stored.
        ASNinteger value;
        if (value.assign(*publicKey, 0) != 1)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreKeyHash(attribute, value);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

ScStatus SCPkcs15PrivateKeyList::RelatedAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t wanted,
                                                  std::uint32_t publicKeyId, std::uint32_t certificateId,
                                                  SCPkcs15ObjectAttribute &attribute)
{
    SCPkcs15AppInterface *app = GetPkcs15App();
    if (app == nullptr)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    const struct {
        std::uint32_t id;
        bool certificate;
    } steps[] = {{publicKeyId, false}, {certificateId, true}};
    // The public key record is asked before the certificate, and an id of 0 leaves that source
    // out.
    for (const auto &step : steps) {
        if (step.id == 0)
            continue;
        ASNobject *found = nullptr;
        const ScStatus lookup = step.certificate ? app->FindCertificateForKey(&record, &found, kCertificateMethods)
                                                 : app->FindPublicKeyForKey(&record, &found, kPublicKeyMethods);
        // Only running out of memory ends the search at this point; any other failed lookup moves
        // on to the next source.
        if (lookup == SC_E_NO_MEMORY)
            return lookup;
        SCPkcs15PathObjectInfo *list = found != nullptr ? app->FindObjectList(found) : nullptr;
        if (lookup != SC_OK || list == nullptr)
            continue;
        SCPkcs15ObjectAttribute related(static_cast<std::int32_t>(step.id));
        // The list that holds the found object answers for it, so it applies its own fallbacks
        // before the result comes back here.
        ScStatus rv = list->GetAttribute(found, &related);
        if (rv == SC_E_PKCS15_ATTR_NOT_FOUND)
            continue;
        // Errors other than not found are passed on, even when the certificate has not been asked
        // yet.
        if (rv != SC_OK)
            return rv;
        // The certificate has p, q and g only as one set, so a single number must be picked out of
        // it. A public key record is asked for p, q or g by its own id, and that answer is copied
        // further down.
        if (record.chosenIndex() == kDsa && (step.id == kPublicKeyParameters || step.id == kCertificateParameters)) {
            try {
                return dssParametersAttribute(wanted, related, attribute);
            } catch (const std::bad_alloc &) {
                return SC_E_NO_MEMORY;
            }
        }
        // A certificate gives its whole public key; the RSA parts are taken out of it.
        if (step.certificate && record.chosenIndex() == kRsa && isRsaPublicPart(wanted)) {
            try {
                RSAPublicKey key;
                const ScStatus decoded = decodeValue(related, key);
                if (decoded != SC_OK)
                    return decoded;
                // A decoded key has both numbers, hence true for each.
                return rsaPublicAttribute(wanted, key.modulus, key.publicExponent, true, true, attribute);
            } catch (const std::bad_alloc &) {
                return SC_E_NO_MEMORY;
            }
        }
        // `related` ends with this pass of the loop, so its value is copied into the caller's
        // attribute.
        return stored(attribute.CopyValue(related));
    }
    return SC_E_PKCS15_ATTR_NOT_FOUND;
}

ScStatus SCPkcs15PrivateKeyList::RsaAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                              SCPkcs15ObjectAttribute &attribute)
{
    // Private key ids that only other key types answer end here: a key size that the record did
    // not give becomes SC_E_PKCS15_INVALID_ATTR.
    const bool known = (id >= SC_PKCS15_ATTR_RSA_MODULUS_LENGTH && id <= SC_PKCS15_ATTR_RSA_COEFFICIENT) ||
                       id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS || id == SC_PKCS15_ATTR_PRKEY_HASH ||
                       id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY;
    if (!known)
        return SC_E_PKCS15_INVALID_ATTR;
    ASNPkcs15PrivateRSAKeyAttributes *rsa = record.getPrivateRSAKeyAttributes();
    if (rsa == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    // Modulus length and key info come from the record alone, so they are answered before any card
    // access.
    if (id == SC_PKCS15_ATTR_RSA_MODULUS_LENGTH)
        return scPkcs15StoreInteger(attribute, rsa->modulusLength);
    if (id == SC_PKCS15_ATTR_RSA_KEY_INFO)
        return rsa->wasKeyInfo ? stored(attribute.SetAsn(rsa->keyInfo)) : SC_E_PKCS15_ATTR_NOT_FOUND;
    const int form = record.getValueChoice();
    if (form == kValueDirect) {
        // A value held directly in the record can be read, so the key counts as extractable.
        if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS)
            return stored(attribute.SetFlagsValue(SC_PKCS15_ACCESS_EXTRACTABLE, 0xFFFFFFFFu));
        ASNPkcs15RSAPrivateKeyObject *value = record.getRSAPrivateKeyObject();
        return value != nullptr ? readRsaMember(*value, id, attribute) : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    if (form != kValuePath)
        return SC_E_PKCS15_ATTR_NOT_FOUND;

    SCPkcs15KeyObject *object = nullptr;
    // `object` can still be null afterwards, when no key object could be made; the tests below
    // allow for that.
    const ScStatus loaded = LoadedKeyObject(record, object, true);
    bool valueReadable = loaded == SC_OK;
    // A load that failed for another reason still allows an answer for the access flags: the key
    // is taken to be held by the card. For other ids a status word from the card only rules out
    // the value, while any other error ends the request.
    if (loaded != SC_OK && !withoutValue(loaded)) {
        if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS)
            return stored(attribute.SetFlagsValue(SC_PKCS15_ACCESS_CARD_KEY, 0xFFFFFFFFu));
        if (!scCarriesCardSw(loaded)) {
            attribute.SetValue(nullptr, 0);
            return loaded;
        }
        valueReadable = false;
    }
    const bool cardKey = (object != nullptr && object->IsCardKey()) || isNative(record);
    if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS) {
        // A key outside the card is extractable (2). A card key gets 13, or 29 when its object is
        // local, which is 13 plus the bit 0x10.
        const std::uint32_t flags = !cardKey                                ? SC_PKCS15_ACCESS_EXTRACTABLE
                                    : object != nullptr && object->IsLocal() ? SC_PKCS15_ACCESS_CARD_KEY_LOCAL
                                                                            : SC_PKCS15_ACCESS_CARD_KEY;
        return stored(attribute.SetFlagsValue(flags, 0xFFFFFFFFu));
    }
    // Refused before any source is asked, so private parts of a card key are not looked for in the
    // identifiers or the loaded value.
    if (cardKey && isRsaPrivatePart(id))
        return SC_E_PKCS15_ATTR_UNEXTRACTABLE;

    ScStatus rv = SC_E_PKCS15_ATTR_NOT_FOUND;
    // For a card key the identifiers are normally asked before the loaded value. For other keys,
    // or with the feature bit set, the value goes first.
    const bool identifiersFirst = cardKey && (featureWord(m_pCard) & kFeatureKeyIdentifiersLast) == 0;
    if (identifiersFirst)
        rv = KeyIdentifierAttribute(record, id, attribute);
    auto *key = dynamic_cast<SCPkcs15PrivateRsaKeyObject *>(object);
    // The object's value is used only after a successful load.
    if (rv == SC_E_PKCS15_ATTR_NOT_FOUND && valueReadable && key != nullptr)
        rv = readRsaMember(key->Value(), id, attribute);
    // Runs only when the identifiers were not asked above, so they are searched once at most.
    if (rv == SC_E_PKCS15_ATTR_NOT_FOUND && !identifiersFirst)
        rv = KeyIdentifierAttribute(record, id, attribute);
    // Only public parts can come from a related object; for the other ids the result so far is
    // final.
    if (rv != SC_E_PKCS15_ATTR_NOT_FOUND || !(isRsaPublicPart(id) || id == SC_PKCS15_ATTR_PRKEY_HASH ||
                                              id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY))
        return rv;
    const std::uint32_t publicKeyId = id == SC_PKCS15_ATTR_PRKEY_HASH         ? kPublicKeyHash
                                      : id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY ? kPublicKeyValue
                                      : id == SC_PKCS15_ATTR_RSA_MODULUS      ? kPublicRsaModulus
                                                                              : kPublicRsaExponent;
    // A certificate is asked for the hash by its own id. For modulus and exponent its whole public
    // key is fetched, and RelatedAttribute takes the part out.
    const std::uint32_t certificateId =
        id == SC_PKCS15_ATTR_PRKEY_HASH ? kCertificateKeyHash : kCertificatePublicKey;
    return RelatedAttribute(record, id, publicKeyId, certificateId, attribute);
}

std::optional<ScStatus> SCPkcs15PrivateKeyList::AnswerBeforeKeyObject(ASNPkcs15PrivateKeyType &record,
                                                                      std::uint32_t id,
                                                                      SCPkcs15ObjectAttribute &attribute,
                                                                      bool ownPart)
{
    if (id == SC_PKCS15_ATTR_PRKEY_HASH || id == SC_PKCS15_ATTR_PRKEY_MAKER_ID ||
        id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY) {
        const ScStatus rv = KeyIdentifierAttribute(record, id, attribute);
        // The maker id has no source but the identifiers, so not found is final for it.
        if (rv != SC_E_PKCS15_ATTR_NOT_FOUND || id == SC_PKCS15_ATTR_PRKEY_MAKER_ID)
            return rv;
    } else if (id != SC_PKCS15_ATTR_PRKEY_VALUE && id != SC_PKCS15_ATTR_PRKEY_SIZE &&
               id != SC_PKCS15_ATTR_PRKEY_OPERATIONS && id != SC_PKCS15_ATTR_PRKEY_PARAMETERS && !ownPart) {
        // Ids that the key type does not have end here, before the key object is loaded from the
        // card.
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    // A value held in the record leaves no key object to ask. For ids that belong to such a key
    // the record has already been searched, so they are not found; the others are invalid.
    if (record.getValueChoice() == kValueDirect) {
        const bool known = id == SC_PKCS15_ATTR_PRKEY_VALUE || id == SC_PKCS15_ATTR_PRKEY_SIZE ||
                           id == SC_PKCS15_ATTR_PRKEY_HASH || id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY;
        return known ? SC_E_PKCS15_ATTR_NOT_FOUND : SC_E_PKCS15_INVALID_ATTR;
    }
    return std::nullopt;
}

ScStatus SCPkcs15PrivateKeyList::EcAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                             SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15PrivateECKeyAttributes *ec = record.getPrivateECKeyAttributes();
    if (ec == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    auto *form = paramsAndOps(*ec);
    // What the record's own parameters answer is given first, without touching the card.
    if (id == SC_PKCS15_ATTR_PRKEY_OPERATIONS && form != nullptr)
        return supportedOperations(*ec, attribute);
    if (id == SC_PKCS15_ATTR_PRKEY_PARAMETERS && form != nullptr)
        return stored(attribute.SetAsn(form->parameters));
    // EC keys have no ids for single parts, hence false for `ownPart`.
    if (const auto answer = AnswerBeforeKeyObject(record, id, attribute, false))
        return *answer;
    if (record.getValueChoice() == kValuePath) {
        SCPkcs15KeyObject *object = nullptr;
        const ScStatus loaded = LoadedKeyObject(record, object, true);
        // The test depends on the load status and has to come before the object is used.
        if (const auto refused = refusedByKeyObject(record, object, loaded, id, attribute, false))
            return *refused;
        auto *key = dynamic_cast<SCPkcs15PrivateEcKeyObject *>(object);
        // The parameters get this far only when the record has no parameters-and-operations form;
        // the key object is then asked for them.
        if (id == SC_PKCS15_ATTR_PRKEY_PARAMETERS && key != nullptr) {
            ASNany parameters;
            if (key->GetKeyInfo(parameters))
                return stored(attribute.SetAsn(parameters));
        }
        if (id == SC_PKCS15_ATTR_PRKEY_VALUE) {
            // The card holds the private scalar: it is never given out.
            return SC_E_PKCS15_ATTR_UNEXTRACTABLE;
        }
        // The size of an EC key is that of its field, so P-256 parameters give 256. Without it the
        // request goes on and ends as not found.
        if (id == SC_PKCS15_ATTR_PRKEY_SIZE && form != nullptr && form->parameters.getFieldBits() > 0)
            return stored(attribute.SetIntValue(static_cast<std::uint32_t>(form->parameters.getFieldBits())));
    }
    // An id without a related counterpart, such as the size, maps to 0 for both sources and comes
    // back as not found without a lookup.
    return RelatedAttribute(record, id, relatedPublicKeyId(id), relatedCertificateId(id), attribute);
}

ScStatus SCPkcs15PrivateKeyList::DsaAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                              SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15PrivateDSAKeyAttributes *dsa = record.getPrivateDSAKeyAttributes();
    if (dsa == nullptr)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    auto *form = paramsAndOps(*dsa);
    // The ids of p, q and g follow one another, 0x02010101 to 0x02010103.
    const bool domainPart = id >= SC_PKCS15_ATTR_DSA_P && id <= SC_PKCS15_ATTR_DSA_G;
    if (form != nullptr) {
        X942DomainParameters &parameters = form->parameters;
        if (id == SC_PKCS15_ATTR_PRKEY_OPERATIONS)
            return supportedOperations(*dsa, attribute);
        if (id == SC_PKCS15_ATTR_PRKEY_PARAMETERS)
            return stored(attribute.SetAsn(parameters));
        // X9.42 order: p, g, q.
        if (id == SC_PKCS15_ATTR_DSA_P)
            return storeBigInt(attribute, parameters.p);
        if (id == SC_PKCS15_ATTR_DSA_Q)
            return storeBigInt(attribute, parameters.q);
        if (id == SC_PKCS15_ATTR_DSA_G)
            return storeBigInt(attribute, parameters.g);
    }
    // domainPart keeps p, q and g from being turned away as unknown when the record has no
    // parameters.
    if (const auto answer = AnswerBeforeKeyObject(record, id, attribute, domainPart))
        return *answer;
    if (record.getValueChoice() == kValuePath) {
        SCPkcs15KeyObject *object = nullptr;
        const ScStatus loaded = LoadedKeyObject(record, object, true);
        if (const auto refused = refusedByKeyObject(record, object, loaded, id, attribute, domainPart))
            return *refused;
        auto *key = dynamic_cast<SCPkcs15DsaKeyObject *>(object);
        // x is the private value, taken only after a successful load and only if it is an integer.
        // An integer without data is treated as missing, so the code below needs just one null
        // test.
        auto *x = key != nullptr && loaded == SC_OK ? dynamic_cast<ASNinteger *>(key->GetKeyValueObject()) : nullptr;
        if (x != nullptr && x->data == nullptr)
            x = nullptr;
        if (id == SC_PKCS15_ATTR_PRKEY_VALUE) {
            ASNPkcs15CommonKeyAttributes *common = record.getCommonKeyAttributesOrNull();
            const std::uint32_t flags =
                common != nullptr && common->wasAccessFlags ? common->accessFlags.toUint() : 0;
            // The value is given only when the extractable bit (2) is set and the sensitive bit
            // (1) is clear: flags 2 pass, 3 and 0 are refused. Missing access flags count as 0 and
            // so refuse as well.
            if (x == nullptr || (flags & SC_PKCS15_ACCESS_EXTRACTABLE) == 0 || (flags & kAccessSensitive) != 0)
                return SC_E_PKCS15_ATTR_UNEXTRACTABLE;
            return stored(attribute.SetAsn(*x));
        }
        if (id == SC_PKCS15_ATTR_PRKEY_SIZE) {
            if (x != nullptr)
                return stored(attribute.SetIntValue(8u * static_cast<std::uint32_t>(x->significantLength())));
            // Taken from the significant bytes of p: 128 bytes give 1024 bits.
            if (form != nullptr && form->parameters.p.data != nullptr)
                return stored(attribute.SetIntValue(8u * static_cast<std::uint32_t>(form->parameters.p.significantLength())));
        }
        if ((id == SC_PKCS15_ATTR_PRKEY_HASH || id == SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY) && x != nullptr &&
            form != nullptr) {
            try {
                // With x and the domain parameters the public key can be computed as g to the
                // power x modulo p, so no related object is needed. The numbers are copied by name
                // because the two parameter types order them differently. If the computation
                // fails, the related objects are asked.
                DSAParameters domain;
                domain.p.copyFrom(form->parameters.p);
                domain.q.copyFrom(form->parameters.q);
                domain.g.copyFrom(form->parameters.g);
                DSAPublicKey y;
                if (domain.computePublicKey(*x, y))
                    return id == SC_PKCS15_ATTR_PRKEY_HASH ? scPkcs15StoreKeyHash(attribute, y)
                                                           : stored(attribute.SetAsn(y));
            } catch (const std::bad_alloc &) {
                return SC_E_NO_MEMORY;
            }
        }
    }
    if (domainPart)
        return RelatedAttribute(record, id, kPublicDsaP + (id - SC_PKCS15_ATTR_DSA_P), kCertificateParameters,
                                attribute);
    // The hash, public key and parameters map to ids here; other ids give 0 twice and end as not
    // found.
    return RelatedAttribute(record, id, relatedPublicKeyId(id), relatedCertificateId(id), attribute);
}

ScStatus SCPkcs15PrivateKeyList::SetTypeAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                                  std::uint32_t family, const SCPkcs15ObjectAttribute &attribute)
{
    if (family == SC_PKCS15_ATTR_PRKEY_FAMILY) {
        const ScStatus rv = SetPrivateKeyAttribute(record, id, attribute);
        // Not found falls through to the refusal at the end.
        if (rv != SC_E_PKCS15_ATTR_NOT_FOUND) {
            ASNPkcs15CommonPrivateKeyAttributes *sub = record.getCommonPrivateKeyAttributesOrNull();
            // The presence of the whole attribute group follows from its members and is updated
            // even after a failed set, because that may already have cleared a member.
            if (sub != nullptr)
                record.setSubClassAttributesPresent(sub->wasSubjectName || sub->wasRawSubjectName ||
                                                    sub->wasKeyIdentifiers);
            // Only a successful change marks the list as modified.
            if (rv == SC_OK)
                m_state |= SC_PKCS15_STATE_MODIFIED;
            return rv;
        }
    }
    // Reached for ids of other families. An RSA record answers that the attribute is read-only,
    // the other key types that the key is unsupported.
    return record.chosenIndex() != kRsa ? SC_E_PKCS15_KEY_UNSUPPORTED : SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
}

ScStatus SCPkcs15PrivateKeyList::SetPrivateKeyAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                                        const SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15CommonPrivateKeyAttributes *sub = record.getCommonPrivateKeyAttributesOrNull();
    if (sub == nullptr)
        return SC_E_PKCS15_INVALID_ATTR;
    std::uint32_t length = 0;
    const std::uint8_t *value = attribute.GetData(length);
    // An empty value is a request to remove the attribute.
    const bool given = value != nullptr && length != 0;
    // A DER value decoded into `member`, absent on any failure.
    const auto decodeInto = [&](ASNobject &member, bool &present) -> ScStatus {
        // The member is marked absent before decoding starts, so an exception on the way cannot
        // leave a half-read value that counts as present.
        present = false;
        member.clear();
        if (!given)
            return SC_OK;
        const ScStatus decoded = decodeValue(attribute, member);
        if (decoded != SC_OK) {
            member.clear();
            // A value that does not decode is the caller's error here, so not found from
            // decodeValue becomes an invalid value.
            return decoded == SC_E_NO_MEMORY ? decoded : SC_E_PKCS15_INVALID_ATTR_VALUE;
        }
        present = true;
        return SC_OK;
    };
    try {
        switch (id) {
        case SC_PKCS15_ATTR_PRKEY_SUBJECT:
            // The raw form has to go as well. Otherwise removing the subject would bring the old
            // raw name back, since PrivateKeyAttribute falls back to it.
            sub->wasRawSubjectName = false;
            sub->rawSubjectName.clear();
            return decodeInto(sub->subjectName, sub->wasSubjectName);
        case SC_PKCS15_ATTR_PRKEY_IDENTIFIERS:
            return decodeInto(sub->keyIdentifiers, sub->wasKeyIdentifiers);
        case SC_PKCS15_ATTR_PRKEY_HASH:
            // A list marked absent may still hold old entries; without clearing it, setting the
            // flag below would bring them back.
            if (!sub->wasKeyIdentifiers)
                sub->keyIdentifiers.clear();
            // The old entry is removed first, so the hash is replaced instead of added a second
            // time; with an empty value the removal is all that happens.
            sub->keyIdentifiers.removeType(PKCS15_KEYID_SUBJECT_KEY_HASH);
            if (given) {
                if (!sub->keyIdentifiers.add(PKCS15_KEYID_SUBJECT_KEY_HASH, value, static_cast<int>(length)))
                    return SC_E_NO_MEMORY;
                sub->wasKeyIdentifiers = true;
            }
            break;
        case SC_PKCS15_ATTR_PRKEY_MAKER_ID: {
            RSAPublicKey key;
            if (given) {
                // Decoding comes before any change, so a value that is not an RSA key leaves the
                // existing identifier in place.
                const ScStatus decoded = decodeValue(attribute, key);
                if (decoded != SC_OK)
                    return decoded == SC_E_NO_MEMORY ? decoded : SC_E_PKCS15_INVALID_ATTR_VALUE;
            }
            if (!sub->wasKeyIdentifiers)
                sub->keyIdentifiers.clear();
            // As with the hash, the old public key goes first, and the new one is added only when
            // a value was given.
            sub->keyIdentifiers.removeType(PKCS15_KEYID_PUBLIC_KEY);
            if (given) {
                if (!sub->keyIdentifiers.add(PKCS15_KEYID_PUBLIC_KEY, key))
                    return SC_E_NO_MEMORY;
                sub->wasKeyIdentifiers = true;
            }
            break;
        }
        default:
            return SC_E_PKCS15_UNSUPPORTED_ATTR;
        }
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // Only the hash and maker id cases get here, as the others return inside the switch. When the
    // last identifier was removed, the list is marked absent instead of staying present but empty.
    if (sub->keyIdentifiers.IsEmpty())
        sub->wasKeyIdentifiers = false;
    return SC_OK;
}
