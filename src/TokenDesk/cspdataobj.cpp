#include "src/TokenDesk/cspdataobj.h"

#include <new>

#include "libasn/asnany.h"
#include "libx509/extmembers.h"

namespace {

std::vector<std::uint8_t> OctetBytes(ASNoctstr &value) {
    const std::uint8_t *data = value.valueData();
    if (data == nullptr || value.length <= 0) return {};
    return std::vector<std::uint8_t>(data, data + value.length);
}

bool SetOctets(ASNoctstr &target, const std::uint8_t *bytes, std::size_t length) {
    if (length > static_cast<std::size_t>(INT32_MAX / 2)) return false;
    static const std::uint8_t kNone = 0;
    return target.setValue(bytes != nullptr ? bytes : &kNone, static_cast<int>(length)) == 1;
}

}  // namespace

CSPContainerObj_v11::CSPContainerObj_v11() : ASNsequenceF(0x30) { isDefault.set(false); }

ASNoctstr *CSPContainerObj_v11::FieldObject(Field field) {
    switch (field) {
    case SignatureKeyId: return &signatureKeyId;
    case ExchangeKeyId: return &exchangeKeyId;
    case SignatureCertHash: return &signatureCertHash;
    case ExchangeCertHash: return &exchangeCertHash;
    }
    return nullptr;
}

bool *CSPContainerObj_v11::FieldPresence(Field field) {
    switch (field) {
    case SignatureKeyId: return &signatureKeyIdPresent;
    case ExchangeKeyId: return &exchangeKeyIdPresent;
    case SignatureCertHash: return &signatureCertHashPresent;
    case ExchangeCertHash: return &exchangeCertHashPresent;
    }
    return nullptr;
}

std::vector<ASNobject *> CSPContainerObj_v11::members() {
    return {&isDefault,
            &containerName,
            signatureKeyIdPresent ? &signatureKeyId : nullptr,
            exchangeKeyIdPresent ? &exchangeKeyId : nullptr,
            signatureCertHashPresent ? &signatureCertHash : nullptr,
            exchangeCertHashPresent ? &exchangeCertHash : nullptr};
}

void CSPContainerObj_v11::clear() {
    isDefault.set(false);
    for (ASNoctstr *value : {&containerName, &signatureKeyId, &exchangeKeyId, &signatureCertHash, &exchangeCertHash})
        value->clear();
    signatureKeyIdPresent = exchangeKeyIdPresent = signatureCertHashPresent = exchangeCertHashPresent = false;
}

int CSPContainerObj_v11::read_contents(GenericFile &in, int length) {
    clear();
    int remaining = length;
    int r = isDefault.read(in, remaining, 0);
    if (r <= 0) return r;
    remaining -= r;

    // [0] and then [1] to [4], each primitive, in ascending order.
    std::uint8_t nextTag = 0x80;
    while (remaining > 0) {
        ASNany element;
        r = extmembers::readElement(in, remaining, element);
        if (r <= 0) return r;
        remaining -= r;
        if (element.tag < nextTag || element.tag > 0x84) return 0;
        ASNoctstr *target = element.tag == 0x80 ? &containerName : FieldObject(static_cast<Field>(element.tag - 0x80));
        if (nextTag == 0x80 && element.tag != 0x80) return 0;
        r = extmembers::takeElement(*target, element);
        if (r != 1) return r;
        target->tag = element.tag;
        if (element.tag != 0x80) *FieldPresence(static_cast<Field>(element.tag - 0x80)) = true;
        nextTag = static_cast<std::uint8_t>(element.tag + 1);
    }
    // The name is not optional.
    return nextTag > 0x80 && remaining == 0 ? 1 : 0;
}

