#include "libpkcs15/asnpkcs15tokeninfo.h"

#include <climits>
#include <new>
#include <stdexcept>

#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/asnpkcs15read.h"

namespace {

constexpr std::uint8_t kDirect = 0;
constexpr std::uint8_t kEitherForm = 1;

}  // namespace

ASNPkcs15TokenInfo::ASNPkcs15TokenInfo(std::uint8_t t) : ASNsequenceF(t) { resetTaggings(); }

ASNPkcs15TokenInfo::~ASNPkcs15TokenInfo() = default;

void ASNPkcs15TokenInfo::fields(Field *out) {
    const Field all[FIELD_COUNT] = {
        {&serialNumber, &wasSerialNumber, 0x04, kDirect},
        {&manufacturerID, &wasManufacturerID, 0x0C, kDirect},
        {&label, &wasLabel, 0x80, kEitherForm},
        {&tokenflags, nullptr, 0x03, kDirect},
        {&seInfo, &wasSeInfo, 0x30, kDirect},
        {&recordInfo, &wasRecordInfo, 0x81, kEitherForm},
        {&supportedAlgorithms, &wasSupportedAlgorithms, 0x82, kEitherForm},
        {&issuerId, &wasIssuerId, 0x83, kEitherForm},
        {&holderId, &wasHolderId, 0x84, kEitherForm},
        {&lastUpdate, &wasLastUpdate, 0x85, kEitherForm},
        {&preferredLanguage, &wasPreferredLanguage, 0x13, kDirect},
        {&extensionElements, &wasExtensionElements, 0x86, kEitherForm},
    };
    for (int i = 0; i < FIELD_COUNT; ++i) out[i] = all[i];
}

bool ASNPkcs15TokenInfo::presentAt(Field *all, int index) {
    return all[index].present ? *all[index].present : tokenflagsRead;
}

void ASNPkcs15TokenInfo::resetTagging(ASNobject *member) {
    struct Tagging {
        ASNobject *member;
        std::uint8_t tag;
        bool explicitTag;
    };
    const Tagging taggings[] = {
        {&label, 0x80, false},       {&recordInfo, 0xA1, false}, {&supportedAlgorithms, 0xA2, false},
        {&issuerId, 0x83, false},    {&holderId, 0x84, false},   {&lastUpdate, 0x85, true},
        {&extensionElements, 0xA6, false},
    };
    for (const Tagging &t : taggings) {
        if (member && member != t.member) continue;
        pkcs15asn::setExplicitForm(*t.member, false);
        t.member->setTag(t.tag);
        // setTag keeps the primitive form; SEQUENCE types are constructed.
        if (t.tag & 0x20) t.member->tag |= 0x20;
        if (t.explicitTag) pkcs15asn::setExplicitForm(*t.member, true);
    }
}

void ASNPkcs15TokenInfo::resetTaggings() { resetTagging(nullptr); }

void ASNPkcs15TokenInfo::clear() {
    Field all[FIELD_COUNT];
    fields(all);
    version.clear();
    for (Field &f : all) {
        f.member->clear();
        if (f.present) *f.present = false;
    }
    tokenflagsRead = false;
    resetTaggings();
}

int ASNPkcs15TokenInfo::read_contents(GenericFile &in, int n) {
    Field all[FIELD_COUNT];
    fields(all);
    for (Field &f : all)
        if (f.present) *f.present = false;
    tokenflagsRead = false;
    resetTaggings();
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);

    int consumed = version.read(in, n, readFlags);
    if (consumed <= 0) return consumed;
    bool versionZero = false;
    try {
        versionZero = version.toUint64() == 0;
    } catch (const std::overflow_error &) {
        return 0;
    }

    for (int count = 0; count < FIELD_COUNT && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        const int r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        consumed += r;
        const std::uint8_t id = any.tag == 0x30 ? 0x30 : static_cast<std::uint8_t>(any.tag & ~0x20);
        int index = -1;
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (all[i].tag == id) index = i;
        if (index < 0) continue;  // an element of another tag is skipped
        // A field comes at most once and before the later ones; the
        // preferred language only once, the extensions only before it.
        const bool language = all[index].member == &preferredLanguage;
        if (language) {
            if (wasPreferredLanguage) return 0;
        } else {
            for (int later = index; later < FIELD_COUNT; ++later)
                if (presentAt(all, later)) return 0;
        }
        int taken = 0;
        if (all[index].kind == kDirect) {
            taken = all[index].member->readFromAny(any);
        } else {
            resetTagging(all[index].member);
            // In the current tagging first (lastUpdate explicit), then the other one.
            taken = pkcs15asn::takeEitherForm(*all[index].member, any);
        }
        if (taken == 1) {
            if (all[index].present)
                *all[index].present = true;
            else
                tokenflagsRead = true;
        } else if (taken != 0) {
            return taken;
        }
    }
    return tokenflagsRead && (!versionZero || wasSerialNumber) && consumed == n ? 1 : 0;
}

void ASNPkcs15TokenInfo::presentMembers(ASNobject **out) {
    Field all[FIELD_COUNT];
    fields(all);
    int k = 0;
    out[k++] = &version;
    for (Field &f : all)
        if (!f.present || *f.present) out[k++] = f.member;
    out[k] = nullptr;
}

int ASNPkcs15TokenInfo::write_contents(GenericFile &out) {
    ASNobject *members[FIELD_COUNT + 2];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15TokenInfo::lenOfBody() {
    ASNobject *members[FIELD_COUNT + 2];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15TokenInfo::hashContents(LaHash *hash) {
    ASNobject *members[FIELD_COUNT + 2];
    presentMembers(members);
    asnHashMembers(members, hash);
}

bool ASNPkcs15TokenInfo::setText(ASNUtf8String &field, bool &present, const char *text) {
    if (!text) {
        field.clear();
        present = false;
        return true;
    }
    try {
        if (!field.setString(text)) return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    present = true;
    return true;
}

bool ASNPkcs15TokenInfo::setVersion(int value) {
    try {
        version.setUint64(static_cast<std::uint64_t>(static_cast<unsigned>(value)));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool ASNPkcs15TokenInfo::setLabel(const char *text) { return setText(label, wasLabel, text); }

bool ASNPkcs15TokenInfo::setManufacturerID(const char *text) {
    return setText(manufacturerID, wasManufacturerID, text);
}

bool ASNPkcs15TokenInfo::setIssuerId(const char *text) { return setText(issuerId, wasIssuerId, text); }

bool ASNPkcs15TokenInfo::setHolderId(const char *text) { return setText(holderId, wasHolderId, text); }

bool ASNPkcs15TokenInfo::set(const char *manufacturer, unsigned flagsValue, const char *labelText,
                             const std::uint8_t *serial, unsigned serialLength, const char *issuer,
                             const char *holder) {
    if (!setVersion(0)) return false;
    try {
        tokenflags.setFromUint(flagsValue);
    } catch (const std::bad_alloc &) {
        return false;
    }
    tokenflagsRead = true;
    if (serial) {
        if (serialLength > INT_MAX || !serialNumber.setValue(serial, static_cast<int>(serialLength))) return false;
        wasSerialNumber = true;
    } else {
        serialNumber.clear();
        wasSerialNumber = false;
    }
    return setLabel(labelText) && setManufacturerID(manufacturer) && setIssuerId(issuer) && setHolderId(holder);
}
