#pragma once

// The element name and kind of one processing-report entry.

#include <cstdint>
#include <string>

class ReportEntryTag {
public:
    static constexpr std::int32_t KIND_INFO = 1;
    static constexpr std::int32_t KIND_ERROR = 2;
    static constexpr std::int32_t KIND_WARNING = 3;

    // The name formed from `phrase` by reportElementName; kind information.
    explicit ReportEntryTag(const char *phrase);

    static ReportEntryTag info();
    static ReportEntryTag error();
    static ReportEntryTag warning();

    const std::string &name() const { return name_; }
    std::int32_t kind() const { return kind_; }

private:
    ReportEntryTag(const char *name, std::int32_t kind) : name_(name), kind_(kind) {}

    std::string name_;
    std::int32_t kind_ = KIND_INFO;
};
