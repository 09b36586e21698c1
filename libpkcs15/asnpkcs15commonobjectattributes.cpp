#include "libpkcs15/asnpkcs15commonobjectattributes.h"

#include <new>

#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

namespace {

constexpr const char *kUnit = "asnpkcs15commonobjectattributes";

constexpr std::uint8_t TAG_UTF8STRING = 0x0C;
constexpr std::uint8_t TAG_BITSTRING = 0x03;
constexpr std::uint8_t TAG_OCTETSTRING = 0x04;
constexpr std::uint8_t TAG_OCTETSTRING_CONSTRUCTED = 0x24;
constexpr std::uint8_t TAG_INTEGER = 0x02;

// Fields in encoding order.
enum Field { kLabel, kObjectFlags, kAuthId, kUserConsent, kAccessControlRules, kFieldCount };

int fieldOf(std::uint8_t tag) {
    switch (tag) {
        case TAG_UTF8STRING: return kLabel;
        case TAG_BITSTRING: return kObjectFlags;
        case TAG_OCTETSTRING:
        case TAG_OCTETSTRING_CONSTRUCTED: return kAuthId;
        case TAG_INTEGER: return kUserConsent;
        case TAG_SEQUENCE: return kAccessControlRules;
        default: return -1;
    }
}

// Object flags the bit-string reader refuses but cards write: no contents,
// or only a padding count of 8 to 127.
bool isToleratedFlags(ASNany &element) {
    if (element.contentLen == 0) return true;
    if (element.contentLen != 1) return false;
    const std::uint8_t count = element.contentData()[0];
    return count >= 8 && count <= 127;
}

}  // namespace

ASNPkcs15CommonObjectAttributes::ASNPkcs15CommonObjectAttributes(std::uint8_t t)
    : ASNsequenceF(t), accessControlRules(TAG_SEQUENCE) {}

ASNPkcs15CommonObjectAttributes::~ASNPkcs15CommonObjectAttributes() = default;

void ASNPkcs15CommonObjectAttributes::clear() {
    wasLabel = wasObjectFlags = wasAuthId = wasUserConsent = wasAccessControlRules = false;
    label.clear();
    objectFlags.clear();
    authId.clear();
    userConsent.clear();
    accessControlRules.clear();
}

int ASNPkcs15CommonObjectAttributes::read_contents(GenericFile &in, int length) {
    wasLabel = wasObjectFlags = wasAuthId = wasUserConsent = wasAccessControlRules = false;
    ASNobject *members[kFieldCount] = {&label, &objectFlags, &authId, &userConsent, &accessControlRules};
    bool *present[kFieldCount] = {&wasLabel, &wasObjectFlags, &wasAuthId, &wasUserConsent, &wasAccessControlRules};
    int consumed = 0;
    int last = -1;
    ASNany element(TAG_ANY);
    for (int count = 0; count < kFieldCount && consumed < length; ++count) {
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        const int field = fieldOf(element.tag);
        // Each field at most once and in encoding order.
        if (field < 0 || field <= last) return 0;
        const int r = pkcs15asn::take(*members[field], element);
        if (r != 1) {
            if (field != kObjectFlags || r != 0 || !isToleratedFlags(element)) return r;
            objectFlags.clear();
        }
        *present[field] = true;
        last = field;
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15CommonObjectAttributes::write_contents(GenericFile &out) {
    ASNobject *members[kFieldCount] = {&label, &objectFlags, &authId, &userConsent, &accessControlRules};
    const bool present[kFieldCount] = {wasLabel, wasObjectFlags, wasAuthId, wasUserConsent, wasAccessControlRules};
    for (int i = 0; i < kFieldCount; ++i) {
        if (!present[i]) continue;
        const int r = members[i]->write(out);
        if (r < 1) return r;
    }
    return 1;
}

int ASNPkcs15CommonObjectAttributes::lenOfBody() {
    int total = 0;
    if (wasLabel) total += label.encodedLength();
    if (wasObjectFlags) total += objectFlags.encodedLength();
    if (wasAuthId) total += authId.encodedLength();
    if (wasUserConsent) total += userConsent.encodedLength();
    if (wasAccessControlRules) total += accessControlRules.encodedLength();
    return total;
}

void ASNPkcs15CommonObjectAttributes::hashContents(LaHash *hash) {
    if (wasLabel) label.hashEncoding(hash);
    if (wasObjectFlags) objectFlags.hashEncoding(hash);
    if (wasAuthId) authId.hashEncoding(hash);
    if (wasUserConsent) userConsent.hashEncoding(hash);
    if (wasAccessControlRules) accessControlRules.hashEncoding(hash);
}

ASNPkcs15CommonObjectAttributes &ASNPkcs15CommonObjectAttributes::operator=(
    const ASNPkcs15CommonObjectAttributes &other) {
    PKCS15_ASSERT(!(flags & ASN_FLAG_CONST), "!( flags & ASN_FLAG_CONST )", kUnit);
    if (this == &other) return *this;
    auto &source = const_cast<ASNPkcs15CommonObjectAttributes &>(other);
    wasLabel = other.wasLabel;
    wasObjectFlags = other.wasObjectFlags;
    wasAuthId = other.wasAuthId;
    wasUserConsent = other.wasUserConsent;
    wasAccessControlRules = other.wasAccessControlRules;
    if (wasLabel) label.copyFrom(source.label);
    if (wasObjectFlags) objectFlags.copyFrom(source.objectFlags);
    if (wasAuthId) authId.copyFrom(source.authId);
    if (wasUserConsent) userConsent.copyFrom(source.userConsent);
    if (wasAccessControlRules) accessControlRules.copyFrom(source.accessControlRules);
    return *this;
}

bool ASNPkcs15CommonObjectAttributes::set(const char *labelText, std::uint32_t flagBits,
                                          const std::uint8_t *authIdBytes, int authIdLength, int consent) {
    PKCS15_ASSERT(!(flags & ASN_FLAG_CONST), "!( flags & ASN_FLAG_CONST )", kUnit);
    // A field that fails keeps its previous value and presence.
    try {
        if (labelText) {
            label.setString(labelText);
            wasLabel = true;
        } else {
            wasLabel = false;
            label.clear();
        }
        if (flagBits != 0xFFFFFFFFu) {
            objectFlags.setFromUint(flagBits);
            wasObjectFlags = true;
        } else {
            wasObjectFlags = false;
            objectFlags.clear();
        }
        if (authIdBytes && authIdLength > 0) {
            if (!authId.setValue(authIdBytes, authIdLength)) return false;
            wasAuthId = true;
        } else {
            wasAuthId = false;
            authId.clear();
        }
        if (consent != 0) {
            userConsent.setUint64(static_cast<std::uint32_t>(consent));
            wasUserConsent = true;
        } else {
            wasUserConsent = false;
            userConsent.clear();
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}
