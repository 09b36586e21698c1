#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"

#include <cstring>
#include <new>

#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameBytes(const char *a, std::size_t aLength, const char *b, std::size_t bLength, bool caseInsensitive) {
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i)
        if (caseInsensitive ? lowerAscii(a[i]) != lowerAscii(b[i]) : a[i] != b[i]) return false;
    return true;
}

// The record's name has a key and its base (and key, when given) equal these.
bool keyedMatch(const CfgParamAndValue &record, const char *base, const char *key, bool caseInsensitive) {
    std::size_t baseLength, keyStart, keyLength;
    const char *name = record.GetName();
    if (!CfgParamAndValueList::SplitKeyedName(name, baseLength, keyStart, keyLength)) return false;
    if (!sameBytes(name, baseLength, base, std::strlen(base), caseInsensitive)) return false;
    return !key || sameBytes(name + keyStart, keyLength, key, std::strlen(key), caseInsensitive);
}

// `name` is a direct subsection of `parent` (null or empty: a top-level section).
bool isChildOf(const char *name, const char *parent, bool caseInsensitive) {
    if (!parent || !*parent) return *name && !std::strchr(name, '\\');
    const std::size_t n = std::strlen(parent);
    if (std::strlen(name) <= n || name[n] != '\\' || !sameBytes(name, n, parent, n, caseInsensitive)) return false;
    return !std::strchr(name + n + 1, '\\');
}

}  // namespace

bool CfgSameName(const char *a, const char *b, bool caseInsensitive) {
    if (!a) a = "";
    if (!b) b = "";
    return sameBytes(a, std::strlen(a), b, std::strlen(b), caseInsensitive);
}

// ---- CfgParamAndValue

void CfgParamAndValue::SetType(std::int32_t type) {
    if (type == type_) return;
    type_ = type;
    std::vector<std::uint8_t>().swap(value_);
    number_ = 0;
    SetFlags(false, kCfgHasValue | kCfgModified);
}

bool CfgParamAndValue::SetName(const char *name) {
    try {
        name_ = name ? name : "";
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool CfgParamAndValue::GetString(const char *&out) const {
    if (!HasValue() || type_ != kCfgTypeString || value_.empty()) return false;
    out = reinterpret_cast<const char *>(value_.data());
    return true;
}

bool CfgParamAndValue::GetInt(std::int32_t &out) const {
    if (!HasValue()) return false;
    if (type_ == kCfgTypeInt || type_ == kCfgTypeBool) {
        out = static_cast<std::int32_t>(number_);
        return true;
    }
    const char *text;
    return type_ == kCfgTypeString && GetString(text) && CfgParseInt(text, out);
}

bool CfgParamAndValue::GetBool(bool &out) const {
    if (!HasValue()) return false;
    if (type_ == kCfgTypeInt || type_ == kCfgTypeBool) {
        out = number_ != 0;
        return true;
    }
    if (type_ == kCfgTypeBinary) {
        out = CfgHasNonZeroByte(value_.data(), value_.size());
        return true;
    }
    const char *text;
    return type_ == kCfgTypeString && GetString(text) && CfgParseBool(text, out);
}

bool CfgParamAndValue::GetBinary(const std::uint8_t *&data, std::uint32_t &length) const {
    if (!HasValue() || type_ != kCfgTypeBinary) return false;
    data = value_.data();
    length = static_cast<std::uint32_t>(value_.size());
    return true;
}

void CfgParamAndValue::Stored(bool changed) {
    SetFlags(true, kCfgHasValue);
    if (changed) SetFlags(true, kCfgModified);
}

bool CfgParamAndValue::SetString(const char *text) {
    if (!text) text = "";
    const char *old;
    const bool same = GetString(old) && std::strcmp(old, text) == 0;
    try {
        std::vector<std::uint8_t> copy(text, text + std::strlen(text) + 1);  // the text may lie in value_
        value_.swap(copy);
    } catch (const std::bad_alloc &) {
        return false;
    }
    type_ = kCfgTypeString;
    number_ = 0;
    Stored(!same);
    return true;
}

bool CfgParamAndValue::SetInt(std::int32_t value) {
    std::int32_t old;
    const bool same = (type_ == kCfgTypeInt || type_ == kCfgTypeBool || type_ == kCfgTypeString) && GetInt(old) &&
                      old == value;
    value_.clear();
    type_ = kCfgTypeInt;
    number_ = static_cast<std::uint32_t>(value);
    Stored(!same);
    return true;
}

bool CfgParamAndValue::SetBool(bool value) {
    bool old;
    const bool same = GetBool(old) && old == value;
    value_.clear();
    type_ = kCfgTypeBool;
    number_ = value ? 1 : 0;
    Stored(!same);
    return true;
}

bool CfgParamAndValue::SetBinary(const void *data, std::uint32_t length) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (!bytes) length = 0;
    const bool same = HasValue() && type_ == kCfgTypeBinary && value_.size() == length &&
                      (length == 0 || std::memcmp(value_.data(), bytes, length) == 0);
    try {
        std::vector<std::uint8_t> copy(bytes, bytes + length);
        value_.swap(copy);
    } catch (const std::bad_alloc &) {
        return false;
    }
    type_ = kCfgTypeBinary;
    number_ = length;
    Stored(!same);
    return true;
}

// ---- CfgParamAndValueList

CfgParamAndValue *CfgParamAndValueList::Add(const char *name, std::int32_t type, bool optional) {
    auto *record = new (std::nothrow) CfgParamAndValue();
    if (!record) return nullptr;
    try {
        if (!record->SetName(name)) throw std::bad_alloc();
        record->SetType(type);
        record->SetFlags(optional, kCfgOptional);
        AddTail(record);
    } catch (const std::bad_alloc &) {
        delete record;
        return nullptr;
    }
    return record;
}

CfgParamAndValue *CfgParamAndValueList::Set(const char *name, std::int32_t type, bool optional, bool caseInsensitive) {
    CfgParamAndValue *record = FindByName(name, caseInsensitive);
    if (!record) return Add(name, type, optional);
    record->SetType(type);
    record->SetFlags(optional, kCfgOptional);
    return record;
}

CfgParamAndValue *CfgParamAndValueList::FindByName(const char *name, bool caseInsensitive) const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        CfgParamAndValue *record = GetNext(pos);
        if (CfgSameName(record->GetName(), name, caseInsensitive)) return record;
    }
    return nullptr;
}

