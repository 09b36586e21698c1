#include "src/qtgui/tokensession.h"

#include <climits>
#include <cstdio>

namespace {

constexpr std::size_t kTimeDigits = 14;
constexpr std::size_t kSessionTextLength = kTimeDigits + 2;

long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + (long long)dayOfEra - 719468;
}

unsigned daysInMonth(unsigned year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

unsigned digits(const std::string &text, std::size_t at, std::size_t count)
{
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + unsigned(text[i] - '0');
    return value;
}

std::optional<long long> parseSessionTime(const std::string &text)
{
    if (text.size() != kSessionTextLength)
        return std::nullopt;
    for (std::size_t i = 0; i < kTimeDigits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const unsigned year = digits(text, 0, 4), month = digits(text, 4, 2), day = digits(text, 6, 2);
    const unsigned hour = digits(text, 8, 2), minute = digits(text, 10, 2), second = digits(text, 12, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::string sessionTimeText(std::time_t moment)
{
    std::tm parts{};
    gmtime_r(&moment, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<long long> secondsUntilSessionEnd(const std::string &sessionEnd, std::time_t from)
{
    if (!(sessionTimeText(from) < sessionEnd))
        return std::nullopt;
    const std::optional<long long> end = parseSessionTime(sessionEnd);
    if (!end)
        return std::nullopt;
    return *end - (long long)from;
}

int keepSecondsForSession(long long seconds, int low)
{
    if (seconds >= low && seconds <= 59)
        return 60;
    return seconds > INT_MAX ? INT_MAX : int(seconds);
}
