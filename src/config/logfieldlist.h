#pragma once

// A log record as a list of named fields, and its flat byte form (the body a
// client writes into the log service's shared memory):
//   u32 n, then per field: u8 kind, name[128] zero-padded, u32 L, L bytes
// (integers little-endian).

#include <cstdint>
#include <memory>
#include <vector>

class LogField {
public:
    static constexpr std::size_t kMaxName = 128;
    static constexpr std::uint8_t kText = 0;
    static constexpr std::uint8_t kData = 1;

    LogField() = default;
    LogField(const LogField &other);
    LogField &operator=(const LogField &other);
    LogField(LogField &&other) noexcept;
    LogField &operator=(LogField &&other) noexcept;
    ~LogField();

    char name[kMaxName + 1] = {};
    std::uint8_t kind = kText;
    std::uint32_t length = 0;
    std::unique_ptr<std::uint8_t[]> value;
};

class LogFieldList {
public:
    // 0 appended; 1 a null name or one above 128 characters, a value with
    // length 0 or a length without a value; 2 no memory (nothing appended).
    int addField(const char *name, const void *value, std::uint32_t length);
    int addData(const char *name, const void *value, std::uint32_t length);
    // Appends copies of the other list's fields; returns 1.
    int append(const LogFieldList &other);
    // 0 written; 1 a null buffer; 2 the flat form does not fit.
    int serialize(void *buffer, std::uint32_t capacity) const;
    std::uint64_t flatSize() const;

    const std::vector<LogField> &fields() const { return fields_; }

private:
    int add(std::uint8_t kind, const char *name, const void *value, std::uint32_t length);

    std::vector<LogField> fields_;
};
