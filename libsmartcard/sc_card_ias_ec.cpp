// Elliptic-curve keys of SCCard_IAS: the key SDOs with the domain of a
// named curve, generation on the card and the public key's export as a
// SubjectPublicKeyInfo file.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_tlv.h"

#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"
#include "labasic/laexception.h"
#include "libasn/asnobjid.h"
#include "libx509/ecpubkey.h"
#include "libx509/stdcurves.h"
#include "libx509/subpubkeyinfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sizes GenerateEcKeyPair accepts, in bits. 521 is not a multiple of 8, which is why the size
// is kept in bits for these keys.
constexpr std::uint32_t kKeySizes[] = {160, 192, 224, 256, 320, 384, 512, 521};
constexpr std::uint32_t kPrivatePart = 0x7F48;
constexpr std::uint32_t kPublicPart = 0x7F49;
constexpr std::uint32_t kPublicPoint = 0x86;
// Room offered to a getter for one domain value, in bytes; octets() cuts the vector to what was
// written.
constexpr std::size_t kMaxParameter = 2048;
constexpr int kBothKeys = 130;

// The domain of a named curve as the key SDOs carry it.
struct CurveDomain {
    Bytes field;  // p, or the reduction polynomial of a binary field
    // The field, generator and order are filled whenever curveDomain succeeds; the others may be
    // empty, so a user that needs the cofactor has to check it.
    Bytes a, b, generator, order, cofactor;
};

// Calls the getter with a buffer and its capacity and takes the return value as the number of
// bytes written. An exception from the getter passes through to curveDomain, which turns
// LaException into false.
template <class Getter>
Bytes octets(Getter get)
{
    Bytes value(kMaxParameter);
    value.resize(get(value.data(), static_cast<unsigned int>(value.size())));
    return value;
}

// The identifier read from its DER (06 length value); false when it does not read.
bool readCurveOid(const std::uint8_t *oid, std::uint32_t oidLength, ASNobjectId &identifier)
{
    // The input is the identifier's content without tag and length. The upper limit keeps the
    // length field to three bytes (82 and two more), which with the tag exactly fills the four
    // bytes of header.
    if (oid == nullptr || oidLength == 0 || oidLength > 0xFFFF)
        return false;
    std::uint8_t header[4] = {TAG_OBJECT_ID};
    const std::size_t lengthBytes = berEncodeLength(oidLength, header + 1, sizeof header - 1);
    if (lengthBytes == 0)
        return false;
    // For the P-256 curve the eight bytes 2A 86 48 CE 3D 03 01 07 become 06 08 followed by those
    // bytes.
    Bytes der(header, header + 1 + lengthBytes);
    der.insert(der.end(), oid, oid + oidLength);
    try {
        // The read gives the element's length: the whole encoding must be one identifier.
        return identifier.readFrom(der.data(), static_cast<int>(der.size()), 0) == static_cast<int>(der.size());
    } catch (const std::exception &) {
        // An exception while reading counts as a malformed identifier, so callers see one kind of
        // failure.
        return false;
    }
}

// The domain of a curve of the standard-curve table; false for an
// identifier that is malformed or names no curve with a domain.
bool curveDomain(const std::uint8_t *oid, std::uint32_t oidLength, ASNobjectId &identifier, CurveDomain &domain)
{
    // Fills identifier as a side effect; ExportEcPublicKey uses it afterwards to name the curve in
    // the encoded key.
    if (!readCurveOid(oid, oidLength, identifier) || findStandardCurve(identifier) == nullptr)
        return false;
    LaGeneralDsaKeyDomain *keyDomain = getNamedCurveKeyDomain(identifier);
    if (keyDomain == nullptr)
        return false;
    try {
        // The type must be tested before the cast, because static_cast does not check which domain
        // class it has.
        if (keyDomain->getType() == LA_DOMAIN_EP_DSA) {
            const auto &prime = static_cast<const LaEpDsaKeyDomain &>(*keyDomain);
            domain.field = octets([&](LaOctet *o, unsigned int n) { return prime.getP(o, n); });
            domain.a = octets([&](LaOctet *o, unsigned int n) { return prime.getA(o, n); });
            domain.b = octets([&](LaOctet *o, unsigned int n) { return prime.getB(o, n); });
        } else if (keyDomain->getType() == LA_DOMAIN_E2N_DSA) {
            const auto &binary = static_cast<const LaE2nDsaKeyDomain &>(*keyDomain);
            unsigned int degree = 0;
            // The call needs a degree argument, but only the polynomial's octets are kept.
            domain.field = octets([&](LaOctet *o, unsigned int n) { return binary.getPolynomial(degree, o, n); });
            domain.a = octets([&](LaOctet *o, unsigned int n) { return binary.getA(o, n); });
            domain.b = octets([&](LaOctet *o, unsigned int n) { return binary.getB(o, n); });
        } else {
            return false;
        }
        domain.generator = octets([&](LaOctet *o, unsigned int n) { return keyDomain->getGen(o, n); });
        domain.order = octets([&](LaOctet *o, unsigned int n) { return keyDomain->getOrder(o, n); });
        domain.cofactor = octets([&](LaOctet *o, unsigned int n) { return keyDomain->getCofactor(o, n); });
    } catch (const LaException &) {
        return false;
    }
    // Empty a, b or cofactor does not fail here. The export needs only the identifier, while
    // GenerateEcKeyPair tests the cofactor itself.
    return !domain.field.empty() && !domain.generator.empty() && !domain.order.empty();
}