int CSPContainerObj_v11::write_contents(GenericFile &out) {
    for (ASNobject *member : members()) {
        if (member == nullptr) continue;
        const int r = member->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int CSPContainerObj_v11::lenOfBody() {
    int total = 0;
    for (ASNobject *member : members())
        if (member != nullptr) total += member->encodedLength();
    return total;
}

void CSPContainerObj_v11::hashContents(LaHash *hash) {
    for (ASNobject *member : members())
        if (member != nullptr) member->hashEncoding(hash);
}

void CSPContainerObj_v11::copyFrom(CSPContainerObj_v11 &other) {
    if (&other == this) return;
    isDefault.copyFrom(other.isDefault);
    containerName.copyFrom(other.containerName);
    signatureKeyId.copyFrom(other.signatureKeyId);
    exchangeKeyId.copyFrom(other.exchangeKeyId);
    signatureCertHash.copyFrom(other.signatureCertHash);
    exchangeCertHash.copyFrom(other.exchangeCertHash);
    signatureKeyIdPresent = other.signatureKeyIdPresent;
    exchangeKeyIdPresent = other.exchangeKeyIdPresent;
    signatureCertHashPresent = other.signatureCertHashPresent;
    exchangeCertHashPresent = other.exchangeCertHashPresent;
}

std::vector<std::uint8_t> CSPContainerObj_v11::GetNameBytes() { return OctetBytes(containerName); }

CString CSPContainerObj_v11::GetName() {
    const std::vector<std::uint8_t> bytes = GetNameBytes();
    return CStringFromUtf8(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

bool CSPContainerObj_v11::SetName(const CString &name) {
    const std::string utf8 = CStringToUtf8(name);
    return SetNameBytes(reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size());
}

bool CSPContainerObj_v11::SetNameBytes(const std::uint8_t *bytes, std::size_t length) {
    return SetOctets(containerName, bytes, length);
}

bool CSPContainerObj_v11::HasField(Field field) const {
    return *const_cast<CSPContainerObj_v11 *>(this)->FieldPresence(field);
}

std::vector<std::uint8_t> CSPContainerObj_v11::GetField(Field field) {
    if (!HasField(field)) return {};
    return OctetBytes(*FieldObject(field));
}

const std::uint8_t *CSPContainerObj_v11::FieldData(Field field, std::size_t &length) {
    length = 0;
    if (!HasField(field)) return nullptr;
    ASNoctstr *value = FieldObject(field);
    length = value->length > 0 ? static_cast<std::size_t>(value->length) : 0;
    static const std::uint8_t kNone = 0;
    return length > 0 ? value->valueData() : &kNone;
}

bool CSPContainerObj_v11::SetField(Field field, const std::uint8_t *bytes, std::size_t length) {
    ASNoctstr *value = FieldObject(field);
    if (value == nullptr || !SetOctets(*value, bytes, length)) return false;
    value->tag = static_cast<std::uint8_t>(0x80 + field);
    *FieldPresence(field) = true;
    return true;
}

void CSPContainerObj_v11::RemoveField(Field field) {
    ASNoctstr *value = FieldObject(field);
    if (value == nullptr) return;
    value->clear();
    *FieldPresence(field) = false;
}

CSPDataObj_v11::CSPDataObj_v11() : ASNsequenceList<CSPContainerObj_v11>(0x30) {}

CSPDataObj_v11::CSPDataObj_v11(const CSPDataObj_v11 &other) : CSPDataObj_v11() { *this = other; }

CSPDataObj_v11 &CSPDataObj_v11::operator=(const CSPDataObj_v11 &other) {
    if (&other == this) return *this;
    Clear();
    for (ListPosition pos = other.GetHeadPosition(); pos;) {
        if (AddContainerCopy(*other.GetNext(pos)) == nullptr) {
            Clear();
            throw std::bad_alloc();
        }
    }
    return *this;
}

int CSPDataObj_v11::Decode(const std::uint8_t *data, std::size_t length) {
    Clear();
    if (data == nullptr || length == 0 || length > static_cast<std::size_t>(INT32_MAX / 2)) return 0;
    const int r = readFrom(data, static_cast<int>(length), 0);
    // One whole record, nothing behind it, in the definite form of DER.
    if (r != static_cast<int>(length) || (flags & ASN_FLAG_INDEFINITE) || GetCount() > kMaxContainers) {
        Clear();
        flags &= ~ASN_FLAG_INDEFINITE;
        return r <= 0 ? r : 0;
    }
    return 1;
}

bool CSPDataObj_v11::Encode(std::vector<std::uint8_t> &out) {
    out.clear();
    if (encode(out) <= 0) {
        out.clear();
        return false;
    }
    return true;
}

bool CSPDataObj_v11::Encode(MemFile &out) { return write(out) > 0; }

CSPContainerObj_v11 *CSPDataObj_v11::GetContainer(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return GetAt(FindIndex(index));
}

CSPContainerObj_v11 *CSPDataObj_v11::AddContainer() { return AddNew(); }

CSPContainerObj_v11 *CSPDataObj_v11::AddContainerCopy(CSPContainerObj_v11 &source) {
    CSPContainerObj_v11 *copy = AddNew();
    if (copy == nullptr) return nullptr;
    try {
        copy->copyFrom(source);
    } catch (const std::bad_alloc &) {
        DeleteTail();
        return nullptr;
    }
    return copy;
}

bool CSPDataObj_v11::RemoveContainer(CSPContainerObj_v11 *container) {
    const ListPosition pos = container != nullptr ? Find(container) : nullptr;
    if (pos == nullptr) return false;
    DeleteAt(pos);
    return true;
}

void CSPDataObj_v11::RemoveLastContainer() {
    if (GetCount() > 0) DeleteTail();
}

CSPContainerObj_v11 *CSPDataObj_v11::getDefaultContainer() const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        CSPContainerObj_v11 *container = GetNext(pos);
        if (container->IsDefault()) return container;
    }
    return nullptr;
}
