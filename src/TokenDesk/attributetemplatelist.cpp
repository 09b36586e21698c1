/*
 * Keeps two parallel arrays, the attribute records and their ownership flags, which must change
 * together under the same index. Values are replaced through SetRecord, which first releases the
 * old one, and the number of records changes only through Resize. Resize builds new arrays, so a
 * pointer obtained from Get, At or Records does not survive a change of the count.
 */
#include "src/TokenDesk/attributetemplatelist.h"

#include <cstring>
#include <utility>

#include "labasic/lasecure.h"

namespace {

CK_ATTRIBUTE FreshRecord() { return CK_ATTRIBUTE{AttributeTemplateList::kFreshType, nullptr, 0}; }

}  // namespace

int AttributeTemplateList::Find(CK_ATTRIBUTE_TYPE type) const {
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].type == type) return static_cast<int>(i);
    return -1;
}

const CK_ATTRIBUTE *AttributeTemplateList::Get(CK_ATTRIBUTE_TYPE type) const {
    const int index = Find(type);
    return index < 0 ? nullptr : &m_records[static_cast<std::size_t>(index)];
}

void AttributeTemplateList::FreeValue(std::uint32_t index) {
    CK_ATTRIBUTE &record = m_records[index];
    if (m_owned[index] != 0 && record.pValue != nullptr) {
        // The unavailable mark is not a byte count; wiping that many bytes would run far past the
        // buffer.
        if (!IsUnavailableLength(record.ulValueLen)) laSecureZero(record.pValue, record.ulValueLen);
        delete[] static_cast<std::uint8_t *>(record.pValue);
    }
    record.pValue = nullptr;
    record.ulValueLen = 0;
    m_owned[index] = 0;
}

void AttributeTemplateList::SetRecord(std::uint32_t index, CK_ATTRIBUTE_TYPE type, const void *data,
                                      CK_ULONG length, int mode) {
    // The old value goes first, so `data` must not point into a value this same record owns.
    FreeValue(index);
    CK_ATTRIBUTE &record = m_records[index];
    record.type = type;
    if (mode != kCopy) {
        record.pValue = const_cast<void *>(data);
        record.ulValueLen = length;
        m_owned[index] = mode == kTakeOver ? 1 : 0;
        return;
    }
    // There are no bytes to copy here: the mark is kept beside a null pointer and the record stays
    // unowned.
    if (IsUnavailableLength(length)) {
        record.ulValueLen = length;
        return;
    }
    if (data == nullptr || length == 0) return;
    auto *copy = new std::uint8_t[length];
    std::memcpy(copy, data, length);
    record.pValue = copy;
    record.ulValueLen = length;
    m_owned[index] = 1;
}

bool AttributeTemplateList::Set(CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode) {
    const int index = Find(type);
    if (index < 0) return SetLast(type, data, length, mode);
    SetRecord(static_cast<std::uint32_t>(index), type, data, length, mode);
    return true;
}

bool AttributeTemplateList::SetIfPresent(CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode) {
    const int index = Find(type);
    if (index < 0) return false;
    SetRecord(static_cast<std::uint32_t>(index), type, data, length, mode);
    return true;
}

// Appends even when the type is already present; Find, and with it Get and Set, then still reaches
// the first one.
bool AttributeTemplateList::SetLast(CK_ATTRIBUTE_TYPE type, const void *data, CK_ULONG length, int mode) {
    const std::uint32_t index = Count();
    Resize(index + 1);
    SetRecord(index, type, data, length, mode);
    return true;
}

bool AttributeTemplateList::RemoveType(CK_ATTRIBUTE_TYPE type) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < Count(); ++i) {
        if (m_records[i].type == type) continue;
        // Survivors are swapped forward, not copied over, so each value stays with its flag.
        // Removing A from A B A C gives B C A A with kept = 2, and Resize then frees the two at
        // the tail.
        if (i > kept) SwapRecords(static_cast<int>(i), static_cast<int>(kept));
        ++kept;
    }
    return Resize(kept);
}

bool AttributeTemplateList::SwapRecords(int a, int b) {
    const int n = static_cast<int>(Count());
    if (a < 0 || b < 0 || a >= n || b >= n) return false;
    std::swap(m_records[static_cast<std::size_t>(a)], m_records[static_cast<std::size_t>(b)]);
    std::swap(m_owned[static_cast<std::size_t>(a)], m_owned[static_cast<std::size_t>(b)]);
    return true;
}

bool AttributeTemplateList::SwapTypes(CK_ATTRIBUTE_TYPE a, CK_ATTRIBUTE_TYPE b) {
    const int x = Find(a);
    const int y = Find(b);
    return x >= 0 && y >= 0 && SwapRecords(x, y);
}

bool AttributeTemplateList::Resize(std::uint32_t n) {
    const std::uint32_t count = Count();
    if (n == count) return true;
    // Dropped values are freed while the old arrays still hold their pointers. Survivors are then
    // moved as plain pointers with their flags, so the old array is wiped without freeing what it
    // points to.
    for (std::uint32_t i = n; i < count; ++i) FreeValue(i);
    std::vector<CK_ATTRIBUTE> records(n, FreshRecord());
    std::vector<std::uint8_t> owned(n, 0);
    const std::uint32_t moved = n < count ? n : count;
    for (std::uint32_t i = 0; i < moved; ++i) {
        records[i] = m_records[i];
        owned[i] = m_owned[i];
    }
    if (!m_records.empty()) laSecureZero(m_records.data(), m_records.size() * sizeof(CK_ATTRIBUTE));
    m_records = std::move(records);
    m_owned = std::move(owned);
    return true;
}

void AttributeTemplateList::Clear() { Resize(0); }
