/*
 * Lays out the attributes of an object class from constant tables and caches a length and a value
 * for each. In a card read, GetTemplate hands out a template for the module to fill, StoreTemplate
 * takes the results back into the entries, and the getters look them up by type. The set of
 * entries is fixed at construction, and types outside it are ignored on storing and copying. The
 * handed-out template lives in separate members, so storing its results does not disturb it.
 */
#include "src/TokenDesk/cardattributes.h"

#include <cstring>
#include <new>

#include "labasic/lasecure.h"
#include "src/TokenDesk/p11device.h"

namespace tokendesk {
namespace {

constexpr CK_ULONG kUnavailable = CK_UNAVAILABLE_INFORMATION;
constexpr std::uint8_t kBool = 1;
// Follows the platform's unsigned long: 4 bytes on Windows, 8 on common 64-bit Unix systems.
constexpr std::uint8_t kUlong = sizeof(CK_ULONG);

// A fixedSize of 0 stands for a variable length, for which a length query hands out no buffer.
struct Row {
    CK_ATTRIBUTE_TYPE type;
    std::uint8_t fixedSize;
};

// Row order becomes entry order and so template order. No type may occur twice among the tables
// one class combines, since Find would reach only the first of the two entries.
constexpr Row kStorageRows[] = {
    {CKA_CLASS, kUlong}, {CKA_TOKEN, kBool}, {CKA_PRIVATE, kBool}, {CKA_MODIFIABLE, kBool}, {CKA_LABEL, 0},
};
constexpr Row kKeyRows[] = {
    {CKA_KEY_TYPE, kUlong}, {CKA_ID, 0}, {CKA_START_DATE, 0}, {CKA_END_DATE, 0},
    {CKA_DERIVE, kBool}, {CKA_LOCAL, kBool}, {CKA_KEY_GEN_MECHANISM, kUlong},
};
constexpr Row kPublicRows[] = {
    {CKA_SUBJECT, 0}, {CKA_ENCRYPT, kBool}, {CKA_VERIFY, kBool}, {CKA_VERIFY_RECOVER, kBool},
    {CKA_WRAP, kBool}, {CKA_TRUSTED, kBool},
};
constexpr Row kPrivateRows[] = {
    {CKA_SUBJECT, 0}, {CKA_SENSITIVE, kBool}, {CKA_DECRYPT, kBool}, {CKA_SIGN, kBool},
    {CKA_SIGN_RECOVER, kBool}, {CKA_UNWRAP, kBool}, {CKA_EXTRACTABLE, kBool}, {CKA_ALWAYS_SENSITIVE, kBool},
    {CKA_NEVER_EXTRACTABLE, kBool}, {CKA_WRAP_WITH_TRUSTED, kBool}, {CKA_ALWAYS_AUTHENTICATE, kBool},
    {CKA_SECONDARY_AUTH, kBool},
};
constexpr Row kSecretRows[] = {
    {CKA_SENSITIVE, kBool}, {CKA_ENCRYPT, kBool}, {CKA_DECRYPT, kBool}, {CKA_SIGN, kBool},
    {CKA_VERIFY, kBool}, {CKA_WRAP, kBool}, {CKA_UNWRAP, kBool}, {CKA_EXTRACTABLE, kBool},
    {CKA_ALWAYS_SENSITIVE, kBool}, {CKA_NEVER_EXTRACTABLE, kBool}, {CKA_VALUE, 0}, {CKA_VALUE_LEN, kUlong},
};
constexpr Row kDataRows[] = {{CKA_APPLICATION, 0}, {CKA_OBJECT_ID, 0}, {CKA_VALUE, 0}};
constexpr Row kCertificateRows[] = {
    {CKA_CERTIFICATE_TYPE, kUlong}, {CKA_TRUSTED, kBool}, {CKA_CERTIFICATE_CATEGORY, kUlong},
    {CKA_CHECK_VALUE, 0}, {CKA_START_DATE, 0}, {CKA_END_DATE, 0},
};
constexpr Row kX509Rows[] = {
    {CKA_SUBJECT, 0}, {CKA_ID, 0}, {CKA_ISSUER, 0}, {CKA_SERIAL_NUMBER, 0}, {CKA_VALUE, 0}, {CKA_URL, 0},
    {CKA_HASH_OF_SUBJECT_PUBLIC_KEY, 0}, {CKA_HASH_OF_ISSUER_PUBLIC_KEY, 0},
    {CKA_JAVA_MIDP_SECURITY_DOMAIN, kUlong},
};

constexpr Row kRsaPrivateRows[] = {
    {CKA_MODULUS, 0}, {CKA_PUBLIC_EXPONENT, 0}, {CKA_PRIVATE_EXPONENT, 0}, {CKA_PRIME_1, 0},
    {CKA_PRIME_2, 0}, {CKA_EXPONENT_1, 0}, {CKA_EXPONENT_2, 0}, {CKA_COEFFICIENT, 0},
};
constexpr Row kRsaPublicRows[] = {{CKA_MODULUS, 0}, {CKA_MODULUS_BITS, kUlong}, {CKA_PUBLIC_EXPONENT, 0}};
constexpr Row kDsaRows[] = {{CKA_PRIME, 0}, {CKA_SUBPRIME, 0}, {CKA_BASE, 0}, {CKA_VALUE, 0}};
constexpr Row kDhPrivateRows[] = {{CKA_PRIME, 0}, {CKA_BASE, 0}, {CKA_VALUE, 0}, {CKA_VALUE_BITS, kUlong}};
constexpr Row kDhPublicRows[] = {{CKA_PRIME, 0}, {CKA_BASE, 0}, {CKA_VALUE, 0}};
constexpr Row kEcPrivateRows[] = {{CKA_EC_PARAMS, 0}, {CKA_VALUE, 0}};
constexpr Row kEcPublicRows[] = {{CKA_EC_PARAMS, 0}, {CKA_EC_POINT, 0}};
constexpr Row kX942PrivateRows[] = {
    {CKA_PRIME, 0}, {CKA_BASE, 0}, {CKA_SUBPRIME, 0}, {CKA_VALUE, 0}, {CKA_VALUE_BITS, kUlong},
};

struct Table {
    const Row *rows = nullptr;
    std::size_t count = 0;
};
// The row count comes from the array type, so adding a row to a table needs no second change.
template <std::size_t N>
constexpr Table T(const Row (&rows)[N]) {
    return {rows, N};
}

// The key type's own attributes after the generic ones; KEA private keys
// take the DSA set, public X9.42 and KEA keys only the generic one.
Table TypedRows(CK_OBJECT_CLASS objectClass, CK_ULONG keyType) {
    const bool isPrivate = objectClass == CKO_PRIVATE_KEY;
    switch (keyType) {
    case CKK_RSA: return isPrivate ? T(kRsaPrivateRows) : T(kRsaPublicRows);
    case CKK_DSA: return T(kDsaRows);
    case CKK_DH: return isPrivate ? T(kDhPrivateRows) : T(kDhPublicRows);
    case CKK_EC: return isPrivate ? T(kEcPrivateRows) : T(kEcPublicRows);
    case CKK_X9_42_DH: return isPrivate ? T(kX942PrivateRows) : Table{};
    case CKK_KEA: return isPrivate ? T(kDsaRows) : Table{};
    // Also taken for CK_UNAVAILABLE_INFORMATION, which is how a key class ends up with its generic
    // attributes alone.
    default: return {};
    }
}

// Goes from the general tables to the specific ones. Only private and public keys look at
// `subtype`; for the other classes it changes nothing, and an unknown class gets just the storage
// attributes.
std::vector<Table> ClassTables(CK_OBJECT_CLASS objectClass, CK_ULONG subtype) {
    switch (objectClass) {
    case CKO_PRIVATE_KEY:
        return {T(kStorageRows), T(kKeyRows), T(kPrivateRows), TypedRows(objectClass, subtype)};
    case CKO_PUBLIC_KEY:
        return {T(kStorageRows), T(kKeyRows), T(kPublicRows), TypedRows(objectClass, subtype)};
    case CKO_SECRET_KEY: return {T(kStorageRows), T(kKeyRows), T(kSecretRows)};
    case CKO_DATA: return {T(kStorageRows), T(kDataRows)};
    case CKO_CERTIFICATE: return {T(kStorageRows), T(kCertificateRows), T(kX509Rows)};
    default: return {T(kStorageRows)};
    }
}

}  // namespace

CardAttributes::CardAttributes(CK_OBJECT_CLASS objectClass, CK_ULONG subtype) : objectClass_(objectClass) {
    for (const Table &table : ClassTables(objectClass, subtype)) {
        for (std::size_t i = 0; i < table.count; ++i) {
            // A new entry has length 0 and hasValue false, which tells an unread attribute from
            // one read as empty (length 0, hasValue true).
            Entry entry;
            entry.type = table.rows[i].type;
            entry.fixedSize = table.rows[i].fixedSize;
            entries_.push_back(std::move(entry));
        }
    }
}

CardAttributes::~CardAttributes() {
    // Freeing a vector does not clear its memory, so the cached values and the template copies are
    // both wiped first.
    for (Entry &entry : entries_) laSecureWipe(entry.value);
    for (auto &value : templateValues_) laSecureWipe(value);
}

CK_ULONG CardAttributes::GenericAttributeCount(CK_OBJECT_CLASS objectClass) {
    CK_ULONG count = 0;
    // The unavailable key type adds no typed rows: a private key counts 5 + 7 + 12 = 24, while an
    // RSA private key object has 8 more, 32.
    for (const Table &table : ClassTables(objectClass, kUnavailable)) count += static_cast<CK_ULONG>(table.count);
    return count;
}

const CardAttributes::Entry *CardAttributes::Find(CK_ATTRIBUTE_TYPE type) const {
    for (const Entry &entry : entries_)
        if (entry.type == type) return &entry;
    return nullptr;
}

CardAttributes::Entry *CardAttributes::Find(CK_ATTRIBUTE_TYPE type) {
    return const_cast<Entry *>(static_cast<const CardAttributes *>(this)->Find(type));
}

// Both outputs are cleared before any work, so a failing call leaves a null template and a count
// of 0. The previous template is overwritten here, which ends the use of pointers into it.
CK_RV CardAttributes::GetTemplate(CK_ATTRIBUTE **tmpl, CK_ULONG *count, bool lengthsOnly) {
    if (tmpl == nullptr || count == nullptr) return CKR_ARGUMENTS_BAD;
    *tmpl = nullptr;
    *count = 0;
    for (auto &value : templateValues_) laSecureWipe(value);
    try {
        // Both vectors get their full size before any pointer is taken; growing them inside the
        // loop could move the records already prepared.
        templateValues_.assign(entries_.size(), {});
        template_.assign(entries_.size(), CK_ATTRIBUTE{});
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry &entry = entries_[i];
            CK_ATTRIBUTE &out = template_[i];
            out.type = entry.type;
            out.ulValueLen = entry.length;
            if (lengthsOnly && entry.fixedSize != 0) {
                templateValues_[i].assign(entry.fixedSize, 0);
                out.pValue = templateValues_[i].data();
                // The module reads this field as the buffer's capacity, so it must be the buffer
                // size and not the cached length, which may be the unavailable mark.
                // Variable-length entries keep a null pointer, which asks the module for the
                // length alone.
                out.ulValueLen = entry.fixedSize;
            } else if (!lengthsOnly && entry.hasValue && !entry.value.empty()) {
                // Works on a copy, so whoever receives the template cannot change the cache
                // through it. An entry without a value keeps its cached length and a null pointer.
                templateValues_[i] = entry.value;
                out.pValue = templateValues_[i].data();
            }
        }
    } catch (const std::bad_alloc &) {
        template_.clear();
        templateValues_.clear();
        return CKR_HOST_MEMORY;
    }
    *tmpl = template_.data();
    *count = static_cast<CK_ULONG>(template_.size());
    return CKR_OK;
}

