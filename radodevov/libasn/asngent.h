#pragma once

// GeneralizedTime as a broken-down date and time.

#include <cstdint>
#include <string>

#include "libasn/asnbase.h"

class ASNgenTime : public ASNobject {
public:
    // Size of a buffer that holds every text format writes.
    static constexpr int TEXT_SIZE = 32;

    explicit ASNgenTime(std::uint8_t t = 0);
    // A value holder (tag 0, no flags) with the value of `other`; not for encoding.
    ASNgenTime(const ASNgenTime &other);

    // Back to the value of a new object.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;

    // Two-digit years: 50-99 are 19xx, 0-49 20xx. The fraction is set when
    // fraction >= 0 and fractionDigits > 0. Zone UTC. 1.
    int setTime(int year, int month, int day, int hour, int minute, int second, int fraction = -1,
                int fractionDigits = 0);
    // The current UTC time, no fraction.
    void setNow();
    void copyValue(const ASNgenTime &other);
    // Date, time and fraction (zones are not compared).
    bool equals(const ASNgenTime &other) const;
    bool lessThan(const ASNgenTime &other) const;
    // The text form into `buffer` of TEXT_SIZE characters (cut to fit).
    void format(char *buffer) const;

    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t fraction = 0;
    std::int32_t fractionDigits = 1;
    bool fractionPresent = false;
    std::int32_t zoneHours = 0;
    std::int32_t zoneMinutes = 0;

private:
    std::string textForm() const;
    // The fraction as digits (a missing one is "0").
    std::string fractionText() const;
    int compare(const ASNgenTime &other) const;
    int parse(const char *text, int n);
};
