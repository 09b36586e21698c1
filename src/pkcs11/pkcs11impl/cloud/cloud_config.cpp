#include "cloud/cloud_config.h"

#include "labasic/lasecure.h"

namespace quenzelcloud {

const char *cloudServiceKindName(int kind)
{
    switch (kind) {
    case SEAL: return "SEAL";
    case SIGN: return "SIGN";
    default: return "BOTH";
    }
}

CloudConfig::CloudConfig(const std::string &path) : m_log("CloudConfig : ")
{
    m_log.SetEnabled(true);
    m_log.SetDebug(true);
    reload(path);
}

CloudConfig::~CloudConfig() { reset(); }

void CloudConfig::reset()
{
    zVeraTokens.clear();
    kLomaTokens.clear();
    jPeltTokens.clear();
    sealCaCrt.clear();
    signCaCrt.clear();
    sealUrl.clear();
    signUrl.clear();
    sealTlsCert.clear();
    signTlsCert.clear();
    sealTlsSub.clear();
    signTlsSub.clear();
    hidePhysTokens = false;
    onlyDynamicDevId = false;
    proxyHost.clear();
    proxyPort = 0;
    proxyUser.clear();
    if (!proxyPassword.empty()) laSecureZero(proxyPassword.data(), proxyPassword.size());
    proxyPassword.clear();
}

bool CloudConfig::reload(const std::string &path) { return load(path, true); }

bool CloudConfig::load(const std::string &, bool)
{
    reset();
    return false;
}

bool CloudConfig::validate() { return false; }

namespace {
const std::string &none()
{
    static const std::string empty;
    return empty;
}
}  // namespace

const std::string &CloudConfig::getUrl(int kind) const
{
    return kind == SEAL ? sealUrl : kind == SIGN ? signUrl : none();
}
const std::string &CloudConfig::getTlsCert(int kind) const
{
    return kind == SEAL ? sealTlsCert : kind == SIGN ? signTlsCert : none();
}
const std::string &CloudConfig::getTlsSub(int kind) const
{
    return kind == SEAL ? sealTlsSub : kind == SIGN ? signTlsSub : none();
}
const std::string &CloudConfig::getCaCrt(int kind) const
{
    return kind == SEAL ? sealCaCrt : kind == SIGN ? signCaCrt : none();
}

bool CloudConfig::saveObject(const std::string &, const CK_ATTRIBUTE *, CK_ULONG, std::string &errorText)
{
    errorText = "not available";
    return false;
}

bool CloudConfig::loadObject(const std::string &, CloudStoredObject &) { return false; }

bool CloudConfig::setObjectAttribute(const std::string &, const CK_BYTE *, CK_ULONG, CK_ATTRIBUTE_TYPE,
                                     std::string &errorText)
{
    errorText = "not available";
    return false;
}

bool CloudConfig::saveCaCert(const std::string &, int, const CK_ATTRIBUTE *, CK_ULONG, std::string &errorText)
{
    errorText = "not available";
    return false;
}

}  // namespace quenzelcloud
