/*
 * Finds, reports and changes the qualified signature objects of a card token: PIN, private key and
 * certificate. Recognition depends on the card family: SetCOS keys and certificates are known by
 * fixed file paths under 3F00/DF01, CosmopolIC ones by a user-consent key tied to the qualified
 * PIN; other families have neither. The recognisers feed the status word and the create, delete
 * and change entry points, which answer CKR_QUALIFIED_NOT_CONCERNED for objects that are not
 * theirs. Access rights are read from file headers before a change, and card transactions keep the
 * file selection stable between steps.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/qualified_part.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15certlist.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15keylist.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15prvkeylist.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_filehdr_access.h"
#include "libsmartcard/sc_reader.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_services.h"

namespace {

constexpr std::uint16_t kSignatureDir[] = {0x3F00, 0xDF01};
constexpr std::uint16_t kKeyFile[] = {0x3F00, 0xDF01, 0xEFD5};
constexpr std::uint16_t kCertificateFile[] = {0x3F00, 0xDF01, 0xC000};
constexpr std::uint16_t kRootKeyFile[] = {0x3F00, 0xDF01, 0xB000};
constexpr std::uint16_t kCertificateId = 0xC000;

// The template's identifier and value, by the generic alias first.
constexpr std::int32_t kGenericId = static_cast<std::int32_t>(0xFF000001u);
constexpr std::int32_t kGenericValue = static_cast<std::int32_t>(0xFF000002u);

// Headers are given back through Release, not delete; the pointer type built on this does so on
// every return path.
struct HeaderRelease {
    void operator()(SCFileHeader *header) const
    {
        if (header) header->Release();
    }
};
using HeaderPtr = std::unique_ptr<SCFileHeader, HeaderRelease>;

// These three statuses end a scan of the card, whereas other failures to select a file are often
// read as "not there"; mixing them up would report a removed card as an empty one.
bool cardGone(ScStatus r) { return r == SC_E_READER_NOT_AVAILABLE || r == SC_E_NO_SMARTCARD || r == SC_E_CARD_REMOVED; }

// A null card and a failed or zero type query both become the generic family, so no
// family-specific branch runs for them.
std::uint32_t familyOf(SCCard *card)
{
    const ScStatus type = card ? card->GetCardType(nullptr) : 0;
    return type > 0 ? static_cast<std::uint32_t>(type) : SC_CARD_TYPE_GENERIC;
}

std::uint32_t familyOf(SCPkcs15App &application) { return familyOf(application.GetAppCard()); }

std::uint32_t classOf(SCPkcs15App &application, const ASNobject *object)
{
    const ScStatus c = object ? application.GetObjectType(object) : -1;
    return c > 0 ? static_cast<std::uint32_t>(c) : 0;
}

// The masks ignore the top byte for private keys and the top two for certificates, so any kind
// built on the base class passes.
bool isPrivateKeyClass(std::uint32_t code) { return (code & 0x00FFFFFF) == SC_PKCS15_CLASS_BASE_PRIVATE_KEY; }
bool isCertificateClass(std::uint32_t code) { return (code & 0x0000FFFF) == SC_PKCS15_CLASS_BASE_CERTIFICATE; }

// The whole path must match, not just a prefix: {3F00, DF01} rejects {3F00, DF01, C000} because
// the counts, 2 and 3, differ.
bool pathIs(ASNPkcs15Path *path, std::initializer_list<std::uint16_t> expected)
{
    if (!path) return false;
    unsigned short ids[8] = {};
    const int count = path->getFileIds(ids, 8);
    return count == static_cast<int>(expected.size()) && std::equal(expected.begin(), expected.end(), ids);
}

// The cast is unchecked, so callers establish with isPinObject first that the object is a PIN
// record.
SCPkcs15PinObject &pinRecord(const ASNobject *pin)
{
    return *static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pin));
}

bool isPinObject(SCPkcs15App &application, const ASNobject *pin)
{
    return pin && application.IsAuthObject(pin) && classOf(application, pin) == SC_PKCS15_CLASS_PIN;
}

bool isOrdinaryPin(const ASNobject *pin)
{
    return (pinRecord(pin).typeAttributes.pinFlags.toUint() & (PKCS15_PIN_UNBLOCKING_PIN | PKCS15_PIN_SO_PIN)) == 0;
}

bool pinInSignatureDirectory(const ASNobject *pin)
{
    ASNPkcs15PinAttributes &attributes = pinRecord(pin).typeAttributes;
    return attributes.wasPath && pathIs(&attributes.path, {0x3F00, 0xDF01});
}

bool labelNamesQualified(SCPkcs15App &application, const ASNobject *pin)
{
    SCPkcs15ObjectAttribute label(static_cast<std::int32_t>(SC_PKCS15_ATTR_LABEL));
    if (application.GetAttribute(pin, &label) < 0) return false;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = label.GetData(length);
    if (!bytes) return false;
    std::string text(reinterpret_cast<const char *>(bytes), length);
    // The unsigned char parameter keeps bytes above 0x7F, as in UTF-8 letters, in the range
    // tolower accepts. The Polish stem searched for below is cut short so that different endings
    // match, as in "Podpis Kwalifikowany".
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("kwalifikowan") != std::string::npos || text.find("qualified") != std::string::npos;
}

// The attribute read into `out`; false when the object has none.
bool readAttribute(SCPkcs15App &application, const ASNobject *object, std::uint32_t type,
                   SCPkcs15ObjectAttribute &out)
{
    out.SetType(static_cast<std::int32_t>(type));
    return application.GetAttribute(object, &out) >= 0;
}

// A private key with user consent, protected by the PIN whose identifier is `pinAuthId`.
bool consentKeyOf(SCPkcs15App &application, const ASNobject *key, const SCPkcs15ObjectAttribute &pinAuthId)
{
    SCPkcs15ObjectAttribute authId, consent;
    // The link between key and PIN is the identifier: the key's AUTH_ID must hold the same bytes
    // as the PIN's AUTH_OBJECT_ID.
    if (!readAttribute(application, key, SC_PKCS15_ATTR_AUTH_ID, authId) || authId.CompareBytes(pinAuthId) != 0)
        return false;
    std::uint32_t value = 0;
    // Consent counts only as a non-zero integer; a missing attribute or one stored in another form
    // means no consent.
    return readAttribute(application, key, SC_PKCS15_ATTR_USER_CONSENT, consent) &&
           consent.GetStoreType() == SCPkcs15ObjectAttribute::integer && consent.GetInt(value) && value != 0;
}

bool qualifiedPinId(SCPkcs15App &application, SCPkcs15ObjectAttribute &authId)
{
    ASNobject *pin = nullptr;
    return FindQualifiedPin(application, &pin) >= 0 && pin &&
           readAttribute(application, pin, SC_PKCS15_ATTR_AUTH_OBJECT_ID, authId);
}

// The objects of a class pattern (a zero byte matches any value).
ScStatus findOfClass(SCPkcs15App &application, std::uint32_t pattern, TypedPointerList<ASNobject> &found)
{
    SCPkcs15ObjectAttributeList templ;
    if (!templ.AddInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_CLASS), pattern)) return SC_E_NO_MEMORY;
    return application.FindObjects(&templ, found, false);
}

// The first private key with user consent protected by the qualified PIN (CosmopolIC).
ScStatus findConsentKey(SCPkcs15App &application, const SCPkcs15ObjectAttribute &pinAuthId, ASNobject **key)
{
    *key = nullptr;
    TypedPointerList<ASNobject> found(0);
    const ScStatus r = findOfClass(application, SC_PKCS15_CLASS_BASE_PRIVATE_KEY, found);
    if (r < 0) return r;
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        ASNobject *candidate = found.GetNext(pos);
        if (consentKeyOf(application, candidate, pinAuthId)) {
            *key = candidate;
            break;
        }
    }
    // Finding no key is still SC_OK with a null `*key`, so callers test both.
    return SC_OK;
}

CK_RV searchFailure(ScStatus r)
{
    if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    if (cardGone(r)) return CKR_DEVICE_REMOVED;
    return MapScErrorToCkr(r);
}

// Whether a byte of `bytes` is neither 00, FF nor the erased byte.
bool holdsData(const std::uint8_t *bytes, std::size_t length, std::uint8_t erased)
{
    return std::any_of(bytes, bytes + length,
                       [erased](std::uint8_t b) { return b != 0x00 && b != 0xFF && b != erased; });
}

std::uint8_t erasedByteOf(SCCard &card)
{
    SCCardInfo info;
    std::memset(&info, 0, sizeof info);
    // The PIN pad byte serves as the erased-byte value. If the card info cannot be read, 0 is
    // used, which holdsData ignores anyway.
    return card.GetCardInfo(&info) >= 0 ? info.pinPadByte : 0;
}

// The file at `path` with its header; a missing file is SC_E_FILE_NOT_FOUND.
ScStatus selectWithHeader(SCCard &card, const std::uint16_t *path, int count, HeaderPtr &header)
{
    SCFileHeader *raw = nullptr;
    const ScStatus r = card.SelectFileByPath(path, count, &raw);
    // Taken over before the status is looked at, so a header delivered together with a failure is
    // released as well.
    header.reset(raw);
    return r;
}

// Whether the first 32 bytes of the selected file hold data.
ScStatus selectedFileHoldsData(SCCard &card, const SCFileHeader *header, std::uint8_t erased)
{
    std::uint8_t bytes[32];
    // The buffer starts as erased bytes so that the part a short file does not fill cannot pass
    // for data: of a 10-byte file 10 bytes are read and the other 22 stay erased. The result is 1
    // for data, 0 for none or for an empty or headerless file, and negative on failure.
    std::memset(bytes, erased, sizeof bytes);
    const std::uint32_t size = header ? header->GetFileSize() : 0;
    if (size == 0) return 0;
    const ScStatus r = card.ReadBinary(0, bytes, std::min<std::uint32_t>(size, sizeof bytes));
    if (r < 0) return r;
    return holdsData(bytes, sizeof bytes, erased) ? 1 : 0;
}

bool isActivated(const SCFileHeader *header) { return header && header->GetLifeCycle() == SC_LIFE_CYCLE_ACTIVATED; }

// The rule of one operation of a header holds `reference` (none for FF).
bool ruleHolds(const SCFileHeader &header, std::uint32_t operation, const SCCardProfile *layout,
               std::uint16_t base, std::uint8_t reference)
{
    // An unused reference must be stopped here, since it would otherwise be merged into the base
    // and looked up as a real key or PIN.
    if (reference == SC_PD_UNUSED) return false;
    SCAccessCondition rule(operation);
    return header.GetAccessCondition(&rule, layout) >= 0 && rule.Contains(static_cast<std::uint16_t>(base | reference));
}

// ERASE BINARY or UPDATE BINARY of C000 in the selected signature directory.
ScStatus eraseCertificateFile(SCCard &card)
{
    if (familyOf(&card) != SC_CARD_TYPE_SETCOS441) return SC_E_CARD_UNSUPPORTED;
    SCCardTransaction lock(card, true);
    // The full path is used, so the erasure does not depend on what was selected before. The
    // content goes, the file itself stays.
    ScStatus r = card.SelectFileByPath(kCertificateFile, 3, nullptr);
    if (r < 0) return r;
    return card.EraseBinary(0, 0);
}

ScStatus writeCertificateFile(SCCard &card, const std::uint8_t *value, std::uint32_t length)
{
    if (familyOf(&card) != SC_CARD_TYPE_SETCOS441) return SC_E_CARD_UNSUPPORTED;
    SCCardTransaction lock(card, true);
    // C000 is selected relative to the current directory, so DF01 must be selected already;
    // WriteQualifiedCertificate does that and holds an outer transaction across this call.
    ScStatus r = card.SelectFileById(kCertificateId, nullptr);
    if (r < 0) return r;
    // Pieces are at most 128 bytes, fewer if the reader takes less, and at least 1 so that the
    // loop advances. A value of 300 bytes goes out at offsets 0, 128 and 256 with 128, 128 and 44
    // bytes. A failure midway leaves the earlier pieces on the card.
    std::uint32_t piece = 128;
    if (const SCReader *reader = card.GetConnectedReader())
        piece = std::max<std::uint32_t>(1, std::min<std::uint32_t>(piece, reader->GetMaxCommandLength()));
    for (std::uint32_t offset = 0; offset < length; offset += piece) {
        r = card.UpdateBinary(offset, value + offset, std::min(piece, length - offset));
        if (r < 0) return r;
    }
    return SC_OK;
}

const SCPkcs15ObjectAttribute *firstOf(const SCPkcs15ObjectAttributeList &list, std::initializer_list<std::int32_t> types)
{
    for (std::int32_t type : types)
        if (const SCPkcs15ObjectAttribute *a = list.Find(type)) return a;
    return nullptr;
}

// Whether a qualified certificate may be deleted or changed.
bool certificateChangeAllowed(std::uint32_t flags)
{
    // Update by PIN suffices alone; without it the PIN must be able both to delete and to create,
    // so delete alone gives false.
    return (flags & QUALIFIED_UPDATE_BY_PIN) ||
           (flags & (QUALIFIED_DELETE_BY_PIN | QUALIFIED_CREATE_BY_PIN)) == (QUALIFIED_DELETE_BY_PIN | QUALIFIED_CREATE_BY_PIN);
}

CK_RV setcosCharacteristics(SCPkcs15App &application, SCCard &card, CK_FLAGS &word, QualifiedReport mode)
{
    ASNobject *pin = nullptr;
    // Only lack of memory ends the report with an error here; other failures count as no PIN, and
    // then the PIN-only mode returns with the word unchanged.
    const ScStatus found = FindQualifiedPin(application, &pin);
    if (found == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    const bool hasPin = found >= 0 && pin;
    if (!hasPin && mode == QualifiedReport::WithPinOnly) return CKR_OK;
    if (hasPin) word |= CKF_KALVEX_QUAL_SIGGDIR_VISIBLE;

    const std::uint8_t erased = erasedByteOf(card);
    {
        // One transaction spans all selections and reads, since each read works on the file
        // selected just before it; it ends before the object searches.
        SCCardTransaction lock(card, true);
        struct FileBits {
            const std::uint16_t *path;
            int count;
            CK_FLAGS present, initiated, activated;
        } const files[] = {
            {kSignatureDir, 2, CKF_KALVEX_QUAL_SIGGDIR_PRESENT, 0, CKF_KALVEX_QUAL_SIGGDIR_ACTIVATED},
            {kKeyFile, 3, CKF_KALVEX_QUAL_USERPRVKEY_PRESENT, CKF_KALVEX_QUAL_USERPRVKEY_INITIATED,
             CKF_KALVEX_QUAL_USERPRVKEY_ACTIVATED},
            {kCertificateFile, 3, CKF_KALVEX_QUAL_USERCERT_PRESENT, CKF_KALVEX_QUAL_USERCERT_INITIATED,
             CKF_KALVEX_QUAL_USERCERT_ACTIVATED},
            {kRootKeyFile, 3, CKF_KALVEX_QUAL_ROOTPUBKEY_PRESENT, CKF_KALVEX_QUAL_ROOTPUBKEY_INITIATED,
             CKF_KALVEX_QUAL_ROOTPUBKEY_ACTIVATED},
        };
        for (const FileBits &f : files) {
            HeaderPtr header;
            ScStatus r = selectWithHeader(card, f.path, f.count, header);
            if (cardGone(r)) return CKR_DEVICE_REMOVED;
            // Failures other than a lost card leave this file's bits clear and go on, so one
            // absent or unreadable file does not hide the rest.
            if (r < 0) continue;
            word |= f.present;
            if (isActivated(header.get())) word |= f.activated;
            // The comparison is of array addresses, enough because the table holds the constants
            // themselves. The key file is judged by its public key, not by its raw bytes: modulus
            // and exponent must be non-zero and the state neither 0 nor -1.
            if (f.path == kKeyFile) {
                std::uint32_t modulus = 0, exponent = 0;
                int state = 0;
                r = card.ReadPublicKey(&modulus, &exponent, nullptr, nullptr, &state);
                if (cardGone(r)) return CKR_DEVICE_REMOVED;
                if (r >= 0 && modulus && exponent && state != 0 && state != -1) word |= f.initiated;
            } else if (f.initiated) {
                r = selectedFileHoldsData(card, header.get(), erased);
                if (cardGone(r)) return CKR_DEVICE_REMOVED;
                if (r == 1) word |= f.initiated;
            }
        }
    }

    struct Search {
        std::uint32_t pattern;
        CK_FLAGS bit;
        bool (*qualified)(SCPkcs15App &, const ASNobject *);
    } const searches[] = {
        {SC_PKCS15_CLASS_BASE_PRIVATE_KEY, CKF_KALVEX_QUAL_USERPRVKEY_VISIBLE, IsQualifiedKey},
        {SC_PKCS15_CLASS_BASE_CERTIFICATE, CKF_KALVEX_QUAL_USERCERT_VISIBLE, IsQualifiedCertificate},
        // No public key of a token is the qualified root key; only failures count.
        {SC_PKCS15_CLASS_BASE_PUBLIC_KEY, 0, nullptr},
    };
    for (const Search &s : searches) {
        TypedPointerList<ASNobject> objects(0);
        const ScStatus r = findOfClass(application, s.pattern, objects);
        if (r < 0) return searchFailure(r);
        // One hit sets the bit and ends the loop; the null predicate of the public-key entry skips
        // it altogether, though the search before it can still fail the report.
        for (ListPosition pos = objects.GetHeadPosition(); pos && s.qualified;) {
            if (s.qualified(application, objects.GetNext(pos))) {
                word |= s.bit;
                break;
            }
        }
    }
    return CKR_OK;
}

CK_RV cosmopolicCharacteristics(SCPkcs15App &application, CK_FLAGS &word)
{
    SCPkcs15ObjectAttribute pinAuthId;
    // No file of the signature directory is selected for this family: the bits follow from the
    // PKCS#15 objects. Without a qualified PIN the word stays empty.
    if (!qualifiedPinId(application, pinAuthId)) return CKR_OK;
    word |= CKF_KALVEX_QUAL_PART_EMPTY;
    ASNobject *key = nullptr;
    ScStatus r = findConsentKey(application, pinAuthId, &key);
    if (r < 0) return searchFailure(r);
    if (!key) return CKR_OK;
    word |= CKF_KALVEX_QUAL_USERPRVKEY_PRESENT | CKF_KALVEX_QUAL_USERPRVKEY_INITIATED |
            CKF_KALVEX_QUAL_USERPRVKEY_ACTIVATED | CKF_KALVEX_QUAL_USERPRVKEY_VISIBLE;
    ASNobject *certificate = nullptr;
    r = application.FindCertificateForKey(key, &certificate, 15);
    // Certificate and directory bits depend on the certificate alone. A failed search matters only
    // for lack of memory or a lost card; otherwise the key bits are reported without it.
    if (r >= 0 && certificate)
        word |= CKF_KALVEX_QUAL_USERCERT_PRESENT | CKF_KALVEX_QUAL_USERCERT_INITIATED |
                CKF_KALVEX_QUAL_USERCERT_ACTIVATED | CKF_KALVEX_QUAL_USERCERT_VISIBLE |
                CKF_KALVEX_QUAL_SIGGDIR_PRESENT | CKF_KALVEX_QUAL_SIGGDIR_ACTIVATED | CKF_KALVEX_QUAL_SIGGDIR_VISIBLE;
    else if (r == SC_E_NO_MEMORY || cardGone(r))
        return searchFailure(r);
    return CKR_OK;
}

}  // namespace

bool IsQualifiedPin(SCPkcs15App &application, const ASNobject *pin)
{
    if (!isPinObject(application, pin) || !isOrdinaryPin(pin)) return false;
    // Directory and reference must both fit: reference 0x81 has the 0x80 bit, 0x01 has not. The
    // label is a fallback for families other than SetCOS.
    if (pinInSignatureDirectory(pin) && (application.GetPinReference(pin) & 0x80) != 0) return true;
    return familyOf(application) != SC_CARD_TYPE_SETCOS441 && labelNamesQualified(application, pin);
}

ScStatus FindQualifiedPin(SCPkcs15App &application, ASNobject **pin)
{
    *pin = nullptr;
    TypedPointerList<ASNobject> found(0);
    const ScStatus r = findOfClass(application, SC_PKCS15_CLASS_PIN, found);
    if (r < 0) return r;
    // Here the place in the signature directory decides; the 0x80 bit of the reference that
    // IsQualifiedPin asks for is not needed.
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        ASNobject *candidate = found.GetNext(pos);
        if (isPinObject(application, candidate) && isOrdinaryPin(candidate) && pinInSignatureDirectory(candidate)) {
            *pin = candidate;
            return SC_OK;
        }
    }
    // Any candidate in the directory was already returned, so this second pass can only match by
    // label.
    if (familyOf(application) == SC_CARD_TYPE_COSMOPOLIC) {
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            ASNobject *candidate = found.GetNext(pos);
            if (IsQualifiedPin(application, candidate)) {
                *pin = candidate;
                return SC_OK;
            }
        }
    }
    return SC_E_PKCS15_PIN_NOT_FOUND;
}

bool IsQualifiedKey(SCPkcs15App &application, const ASNobject *object)
{
    if (classOf(application, object) != SC_PKCS15_CLASS_RSA_PRIVATE_KEY) return false;
    auto *key = static_cast<ASNPkcs15PrivateKeyType *>(const_cast<ASNobject *>(object));
    if (key->getValueChoice() != 0) return false;
    switch (familyOf(application)) {
    case SC_CARD_TYPE_SETCOS441: return pathIs(key->getValuePath(), {0x3F00, 0xDF01, 0xEFD5});
    case SC_CARD_TYPE_COSMOPOLIC: {
        SCPkcs15ObjectAttribute pinAuthId;
        return qualifiedPinId(application, pinAuthId) && consentKeyOf(application, object, pinAuthId);
    }
    default: return false;
    }
}

bool IsQualifiedCertificate(SCPkcs15App &application, const ASNobject *object)
{
    if (classOf(application, object) != SC_PKCS15_CLASS_X509_CERTIFICATE) return false;
    auto *certificate = static_cast<ASNPkcs15X509CertificateObject *>(const_cast<ASNobject *>(object));
    switch (familyOf(application)) {
    case SC_CARD_TYPE_SETCOS441:
        // The path may be read only when the choice holds the indirect form; a certificate stored
        // directly in the record does not qualify.
        return certificate->typeAttributes.value.m_chosenObject == &certificate->typeAttributes.value.indirect &&
               pathIs(&certificate->typeAttributes.value.indirect, {0x3F00, 0xDF01, 0xC000});
    case SC_CARD_TYPE_COSMOPOLIC: {
        SCPkcs15ObjectAttribute pinAuthId;
        ASNobject *key = nullptr;
        // Only the first matching consent key is compared, and the certificate belongs to it when
        // the public keys are byte-equal; the identifiers of key and certificate are not
        // consulted.
        if (!qualifiedPinId(application, pinAuthId) || findConsentKey(application, pinAuthId, &key) < 0 || !key)
            return false;
        SCPkcs15ObjectAttribute keyPublic, certificatePublic;
        return readAttribute(application, key, SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY, keyPublic) &&
               readAttribute(application, object, SC_PKCS15_ATTR_CERT_PUBLIC_KEY, certificatePublic) &&
               keyPublic.CompareBytes(certificatePublic) == 0;
    }
    default: return false;
    }
}

int ClassifyQualifiedObject(SCPkcs15App &application, const ASNobject *object)
{
    if (IsQualifiedKey(application, object)) return QUALIFIED_KEY;
    if (IsQualifiedCertificate(application, object)) return QUALIFIED_CERTIFICATE;
    return QUALIFIED_NONE;
}

// Gives 1 for data, 0 for none or for a missing file, and a negative status otherwise. Callers
// compare with 1.
ScStatus HasQualifiedCertificateData(SCCard &card)
{
    const std::uint8_t erased = erasedByteOf(card);
    SCCardTransaction lock(card, true);
    HeaderPtr header;
    ScStatus r = selectWithHeader(card, kCertificateFile, 3, header);
    if (r == SC_E_FILE_NOT_FOUND) return 0;
    if (r < 0) return r;
    return selectedFileHoldsData(card, header.get(), erased);
}

// Returns the bits in the status itself: negative is an error, zero or more is a flag word. The
// rules come from the headers of the directory and the certificate file and are matched against
// the application's user PIN and directory key.
ScStatus GetQualifiedAccessFlags(SCPkcs15App &application)
{
    SCCard *card = application.GetAppCard();
    if (!card) return SC_E_BAD_USAGE;
    const SCCardProfile *layout = application.GetSecurityReferences();
    const std::uint8_t user = GetAppPinReference(&application);
    const std::uint8_t directory = GetAppKeyReference(&application);

    SCCardTransaction lock(*card, true);
    HeaderPtr dirHeader;
    ScStatus r = selectWithHeader(*card, kSignatureDir, 2, dirHeader);
    if (r == SC_E_FILE_NOT_FOUND) return static_cast<ScStatus>(QUALIFIED_NO_CERTIFICATE_FILE);
    if (r < 0) return r;
    std::uint32_t flags = 0;
    if (dirHeader && dirHeader->GetLifeCycle() == SC_LIFE_CYCLE_INITIALISATION) flags |= QUALIFIED_DIR_IN_INITIALISATION;
    HeaderPtr fileHeader;
    r = selectWithHeader(*card, kCertificateFile, 3, fileHeader);
    // A missing file is not an error; the create rights of the directory are still collected
    // below.
    if (r == SC_E_FILE_NOT_FOUND) {
        flags |= QUALIFIED_NO_CERTIFICATE_FILE;
    } else if (r < 0) {
        return r;
    } else if (fileHeader) {
        if (fileHeader->GetLifeCycle() == SC_LIFE_CYCLE_INITIALISATION) flags |= QUALIFIED_FILE_IN_INITIALISATION;
        if (ruleHolds(*fileHeader, SC_AC_OP_UPDATE, layout, SC_AC_KEY, directory)) flags |= QUALIFIED_UPDATE_BY_KEY;
        if (ruleHolds(*fileHeader, SC_AC_OP_DELETE_SELF, layout, SC_AC_KEY, directory)) flags |= QUALIFIED_DELETE_BY_KEY;
        if (ruleHolds(*fileHeader, SC_AC_OP_UPDATE, layout, SC_AC_PIN, user)) flags |= QUALIFIED_UPDATE_BY_PIN;
        if (ruleHolds(*fileHeader, SC_AC_OP_DELETE_SELF, layout, SC_AC_PIN, user)) flags |= QUALIFIED_DELETE_BY_PIN;
    }
    if (dirHeader) {
        if (ruleHolds(*dirHeader, SC_AC_OP_CREATE_EF, layout, SC_AC_KEY, directory)) flags |= QUALIFIED_CREATE_BY_KEY;
        if (ruleHolds(*dirHeader, SC_AC_OP_CREATE_EF, layout, SC_AC_PIN, user)) flags |= QUALIFIED_CREATE_BY_PIN;
    }
    return static_cast<ScStatus>(flags);
}

// `*flags` is zeroed first and filled only on CKR_OK, so bits gathered before a failure do not
// reach the caller. Families without a qualified part succeed with 0.
CK_RV GetQualifiedPartCharacteristics(SCPkcs15App &application, CK_FLAGS *flags, QualifiedReport mode)
{
    *flags = 0;
    SCCard *card = application.GetAppCard();
    if (!card) return CKR_GENERAL_ERROR;
    CK_FLAGS word = 0;
    CK_RV rv = CKR_OK;
    switch (familyOf(card)) {
    case SC_CARD_TYPE_SETCOS441: rv = setcosCharacteristics(application, *card, word, mode); break;
    case SC_CARD_TYPE_COSMOPOLIC: rv = cosmopolicCharacteristics(application, word); break;
    default: break;
    }
    if (rv == CKR_OK) *flags = word;
    return rv;
}

CK_RV CreateQualifiedCertificate(SCPkcs15App &application, const SCPkcs15ObjectAttributeList &templ,
                                 ASNobject **created)
{
    // The certificate is tied to its key by identifier, so without one it cannot be matched and is
    // treated as not qualified.
    const SCPkcs15ObjectAttribute *id =
        firstOf(templ, {kGenericId, static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_ID),
                        static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_ID)});
    std::uint32_t idLength = 0;
    const std::uint8_t *idBytes = id ? id->GetData(idLength) : nullptr;
    if (!idBytes || idLength == 0) return CKR_QUALIFIED_NOT_CONCERNED;

    SCPkcs15ObjectAttributeList search;
    // The generic alias finds key and certificate objects alike, and the loop below needs both.
    SCPkcs15ObjectAttribute *searchId = search.NewAttribute(kGenericId);
    if (!searchId || !searchId->SetData(idBytes, idLength)) return CKR_HOST_MEMORY;
    TypedPointerList<ASNobject> found(0);
    const ScStatus r = application.FindObjects(&search, found, false);
    if (r < 0) return MapScErrorToCkr(r);

    bool keyFound = false;
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        ASNobject *object = found.GetNext(pos);
        const std::uint32_t code = classOf(application, object);
        if (isPrivateKeyClass(code) && IsQualifiedKey(application, object)) {
            // The loop goes on after the key, since a filled qualified certificate later in the
            // list still changes the answer.
            keyFound = true;
        } else if (isCertificateClass(code) && IsQualifiedCertificate(application, object) &&
                   application.GetAppCard() && HasQualifiedCertificateData(*application.GetAppCard()) == 1) {
            // The qualified certificate is there already; this one is an ordinary one.
            return CKR_QUALIFIED_NOT_CONCERNED;
        }
    }
    if (!keyFound) return CKR_QUALIFIED_NOT_CONCERNED;
    const ScStatus flags = GetQualifiedAccessFlags(application);
    // A failure to read the rights and a missing update right for the PIN both end as not
    // concerned, before anything is written.
    if (flags < 0 || (static_cast<std::uint32_t>(flags) & QUALIFIED_UPDATE_BY_PIN) == 0)
        return CKR_QUALIFIED_NOT_CONCERNED;
    return WriteQualifiedCertificate(application, templ, created, static_cast<std::uint32_t>(flags));
}

CK_RV WriteQualifiedCertificate(SCPkcs15App &application, const SCPkcs15ObjectAttributeList &templ,
                                ASNobject **created, std::uint32_t accessFlags)
{
    SCCard *card = application.GetAppCard();
    if (!card) return MapScErrorToCkr(SC_E_BAD_USAGE);
    // Held from the first check to the creation of the record, so that the empty-file test, the
    // selection of DF01 and the write see the same card state.
    SCCardTransaction lock(*card, true);
    // The qualified certificate is written once.
    if (HasQualifiedCertificateData(*card) == 1) return CKR_TOKEN_WRITE_PROTECTED;
    HeaderPtr dirHeader;
    ScStatus r = selectWithHeader(*card, kSignatureDir, 2, dirHeader);
    if (cardGone(r)) return CKR_DEVICE_REMOVED;
    if (r == SC_E_FILE_NOT_FOUND) return CKR_TOKEN_WRITE_PROTECTED;
    if (r < 0) return CKR_DEVICE_ERROR;

    const SCPkcs15ObjectAttribute *value =
        firstOf(templ, {kGenericValue, static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_VALUE)});
    if (!value) return CKR_TEMPLATE_INCOMPLETE;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = value->GetValue(length);
    if (length > 0xFFFF) return CKR_GENERAL_ERROR;
    if (accessFlags & QUALIFIED_NO_CERTIFICATE_FILE) return CKR_TOKEN_WRITE_PROTECTED;
    if ((accessFlags & QUALIFIED_UPDATE_BY_PIN) == 0) return CKR_TOKEN_WRITE_PROTECTED;

    constexpr std::uint32_t byKey = QUALIFIED_UPDATE_BY_KEY | QUALIFIED_DELETE_BY_KEY | QUALIFIED_CREATE_BY_KEY;
    constexpr std::uint32_t byPin = QUALIFIED_UPDATE_BY_PIN | QUALIFIED_DELETE_BY_PIN | QUALIFIED_CREATE_BY_PIN;
    r = SC_OK;
    // Resizing needs one holder, key or PIN, with all three rights. If the PIN can update and
    // delete but only the key can create, neither set is complete and the file keeps its size.
    if ((accessFlags & byKey) == byKey || (accessFlags & byPin) == byPin) r = card->ResizeFile(kCertificateId, length);
    if (r >= 0) r = writeCertificateFile(*card, bytes, length);

    if (r >= 0) {
        // The template is const, so a working list takes its entries and, when it has no flags, an
        // attribute of 0. `added` is declared outside the condition and lives until the object is
        // created.
        SCPkcs15ObjectAttributeList attributes(0);
        for (ListPosition pos = templ.GetHeadPosition(); pos;)
            if (!attributes.AddTail(templ.GetNext(pos))) return CKR_HOST_MEMORY;
        SCPkcs15ObjectAttributeList added;
        if (!templ.Find(static_cast<std::int32_t>(SC_PKCS15_ATTR_FLAGS))) {
            SCPkcs15ObjectAttribute *flags = added.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_FLAGS));
            if (!flags || !flags->SetFlagsValue(0, 0) || !attributes.AddTail(flags)) return CKR_HOST_MEMORY;
        }
        // The record is made only after the value is on the card, so a failed write leaves no new
        // object pointing at C000.
        return MapScErrorToCkr(application.CreateCertificateObjectAt(&attributes, kCertificateFile, 3, created));
    }
    // From here on only a failed resize or write is translated; a denied access is reported as a
    // missing login.
    if (r == SC_E_FILE_TOO_SMALL) return CKR_DEVICE_MEMORY;
    if (cardGone(r)) return CKR_DEVICE_REMOVED;
    if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    if (r == SC_E_ACCESS_DENIED) return CKR_USER_NOT_LOGGED_IN;
    if (r == SC_E_FILE_NOT_FOUND) return CKR_KALVEX_QUALIFIED_TOKEN_NOT_INITIATED;
    return CKR_DEVICE_ERROR;
}

// Beyond checking, this also carries out the deletion on SetCOS cards. Qualified keys are refused
// there; certificates need the rights tested by certificateChangeAllowed.
CK_RV CheckQualifiedDelete(SCPkcs15App &application, ASNobject *object)
{
    if (familyOf(application) != SC_CARD_TYPE_SETCOS441) return CKR_QUALIFIED_NOT_CONCERNED;
    const int kind = ClassifyQualifiedObject(application, object);
    if (kind == QUALIFIED_NONE) return CKR_QUALIFIED_NOT_CONCERNED;
    if (kind == QUALIFIED_KEY) return CKR_TOKEN_WRITE_PROTECTED;
    const ScStatus flags = GetQualifiedAccessFlags(application);
    if (flags < 0) return CKR_QUALIFIED_NOT_CONCERNED;
    if (!certificateChangeAllowed(static_cast<std::uint32_t>(flags))) return CKR_TOKEN_WRITE_PROTECTED;
    SCCard *card = application.GetAppCard();
    // The file is erased first: if that fails, the record stays and the certificate is still
    // listed.
    ScStatus r = card ? eraseCertificateFile(*card) : SC_E_BAD_USAGE;
    // The record goes, its value file (the fixed C000) stays.
    if (r >= 0) r = application.DeleteObject(object, false);
    return MapScErrorToCkr(r);
}

// Carries out the change as well when it is allowed, under the same rights as deletion.
// CKR_QUALIFIED_NOT_CONCERNED means that nothing was changed.
CK_RV CheckQualifiedSetAttributes(SCPkcs15App &application, ASNobject *object,
                                  const SCPkcs15ObjectAttributeList &attributes)
{
    if (familyOf(application) != SC_CARD_TYPE_SETCOS441) return CKR_QUALIFIED_NOT_CONCERNED;
    const int kind = ClassifyQualifiedObject(application, object);
    if (kind == QUALIFIED_NONE) return CKR_QUALIFIED_NOT_CONCERNED;
    if (kind == QUALIFIED_KEY) return CKR_TOKEN_WRITE_PROTECTED;
    const ScStatus flags = GetQualifiedAccessFlags(application);
    if (flags < 0) return CKR_QUALIFIED_NOT_CONCERNED;
    if (!certificateChangeAllowed(static_cast<std::uint32_t>(flags))) return CKR_TOKEN_WRITE_PROTECTED;
    const ScStatus r = application.SetObjectAttributes(object, attributes);
    if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    if (r == SC_E_PKCS15_INVALID_HANDLE) return CKR_OBJECT_HANDLE_INVALID;
    return MapScErrorToCkr(r);
}