// TLVs of (tag, value) pairs one after another.
bool appendComponents(std::initializer_list<std::pair<std::uint32_t, const Bytes *>> components, Bytes &out)
{
    // The output grows by the exact size of each TLV and is then filled in place: tag 80 with one
    // zero byte adds 80 01 00. A size of 0, or an encoder that writes another count, gives false
    // and leaves the output partly built.
    for (const auto &[tag, value] : components) {
        const std::size_t size = berTlvSize(tag, static_cast<std::uint32_t>(value->size()));
        const std::size_t at = out.size();
        out.resize(at + size);
        if (size == 0 || berEncodeTlv(tag, value->data(), static_cast<std::uint32_t>(value->size()), out.data() + at,
                                      size) != size)
            return false;
    }
    return true;
}

}  // namespace

// Writes the private SDO, then the public SDO, both with the same domain, and then has the card
// generate the pair. The size and the domain are checked before the card is touched.
ScStatus SCCard_IAS::GenerateEcKeyPair(std::uint8_t keyReference, std::uint32_t keyBits, std::uint64_t accessTemplate,
                                       const SCCardProfile *rules, std::uint8_t value9E, const std::uint8_t *oid,
                                       std::uint32_t oidLength)
{
    if (std::find(std::begin(kKeySizes), std::end(kKeySizes), keyBits) == std::end(kKeySizes))
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    ASNobjectId identifier;
    CurveDomain domain;
    if (!curveDomain(oid, oidLength, identifier, domain))
        return SC_E_BAD_PARAMS;
    // The export works without a cofactor, but component 87 must hold one or two bytes.
    if (domain.cofactor.empty() || domain.cofactor.size() > 2)
        return SC_E_INVALID_DATA_VALUE;

    // Each key: its header part with 80 (00), 81 p, 82 a and 83 b in the
    // data part, then the data part with 84 G, 85 n and 87 the cofactor.
    const Bytes zero{0x00};
    // The domain is split over two buffers, each sent with its own PutSdoComponent call. Both keys
    // reuse them, so they are built once, before the transaction starts.
    Bytes curve, points;
    try {
        if (!appendComponents({{0x80, &zero}, {0x81, &domain.field}, {0x82, &domain.a}, {0x83, &domain.b}}, curve) ||
            !appendComponents({{0x84, &domain.generator}, {0x85, &domain.order}, {0x87, &domain.cofactor}}, points))
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // In bits, whereas the RSA methods give scIasKeyHeader the size in bytes.
    const auto size = static_cast<std::uint16_t>(keyBits);
    // Writes one key completely: header part, then curve, then points. Each step runs only if the
    // one before succeeded, and the first failure is returned unchanged so that the caller can
    // recognise an object that already exists.
    const auto writeKey = [&](std::uint32_t classTag, bool with9E, std::uint32_t dataTag) -> ScStatus {
        SCFileHeader_IAS header;
        ScStatus rv = scIasKeyHeader(classTag, keyReference, with9E, value9E, size, accessTemplate, rules, header);
        if (rv != SC_OK)
            return rv;
        const std::uint32_t tag = scIasSdoTag(classTag, keyReference);
        std::uint32_t headerLength = 0;
        const std::uint8_t *headerPart = header.GetSdoHeaderPart(&headerLength);
        Bytes part(headerPart, headerPart + headerLength);
        rv =
            PutSdoComponent(tag, SC_IAS_TAG_SDO_HEADER, 0, part.data(), static_cast<std::uint32_t>(part.size()), false);
        if (rv == SC_OK)
            rv = PutSdoComponent(tag, dataTag, 0, curve.data(), static_cast<std::uint32_t>(curve.size()), false);
        if (rv == SC_OK)
            rv = PutSdoComponent(tag, dataTag, 0, points.data(), static_cast<std::uint32_t>(points.size()), false);
        return rv;
    };

    SCCardTransaction transaction(*this, true);
    ScStatus rv = writeKey(SC_IAS_SDO_EC_PRIVATE, true, kPrivatePart);
    // An existing key under this reference is replaced: both halves are deleted and the private
    // key is written once more. CreateKeyFile, by contrast, reports the existing object and leaves
    // it in place. Only the private key's write has this retry.
    if (rv == SC_IAS_SW_OBJECT_EXISTS) {
        rv = DeleteKeyObjects(keyReference, kBothKeys);
        if (rv == SC_OK)
            rv = writeKey(SC_IAS_SDO_EC_PRIVATE, true, kPrivatePart);
    }
    if (rv == SC_OK)
        rv = writeKey(SC_IAS_SDO_EC_PUBLIC, false, kPublicPart);
    if (rv != SC_OK)
        return rv;
    // 03 counts BF 92 and the reference byte. The class argument 0 leaves scIasSdoTag to supply
    // just the reference part.
    const std::uint8_t generate[5] = {0x70, 0x03, 0xBF, 0x92, static_cast<std::uint8_t>(scIasSdoTag(0, keyReference))};
    rv = ExchangeApdu(0x00, 0x47, 0x00, 0x00, generate, sizeof generate, nullptr, nullptr);
    // The exchange can succeed while the card refuses the command, so the status word is judged
    // separately.
    return rv != SC_OK ? rv : scStatusFromSw(GetLastSw());
}

// Reads the public point from the key's SDO, wraps it and stores it in a new binary file. The last
// path id names the file and those before it the directory: 3F00 5000 4401 puts file 4401 into
// 3F00 5000.
ScStatus SCCard_IAS::ExportEcPublicKey(std::uint8_t keyReference, const std::uint16_t *path, int pathLength,
                                       const SCCardProfile *rules, std::uint64_t accessTemplate,
                                       const std::uint8_t *oid, std::uint32_t oidLength)
{
    if (keyReference == 0xFF)
        return SC_E_BAD_USAGE;
    ASNobjectId identifier;
    CurveDomain domain;
    if (!curveDomain(oid, oidLength, identifier, domain) || path == nullptr || pathLength < 1)
        return SC_E_BAD_PARAMS;

    SCFileHeader_IAS key;
    if (!key.SetTemplateTag(scIasSdoTag(SC_IAS_SDO_EC_PUBLIC, keyReference)))
        return SC_E_NO_MEMORY;
    SCCardTransaction transaction(*this, true);
    ScStatus rv = ReadSdo(&key, kPublicPart, false);
    if (rv != SC_OK)
        return rv;
    std::uint32_t pointLength = 0;
    const std::uint8_t *point = key.FindInSdoData(kPublicPoint, &pointLength);
    // A key object can exist without a point, so this case gets its own status and no file is
    // created.
    if (point == nullptr || pointLength == 0)
        return SC_E_KEY_CONTAINS_NO_DATA;

    // id-ecPublicKey with the named curve, the point as the BIT STRING (RFC 5480).
    Bytes encoding;
    try {
        ECPublicKey publicKey;
        SubPubKeyInfo info;
        // The third argument 0 is the count of unused bits, since a point is whole bytes. The
        // identifier goes both into the key and into the algorithm parameters around it.
        if (publicKey.setBits(point, static_cast<int>(pointLength), 0) != 1 || !publicKey.setNamedCurve(identifier) ||
            !info.setECKey(publicKey, &identifier) || info.encode(encoding) <= 0)
            return SC_E_INVALID_DATA_FORMAT;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    if (encoding.size() > 0xFFFF)
        return SC_E_INVALID_DATA_FORMAT;

    const std::uint16_t fileId = path[pathLength - 1];
    rv = SelectDirectoryByPath(path, pathLength - 1, nullptr);
    if (rv != SC_OK)
        return rv;
    // A probe for an existing file. Just SC_E_FILE_NOT_FOUND lets the export go on; success and
    // every other status end it, so an existing file is not overwritten.
    if (SelectEf(fileId, nullptr) != SC_E_FILE_NOT_FOUND)
        return SC_IAS_OBJECT_EXISTS;
    // Selected a second time so that the file is created in the intended directory, whatever the
    // probe did to the card's current selection.
    rv = SelectDirectoryByPath(path, pathLength - 1, nullptr);
    if (rv == SC_OK)
        rv = CreateBinaryFile(static_cast<std::uint32_t>(encoding.size()), fileId, SC_LIFE_CYCLE_ACTIVATED,
                              static_cast<std::uint32_t>(accessTemplate), rules, nullptr);
    // UpdateWholeFile gets no file id, and CreateBinaryFile does not select the file when its
    // header argument is null. The write therefore depends on the new file being current after its
    // creation.
    if (rv == SC_OK)
        rv = UpdateWholeFile(encoding.data(), static_cast<std::uint32_t>(encoding.size()));
    return rv;
}
