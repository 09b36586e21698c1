/*
 * Reads a card object into its attribute cache and turns the cached attributes into decoded values
 * and property rows. ReadFromCard asks for the size, then for the fixed-size values together with
 * the lengths of the others, and ReadAttributeValues fetches those others by length. The attribute
 * getters work on that cache, so they need a finished read before they have anything to give. What
 * went wrong is kept in lastResult and errorText for the object and in attributeErrors for single
 * attributes.
 */
#include "src/TokenDesk/cardobjectinfo.h"

#include <exception>

#include "labasic/lasecure.h"
#include "libx509/dn.h"
#include "libx509/ecparams.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11valuenames.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/texttools.h"

using tokendesk::P11Device;

namespace {

constexpr CK_ULONG kUnavailable = CK_UNAVAILABLE_INFORMATION;
// Bounds the combined value request; attributes beyond it keep their length without a value.
constexpr std::size_t kMaxGathered = 100;

bool IsOneOf(CK_RV rv, std::initializer_list<CK_RV> values) {
    for (CK_RV v : values)
        if (rv == v) return true;
    return false;
}

// Reads `value` from `bytes`; a reading counts when it takes more than
// `minimum` bytes.
template <class T>
bool DecodeBytes(T &value, const std::uint8_t *bytes, CK_ULONG length, int minimum) {
    // Rejects the unavailable mark along with missing and oversized values, since it would
    // otherwise be taken for a real length.
    if (bytes == nullptr || length == 0 || length == kUnavailable || length > P11Device::kMaxValueLength)
        return false;
    try {
        return value.readFrom(bytes, static_cast<int>(length), 0) > minimum;
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace

CardObjectInfo::CardObjectInfo() = default;
CardObjectInfo::~CardObjectInfo() = default;

void CardObjectInfo::ReadQualifiedFlag() {
    if (token == nullptr || device == nullptr) return;
    std::int32_t flag = 0;
    // A failed query leaves isQualified as it was.
    if (device->GetQualifiedFlag(SlotIndex(), handle, &flag) == tokendesk::E_P11D_OK) isQualified = flag;
}

int CardObjectInfo::ReadFromCard() {
    if (device == nullptr || token == nullptr) return 0;
    errorText = EmptyCString();
    // Remembered so that a tolerated failure of the size query does not stay behind as the
    // device's last error.
    const CK_RV before = device->GetLastRv();

    objectSize = -1;
    CK_ULONG size = 0;
    const std::int32_t sized = device->GetObjectSize(SlotIndex(), handle, &size);
    if (sized == tokendesk::E_P11D_OK) {
        // A size that does not fit 31 bits is treated as unknown, and AddSizeRow shows no row for
        // -1.
        objectSize = size > 0x7FFFFFFFUL ? -1 : static_cast<std::int32_t>(size);
    } else {
        const CK_RV rv = device->GetLastRv();
        // These codes only mean that the size cannot be had, so reading goes on with -1. Any other
        // code ends the read and stays the device's last result.
        if (!IsOneOf(rv, {CKR_ATTRIBUTE_SENSITIVE, CKR_INFORMATION_SENSITIVE, CKR_FUNCTION_NOT_SUPPORTED,
                          CKR_DEVICE_ERROR, CKR_GENERAL_ERROR, CKR_FUNCTION_FAILED})) {
            errorText = device->GetErrorText(sized);
            lastResult = rv;
            return 0;
        }
    }
    device->SetLastRv(before);

    tokendesk::CardAttributes *attributes = GetPkcs11Object();
    CK_ATTRIBUTE *tmpl = nullptr;
    CK_ULONG count = 0;
    // The template belongs to the cache and is valid until the next GetTemplate, so none may be
    // requested before ReadAttributeValues is done.
    lastResult = attributes != nullptr ? attributes->GetTemplate(&tmpl, &count, true) : CKR_HOST_MEMORY;
    if (lastResult != CKR_OK) {
        errorText = Tx("Wystąpił błąd podczas tworzenia listy atrybutów obiektu");
        return 0;
    }
    if (ReadAttributeValues(tmpl, count) == 0) return 0;
    isRead = 1;
    return 1;
}

// Works in two passes. The first call fills the fixed-size buffers and reports the other lengths,
// and its results are stored at once. The second pass fetches the variable-length values: one
// attribute at a time after an error that may concern single attributes, otherwise in one combined
// call.
int CardObjectInfo::ReadAttributeValues(CK_ATTRIBUTE *tmpl, CK_ULONG count) {
    tokendesk::CardAttributes *attributes = GetPkcs11Object();
    if (device == nullptr || attributes == nullptr || tmpl == nullptr || count == 0) return 0;
    const int slot = SlotIndex();

    const std::int32_t first = device->GetAttributes(slot, handle, tmpl, count);
    CK_RV rv = first == tokendesk::E_P11D_OK ? CKR_OK : device->GetLastRv();
    // Only E_P11D_PKCS keeps the code from the device; other failures are mapped to
    // CKR_FUNCTION_FAILED, which leads to the attribute-by-attribute pass.
    if (first != tokendesk::E_P11D_OK && first != tokendesk::E_P11D_PKCS) rv = CKR_FUNCTION_FAILED;
    // The three codes listed here can come with a partly filled template, so they are not reported
    // as an error of the object.
    if (first != tokendesk::E_P11D_OK &&
        !IsOneOf(rv, {CKR_ATTRIBUTE_TYPE_INVALID, CKR_ATTRIBUTE_SENSITIVE, CKR_BUFFER_TOO_SMALL})) {
        errorText = device->GetErrorText(first);
        lastResult = rv;
        // After these codes single attributes may still be readable, so the function goes on
        // although the error is recorded; the rest give up here.
        if (!IsOneOf(rv, {CKR_DEVICE_ERROR, CKR_GENERAL_ERROR, CKR_TEMPLATE_INCONSISTENT, CKR_FUNCTION_FAILED}))
            return 0;
    }
    // A fixed-size value the module claims longer than its buffer is not taken.
    std::vector<CK_ULONG> given(count);
    for (CK_ULONG i = 0; i < count; ++i) given[i] = tmpl[i].pValue != nullptr ? tmpl[i].ulValueLen : 0;
    // StoreTemplate copies into the entries and leaves the template alone, so `tmpl` can still be
    // walked below.
    if (attributes->StoreTemplate(tmpl, count) == CKR_HOST_MEMORY) {
        lastResult = CKR_HOST_MEMORY;
        return 0;
    }
    lastResult = rv;

    if (IsOneOf(rv, {CKR_ATTRIBUTE_TYPE_INVALID, CKR_ATTRIBUTE_SENSITIVE, CKR_DEVICE_ERROR, CKR_GENERAL_ERROR,
                     CKR_TEMPLATE_INCONSISTENT, CKR_FUNCTION_FAILED})) {
        for (CK_ULONG i = 0; i < count; ++i) {
            // Skips fixed-size values that have already arrived. Variable-length entries have a
            // null pointer and are asked for again one by one, so that one refused attribute does
            // not hold up the others.
            if (tmpl[i].pValue != nullptr && tmpl[i].ulValueLen != kUnavailable) continue;
            // A null pointer with length 0 asks for the length only; the value follows in a second
            // call with a buffer of that size.
            CK_ATTRIBUTE one{tmpl[i].type, nullptr, 0};
            if (device->GetAttributes(slot, handle, &one, 1) != tokendesk::E_P11D_OK) {
                if (device->GetLastRv() != CKR_OK) attributeErrors.SetAt(one.type, device->GetLastRv());
                continue;
            }
            std::vector<std::uint8_t> buffer;
            if (one.ulValueLen != 0 && one.ulValueLen != kUnavailable) {
                // The length stored by the first pass stays in the cache, without a value.
                if (one.ulValueLen > P11Device::kMaxValueLength) continue;
                try {
                    buffer.assign(one.ulValueLen, 0);
                } catch (const std::bad_alloc &) {
                    continue;
                }
                one.pValue = buffer.data();
                const std::int32_t read = device->GetAttributes(slot, handle, &one, 1);
                const CK_RV oneRv = device->GetLastRv();
                if (read != tokendesk::E_P11D_OK) {
                    if (oneRv != CKR_OK) attributeErrors.SetAt(one.type, oneRv);
                    // A sensitive or unknown attribute is an answer, stored below as unavailable.
                    // Other codes are noted as the object's error, and the loop goes on with the
                    // next attribute.
                    if (!IsOneOf(oneRv, {CKR_ATTRIBUTE_SENSITIVE, CKR_ATTRIBUTE_TYPE_INVALID})) {
                        lastResult = oneRv;
                        errorText = device->GetErrorText(read);
                        continue;
                    }
                    one.ulValueLen = kUnavailable;
                } else if (one.ulValueLen != kUnavailable && one.ulValueLen > buffer.size()) {
                    // If the length query said 20 and the value call says 24, storing would read 4
                    // bytes past the buffer, so the value is dropped and marked unavailable.
                    attributeErrors.SetAt(one.type, CKR_BUFFER_TOO_SMALL);
                    one.ulValueLen = kUnavailable;
                } else {
                    attributeErrors.RemoveKey(one.type);
                }
            } else {
                // Nothing to fetch for an empty or unavailable attribute: the length alone is
                // stored.
                attributeErrors.RemoveKey(one.type);
            }
            const CK_RV stored = attributes->StoreTemplate(&one, 1);
            // The cache has its own copy by now, and this one may hold key material.
            if (!buffer.empty()) laSecureZero(buffer.data(), buffer.size());
            if (stored == CKR_HOST_MEMORY) return 0;
        }
        // Success even when single attributes failed; errorText may be set then, and AddErrorRow
        // shows it.
        return 1;
    }

    std::vector<CK_ATTRIBUTE> gathered;
    for (CK_ULONG i = 0; i < count && gathered.size() < kMaxGathered; ++i) {
        // Takes the entries whose length is known but whose value was not requested: a label
        // reported as 12 bytes is gathered, an empty or unavailable one is not.
        if (tmpl[i].pValue == nullptr && tmpl[i].ulValueLen != 0 && tmpl[i].ulValueLen != kUnavailable)
            gathered.push_back({tmpl[i].type, nullptr, tmpl[i].ulValueLen});
    }
    if (gathered.empty()) return 1;
    // Sized in full before the loop so that the buffers stay where the gathered records point.
    std::vector<std::vector<std::uint8_t>> buffers(gathered.size());
    try {
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            if (gathered[i].ulValueLen > P11Device::kMaxValueLength) return 0;
            buffers[i].assign(gathered[i].ulValueLen, 0);
            gathered[i].pValue = buffers[i].data();
        }
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // Needed on both ways out after the device call; before it the buffers hold only zeros.
    auto wipe = [&buffers] {
        for (auto &b : buffers)
            if (!b.empty()) laSecureZero(b.data(), b.size());
    };
    const std::int32_t read = device->GetAttributes(slot, handle, gathered.data(), static_cast<CK_ULONG>(gathered.size()));
    if (read != tokendesk::E_P11D_OK) {
        const CK_RV valueRv = device->GetLastRv();
        // One code covers the whole call and does not tell which attribute caused it, so it is set
        // for all gathered types.
        for (const CK_ATTRIBUTE &entry : gathered) attributeErrors.SetAt(entry.type, valueRv);
        if (!IsOneOf(valueRv, {CKR_ATTRIBUTE_SENSITIVE, CKR_ATTRIBUTE_TYPE_INVALID})) {
            lastResult = valueRv;
            errorText = device->GetErrorText(read);
            wipe();
            return 0;
        }
    }
    // A length above the buffer would make StoreTemplate read past its end; the mark makes it
    // store no value.
    for (std::size_t i = 0; i < gathered.size(); ++i)
        if (gathered[i].ulValueLen != kUnavailable && gathered[i].ulValueLen > buffers[i].size())
            gathered[i].ulValueLen = kUnavailable;
    const CK_RV stored = attributes->StoreTemplate(gathered.data(), static_cast<CK_ULONG>(gathered.size()));
    wipe();
    return stored == CKR_HOST_MEMORY ? 0 : 1;
}

const std::uint8_t *CardObjectInfo::GetAttributeBytes(CK_ATTRIBUTE_TYPE type, CK_ULONG *length) {
    tokendesk::CardAttributes *attributes = GetPkcs11Object();
    const std::uint8_t *value = nullptr;
    CK_ULONG cached = 0;
    if (attributes == nullptr || !attributes->GetAttribute(type, &value, &cached)) {
        value = nullptr;
        cached = 0;
    }
    // With `length` given, the cached length is passed on as it is, including the unavailable
    // mark, which the caller must check. Without it, an empty or unavailable attribute simply
    // gives null.
    if (length != nullptr) {
        *length = cached;
        return value;
    }
    return cached == 0 || cached == kUnavailable ? nullptr : value;
}

const std::uint8_t *CardObjectInfo::GetAttributeBytesTrimmed(CK_ATTRIBUTE_TYPE type, CK_ULONG *length) {
    CK_ULONG cached = 0;
    const std::uint8_t *value = GetAttributeBytes(type, &cached);
    if (cached == kUnavailable || value == nullptr) {
        // The unavailable mark becomes 0, but an attribute known only by its length still reports
        // that length beside the null pointer.
        if (length != nullptr) *length = cached == kUnavailable ? 0 : cached;
        return nullptr;
    }
    // Drops leading zero bytes, as of an unsigned big-endian number: 00 01 00 01 becomes 01 00 01
    // with length 3. A value of zeros only ends with length 0 and a non-null pointer that must not
    // be read.
    while (cached > 0 && *value == 0) {
        ++value;
        --cached;
    }
    if (length != nullptr) *length = cached;
    return value;
}

CString CardObjectInfo::GetLabel() {
    CK_ULONG length = 0;
    const std::uint8_t *label = GetAttributeBytes(CKA_LABEL, &length);
    // The upper bound is there because the length is passed on as an int.
    if (label == nullptr || length == 0 || length == kUnavailable || length > 0x7FFFFFFFUL) return EmptyCString();
    return CStringFromUtf8(reinterpret_cast<const char *>(label), static_cast<int>(length));
}

bool CardObjectInfo::DecodeSubject(DistinguishedName &name) {
    CK_ULONG length = 0;
    const std::uint8_t *bytes = GetSubject(&length);
    return DecodeBytes(name, bytes, length, 0);
}

bool CardObjectInfo::DecodeIssuer(DistinguishedName &name) {
    CK_ULONG length = 0;
    const std::uint8_t *bytes = GetIssuer(&length);
    return DecodeBytes(name, bytes, length, 0);
}

bool CardObjectInfo::GetModulusBits(std::uint32_t &bits) {
    tokendesk::CardAttributes *attributes = GetPkcs11Object();
    CK_ULONG value = 0;
    // On failure `bits` keeps the caller's value.
    if (attributes == nullptr || !attributes->GetUlong(CKA_MODULUS_BITS, value) || value > 0xFFFFFFFFUL) return false;
    bits = static_cast<std::uint32_t>(value);
    return true;
}

std::int32_t CardObjectInfo::GetValueBits() {
    tokendesk::CardAttributes *attributes = GetPkcs11Object();
    CK_ULONG value = 0;
    // -1 stands for a missing, unreadable or too large value, so 0 remains a real answer.
    if (attributes == nullptr || !attributes->GetUlong(CKA_VALUE_BITS, value) || value > 0x7FFFFFFFUL) return -1;
    return static_cast<std::int32_t>(value);
}

bool CardObjectInfo::DecodeEcParams(ECDomainParameters &parameters) {
    CK_ULONG length = 0;
    const std::uint8_t *bytes = GetEcParams(&length);
    // Stricter than for names: a reading that takes a single byte does not count as parameters.
    return DecodeBytes(parameters, bytes, length, 1);
}

int CardObjectInfo::CountLinkedCertificates(SignedCertificate *certificate, bool includeQualified) {
    const std::vector<CertificateObj *> *list = LinkedCertificates();
    if (certificate == nullptr || list == nullptr) return 0;
    int count = 0;
    for (CertificateObj *linked : *list) {
        // Undecoded entries have no names to compare. The count includes `certificate` itself when
        // it is in the list, and qualified ones only on request.
        if (linked == nullptr || !linked->isDecoded) continue;
        if (linked->isQualified != 0 && !includeQualified) continue;
        TBSCertificate &mine = linked->certificate.tbsCertificate;
        if (mine.subject == certificate->tbsCertificate.subject && mine.issuer == certificate->tbsCertificate.issuer)
            ++count;
    }
    return count;
}

bool CardObjectInfo::HasSingleSigningCertificate() {
    const std::vector<CertificateObj *> *list = LinkedCertificates();
    // Exactly one linked certificate is required; with none or two the answer is false whatever
    // their usage.
    return list != nullptr && list->size() == 1 && list->front() != nullptr &&
           list->front()->IsSigningOnlyCertificate();
}

void CardObjectInfo::AddTypeRow(const CString &typeText) { properties.AddChild(Tx("Typ obiektu"), typeText); }

void CardObjectInfo::AddErrorRow() {
    // The text is checked as well because a read can succeed while errorText holds the failure of
    // a single attribute.
    if (isRead == 0 || !errorText.isEmpty())
        properties.AddChild(Tx("Wystąpił błąd podczas odczytu atrybutów obiektu"), errorText);
}

void CardObjectInfo::AddLabelRows(const char *title) {
    const CString label = GetLabel();
    if (label.isEmpty()) {
        properties.SetCaption(Tx(title));
        return;
    }
    properties.AddChild(Tx("Etykieta"), label);
    properties.SetCaption(Tx(title) + QStringLiteral(": ") + label);
}

void CardObjectInfo::AddAccessRow() {
    properties.AddChild(Tx("Dostęp do obiektu"), Tx(isPrivate != 0 ? "prywatny" : "publiczny"));
}

void CardObjectInfo::AddSizeRow(bool withZero) {
    // -1 is the unknown size; 0 is shown only when the caller asks for it.
    if (objectSize == -1 || (objectSize == 0 && !withZero)) return;
    const auto size = static_cast<unsigned long>(static_cast<std::uint32_t>(objectSize));
    // Polish needs three forms, as for 1, 2 and 5 bytes.
    properties.AddChild(Tx("Rozmiar obiektu na karcie"),
                        QString::number(size) + " " + Tx(PolishPlural(size, "bajt", "bajty", "bajtów")));
}

void CardObjectInfo::AddIdRow() {
    CK_ULONG length = 0;
    const std::uint8_t *id = GetId(&length);
    if (id == nullptr || length == 0 || length == kUnavailable) return;
    properties.AddChild(Tx("Identyfikator klucza"), BytesToHexCString(id, length));
}

CString CardObjectInfo::KeyTypeText(const char *prefix) {
    tokendesk::CardAttributes *attributes = GetPkcs11Object();
    const char *name = attributes != nullptr ? CkKeyTypeName(attributes->GetKeyType(), nullptr, 0) : nullptr;
    std::string text = name != nullptr ? name : "";
    // CKK_RSA is shown as RSA; a type without a name leaves just the prefix and a space.
    if (text.rfind("CKK_", 0) == 0) text.erase(0, 4);
    return Tx(prefix) + " " + Tx(text);
}

void CardObjectInfo::AddKeyLengthRow(int bits, bool unknownWhenZero) {
    if (bits == 0 && unknownWhenZero) {
        properties.AddChild(Tx("Długość klucza"), Tx("nieznana"));
        return;
    }
    properties.AddChild(Tx("Długość klucza"), BitCountText(bits));
}

CString CspKeySpecText(int keySpec) {
    // Only the two low bits count, so 6 is read as 2 (signature); 3 has both uses, and 0 is also
    // shown as universal.
    switch (keySpec & 3) {
    case 3: return Tx("uniwersalny (AT_KEYEXCHANGE, AT_SIGNATURE)");
    case 1: return Tx("do szyfrowania i wymiany kluczy (AT_KEYEXCHANGE)");
    case 2: return Tx("do podpisów elektronicznych (AT_SIGNATURE)");
    default: return Tx("uniwersalny (0)");
    }
}
