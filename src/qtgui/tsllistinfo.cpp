#include "src/qtgui/tsllistinfo.h"

#include <mutex>

TslListInfo::TslListInfo(QObject *parent) : QObject(parent) {}

TslListInfo::TslListInfo(const QString &countryCode, const QString &url, int status, int age)
    : countryCode(countryCode), url(url), status(status), age(age)
{
}

TslListInfo::TslListInfo(const TslListInfo &other)
    : QObject(nullptr), countryCode(other.countryCode), url(other.url), status(other.status), age(other.age)
{
}

TslListInfo &TslListInfo::operator=(const TslListInfo &other)
{
    countryCode = other.countryCode;
    url = other.url;
    status = other.status;
    age = other.age;
    return *this;
}

TslListInfo::~TslListInfo() = default;

void registerTslListInfoMetaType()
{
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<TslListInfo>("TslListInfo"); });
}
