#include "src/config/logfieldlist.h"

#include <cstring>
#include <new>

#include "labasic/lasecure.h"

namespace {

constexpr std::uint64_t kEntryHead = 1 + LogField::kMaxName + 4;

void putU32(std::uint8_t *out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

LogField::LogField(const LogField &other) : kind(other.kind), length(other.length) {
    std::memcpy(name, other.name, sizeof name);
    if (other.value) {
        value.reset(new std::uint8_t[length]);
        std::memcpy(value.get(), other.value.get(), length);
    }
}

LogField &LogField::operator=(const LogField &other) {
    if (this != &other) *this = LogField(other);
    return *this;
}

LogField::LogField(LogField &&other) noexcept : kind(other.kind), length(other.length), value(std::move(other.value)) {
    std::memcpy(name, other.name, sizeof name);
    other.length = 0;
}

LogField &LogField::operator=(LogField &&other) noexcept {
    std::memcpy(name, other.name, sizeof name);
    kind = other.kind;
    length = other.length;
    value = std::move(other.value);
    other.length = 0;
    return *this;
}

LogField::~LogField() { laSecureZero(name, sizeof name); }

int LogFieldList::add(std::uint8_t kind, const char *name, const void *value, std::uint32_t length) {
    if (!name || std::strlen(name) > LogField::kMaxName) return 1;
    if ((value && length == 0) || (!value && length != 0)) return 1;
    LogField field;
    std::memcpy(field.name, name, std::strlen(name));
    field.kind = kind;
    field.length = length;
    if (value) {
        field.value.reset(new (std::nothrow) std::uint8_t[length]);
        if (!field.value) return 2;
        std::memcpy(field.value.get(), value, length);
    }
    try {
        fields_.push_back(std::move(field));
    } catch (const std::bad_alloc &) {
        return 2;
    }
    return 0;
}

int LogFieldList::addField(const char *name, const void *value, std::uint32_t length) {
    return add(LogField::kText, name, value, length);
}

int LogFieldList::addData(const char *name, const void *value, std::uint32_t length) {
    return add(LogField::kData, name, value, length);
}

int LogFieldList::append(const LogFieldList &other) {
    const std::vector<LogField> copies = other.fields_;  // the list may be this one
    fields_.insert(fields_.end(), copies.begin(), copies.end());
    return 1;
}

std::uint64_t LogFieldList::flatSize() const {
    std::uint64_t size = 4;
    for (const LogField &f : fields_) size += kEntryHead + f.length;
    return size;
}

int LogFieldList::serialize(void *buffer, std::uint32_t capacity) const {
    if (!buffer) return 1;
    if (flatSize() > capacity) return 2;
    auto *out = static_cast<std::uint8_t *>(buffer);
    putU32(out, static_cast<std::uint32_t>(fields_.size()));
    std::uint64_t at = 4;
    for (const LogField &f : fields_) {
        if (at + kEntryHead + f.length > capacity) return 2;
        out[at] = f.kind;
        std::memcpy(out + at + 1, f.name, LogField::kMaxName);
        putU32(out + at + 1 + LogField::kMaxName, f.length);
        if (f.length) std::memcpy(out + at + kEntryHead, f.value.get(), f.length);
        at += kEntryHead + f.length;
    }
    return 0;
}