// Stores record by record: when one fails, those before it stay stored and the failing entry keeps
// its old content.
CK_RV CardAttributes::StoreTemplate(const CK_ATTRIBUTE *tmpl, CK_ULONG count) {
    if (tmpl == nullptr && count != 0) return CKR_ARGUMENTS_BAD;
    for (CK_ULONG i = 0; i < count; ++i) {
        Entry *entry = Find(tmpl[i].type);
        if (entry == nullptr) continue;
        const CK_ULONG length = tmpl[i].ulValueLen;
        // A length without a pointer is the answer to a length query: {CKA_LABEL, null, 12} stores
        // length 12 with hasValue false and drops an earlier value.
        const bool withValue = tmpl[i].pValue != nullptr && length != 0 && length != kUnavailable;
        if (withValue && length > P11Device::kMaxValueLength) return CKR_HOST_MEMORY;
        std::vector<std::uint8_t> copy;
        if (withValue) {
            try {
                const auto *bytes = static_cast<const std::uint8_t *>(tmpl[i].pValue);
                copy.assign(bytes, bytes + length);
            } catch (const std::bad_alloc &) {
                return CKR_HOST_MEMORY;
            }
        }
        // The new bytes are already copied at this point, so a failed allocation cannot cost the
        // old value.
        laSecureWipe(entry->value);
        entry->value = std::move(copy);
        entry->length = length;
        entry->hasValue = withValue || length == 0;
    }
    return CKR_OK;
}