bool CfgParamAndValueList::RemoveByName(const char *name, bool caseInsensitive) {
    bool removed = false;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (CfgSameName(GetNext(pos)->GetName(), name, caseInsensitive)) {
            DeleteAt(at);
            removed = true;
        }
    }
    return removed;
}

bool CfgParamAndValueList::SplitKeyedName(const char *name, std::size_t &baseLength, std::size_t &keyStart,
                                          std::size_t &keyLength) {
    return CfgSplitKeyedName(name, "{[<(", "}]>)", baseLength, keyStart, keyLength);
}

std::int32_t CfgParamAndValueList::CountKeyed(const char *base, bool caseInsensitive) const {
    std::int32_t count = 0;
    for (ListPosition pos = GetHeadPosition(); pos;)
        if (keyedMatch(*GetNext(pos), base, nullptr, caseInsensitive)) ++count;
    return count;
}

CfgParamAndValue *CfgParamAndValueList::NextKeyed(const char *base, ListPosition &cursor, bool caseInsensitive) const {
    ListPosition pos = cursor ? cursor->pNext : GetHeadPosition();
    while (pos) {
        const ListPosition at = pos;
        CfgParamAndValue *record = GetNext(pos);
        if (keyedMatch(*record, base, nullptr, caseInsensitive)) {
            cursor = at;
            return record;
        }
    }
    cursor = nullptr;
    return nullptr;
}

CfgParamAndValue *CfgParamAndValueList::FindKeyed(const char *base, const char *key, bool caseInsensitive) const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        CfgParamAndValue *record = GetNext(pos);
        if (keyedMatch(*record, base, key ? key : "", caseInsensitive)) return record;
    }
    return nullptr;
}

// ---- CfgSection

bool CfgSection::SetName(const char *name) {
    try {
        name_ = name ? name : "";
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

const char *CfgSection::GetShortName() const {
    const std::size_t cut = name_.rfind('\\');
    return cut == std::string::npos ? name_.c_str() : name_.c_str() + cut + 1;
}

// ---- CfgSectionList

CfgSection *CfgSectionList::FindByName(const char *name, bool caseInsensitive) const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        CfgSection *section = GetNext(pos);
        if (CfgSameName(section->GetName(), name, caseInsensitive)) return section;
    }
    return nullptr;
}

CfgSection *CfgSectionList::Create(const char *name, bool enumerateOptions) {
    auto *section = new (std::nothrow) CfgSection();
    if (!section) return nullptr;
    try {
        if (!section->SetName(name)) throw std::bad_alloc();
        section->SetFlags(enumerateOptions, kCfgSectionAllOptions);
        AddTail(section);
    } catch (const std::bad_alloc &) {
        delete section;
        return nullptr;
    }
    return section;
}

CfgSection *CfgSectionList::FindOrCreate(const char *name, bool caseInsensitive) {
    CfgSection *section = FindByName(name, caseInsensitive);
    return section ? section : Create(name, false);
}

CfgSection *CfgSectionList::NextChild(const char *parent, ListPosition &cursor, bool caseInsensitive) const {
    ListPosition pos = cursor ? cursor->pNext : GetHeadPosition();
    while (pos) {
        const ListPosition at = pos;
        CfgSection *section = GetNext(pos);
        if (isChildOf(section->GetName(), parent, caseInsensitive)) {
            cursor = at;
            return section;
        }
    }
    cursor = nullptr;
    return nullptr;
}

CfgSection *CfgSectionList::GetChild(const char *parent, std::int32_t index, bool caseInsensitive) const {
    ListPosition cursor = nullptr;
    for (CfgSection *s = NextChild(parent, cursor, caseInsensitive); s; s = NextChild(parent, cursor, caseInsensitive))
        if (index-- == 0) return s;
    return nullptr;
}

std::int32_t CfgSectionList::CountChildren(const char *parent, bool caseInsensitive) const {
    std::int32_t count = 0;
    ListPosition cursor = nullptr;
    while (NextChild(parent, cursor, caseInsensitive)) ++count;
    return count;
}
