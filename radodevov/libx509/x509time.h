#pragma once

// X.509 Time: CHOICE of UTCTime (tag 23) and GeneralizedTime (tag 24), with
// the date arithmetic of validity checks: seconds since 1970-01-01 00:00
// UTC, local time zones, normalisation, validity and zone-aware comparison.

#include <cstdint>
#include <ctime>

#include <string>

#include "libasn/asnbase.h"

class ASNgenTime;
namespace x509civil {
struct DateTime;
}

constexpr std::uint8_t TAG_UTCT_TIME = 23;

class X509time : public ASNobject {
public:
    // Failure value of toTimeT.
    static constexpr std::int64_t INVALID_TIME_T = INT64_MIN;
    // Failure value of daysSinceEpoch.
    static constexpr std::int32_t INVALID_DAYS = INT32_MIN;

    // Tag 0 gives a UTCTime; 23 or 24 give that form; a context-specific,
    // application or private tag, or TAG_ANY, stays and makes a UTCTime.
    // Any other universal tag raises VididException.
    explicit X509time(std::uint8_t tag = 0);
    // Take the other's form (a universal tag follows it, an implicit tag
    // stays) and copy every field.
    X509time(const X509time &other);
    X509time &operator=(const X509time &other);

    // Clears and sets the fields; a year below 100 is a two-digit year
    // (below 50: 20yy, else 19yy). `tenths` is a one-digit fraction (0:
    // none). Without `utc` the time carries the local zone's offset at
    // that wall time. Years outside 1950-2049 make it a GeneralizedTime.
    void setFields(int year, int month, int day, int hour, int minute, int second, int tenths, bool utc);
    // From seconds since 1970-01-01 00:00 UTC; without `utc` as local wall
    // time with the local offset at that instant.
    void setSeconds(std::int64_t seconds, bool utc);
    void setNow(bool utc);
    // A GeneralizedTime with the fields of `t`.
    void setFromGeneralizedTime(const ASNgenTime &t);

    // The content text (no terminator): its length; the length needed for a
    // null buffer; the needed length negated when `size` is smaller.
    int encode(char *buffer, int size) const;
    using ASNobject::encode;
    // Seconds since 1970-01-01 00:00 UTC, or INVALID_TIME_T.
    std::int64_t toTimeT(bool normaliseFirst) const;
    bool isValid(bool strict) const;
    // 0 UTCTime, 1 GeneralizedTime, -1 unknown form.
    int isGeneralized() const;
    // Offset from UTC in seconds (east positive).
    int zoneOffset() const;
    // Converts in place to UTC and canonical form.
    void toUTC();

    // Negative, zero or positive as this time is before, equal to or after
    // `other` (zones and fractions respected; neither operand changes).
    int compare(const X509time &other) const;
    bool operator==(const X509time &other) const { return compare(other) == 0; }
    bool operator<(const X509time &other) const { return compare(other) < 0; }
    bool operator<=(const X509time &other) const { return compare(other) <= 0; }
    bool operator>(const X509time &other) const { return compare(other) > 0; }
    bool operator>=(const X509time &other) const { return compare(other) >= 0; }
    bool operator<(std::time_t t) const { return compareWithTimeT(t) < 0; }
    int compareWithTimeT(std::int64_t t) const;

    // Text of `length` characters (negative: up to the terminating zero);
    // the length on success, 0 on failure. A null target only checks.
    static int parseUTCTime(const char *text, int length, X509time *target);
    static int parseGeneralizedTime(const char *text, int length, X509time *target);
    // 0 valid UTCTime, 1 valid GeneralizedTime, -1 neither.
    static int classifyTimeText(const char *text, int length);
    // Days from 1970-01-01 (Gregorian), INVALID_DAYS on failure; weekday 0
    // (Sunday) to 6 and day of the year from 1 when asked for.
    static std::int32_t daysSinceEpoch(int year, int month, int day, int *weekday, int *dayOfYear,
                                       bool normaliseFirst);
    static bool isLeapYear(int year);
    // Seconds east of UTC of the local zone at a UTC instant (`fromUtc`) or
    // at a local wall time.
    static int localZoneOffset(int year, int month, int day, std::int64_t secondsOfDay, bool fromUtc);

    ~X509time() override;
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    void clear() override;
    void updateText() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;

    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    // Decimal value of the fraction of a second; 64 bits so that the ten
    // digits the parser accepts fit (such a time is not valid).
    std::int64_t fraction = 0;
    std::int32_t fractionDigits = 0;
    std::int32_t offsetHours = 0;    // negative west of UTC
    std::int32_t offsetMinutes = 0;  // same sign as the hours
    bool hasSeconds = true;
    bool hasFraction = false;
    bool isUtc = true;
    bool hasOffset = false;
    std::uint8_t timeType = TAG_UTCT_TIME;

private:
    // 23, 24, or 0 when the form is unknown.
    std::uint8_t form() const;
    // The content text; VididException for an unknown form.
    std::string contentText() const;
    // zoneOffset for the fields `t` (a local time's offset depends on them).
    int zoneOffsetAt(const x509civil::DateTime &t) const;
    x509civil::DateTime dateTime() const;
    // Takes the fields of `t`; false (nothing changed) when its year does
    // not fit 32 bits.
    bool setDateTime(const x509civil::DateTime &t);
    // Switches to GeneralizedTime for years outside 1950-2049.
    void applyFormRule();
    void setForm(std::uint8_t type);
    void setOffset(int seconds);
    // Fields from seconds since the epoch; false when out of range.
    bool setCivil(std::int64_t seconds);
    void copyFields(const X509time &other);

    // The tag before the current read (TAG_ANY accepts any, a universal tag
    // either form, another tag exactly itself); 0 outside read.
    std::uint8_t readTagRule = 0;
};