// Matches by type, so objects of different classes share what both have, such as CKA_ID between a
// private and a public key. Entries unread in `other` become unread here too.
CK_RV CardAttributes::CopyFrom(const CardAttributes &other) {
    for (const Entry &source : other.entries_) {
        Entry *entry = Find(source.type);
        if (entry == nullptr) continue;
        try {
            std::vector<std::uint8_t> copy = source.value;
            laSecureWipe(entry->value);
            entry->value = std::move(copy);
        } catch (const std::bad_alloc &) {
            return CKR_HOST_MEMORY;
        }
        entry->length = source.length;
        entry->hasValue = source.hasValue;
    }
    return CKR_OK;
}

bool CardAttributes::GetAttribute(CK_ATTRIBUTE_TYPE type, const std::uint8_t **value, CK_ULONG *length) const {
    const Entry *entry = Find(type);
    if (value != nullptr) *value = nullptr;
    if (length != nullptr) *length = 0;
    if (entry == nullptr) return false;
    if (length != nullptr) *length = entry->length;
    // The pointer leads into the cache and holds until this entry is stored or copied over again.
    // A true result may still come with a null value, when only the length is known.
    if (value != nullptr && entry->hasValue && !entry->value.empty()) *value = entry->value.data();
    return true;
}

bool CardAttributes::HasAttribute(CK_ATTRIBUTE_TYPE type) const { return Find(type) != nullptr; }

bool CardAttributes::GetBool(CK_ATTRIBUTE_TYPE type, bool &value) const {
    const Entry *entry = Find(type);
    if (entry == nullptr || entry->length == kUnavailable || !entry->hasValue) return false;
    value = false;
    // One non-zero byte is enough, so 00 01 reads as true; an empty cached value reads as false
    // and still counts as found.
    for (std::uint8_t byte : entry->value) value = value || byte != 0;
    return true;
}

bool CardAttributes::GetUlong(CK_ATTRIBUTE_TYPE type, CK_ULONG &value) const {
    const Entry *entry = Find(type);
    // Length and stored bytes must agree, so an entry of which only the length was fetched is
    // turned away.
    if (entry == nullptr || !entry->hasValue || entry->value.size() != entry->length) return false;
    return UlongFromAttributeValue(entry->value.data(), entry->length, value);
}

CK_ULONG CardAttributes::GetKeyType() const {
    // Classes without CKA_KEY_TYPE, such as certificates, end with this same value as keys whose
    // type is unread.
    CK_ULONG type = kUnavailable;
    return GetUlong(CKA_KEY_TYPE, type) ? type : kUnavailable;
}

}  // namespace tokendesk
