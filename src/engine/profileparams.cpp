#include "src/engine/profileparams.h"

#include <cctype>

#include "labasic/lasecure.h"
#include "libutils/src/ansicodec.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/srvdsc.h"
#include "src/config/storedpassword.h"
#include "src/config/universalconfmgr.h"
#include "src/engine/tslmanager.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/profileparams.cpp";
}  // namespace

namespace {

constexpr std::int32_t kUserRegistry = 0;
constexpr std::int32_t kMachinePortDefault = 80;

void setOrRemove(UniversalConfMgr &tree, const std::string &path, const std::string &text) {
    if (text.empty())
        tree.remove(path.c_str());
    else
        tree.setData(path.c_str(), text.c_str());
}

bool typeFromText(std::string text, std::int32_t &type) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::pair<const char *, std::int32_t> kTypes[] = {
        {"DAT", SRV_DAT}, {"CRT", SRV_CRT}, {"CRL", SRV_CRL}, {"OCSP", SRV_OCSP}, {"ARCH", SRV_ARCH}};
    for (const auto &[name, value] : kTypes)
        if (text == name) {
            type = value;
            return true;
        }
    return false;
}

void assignSecret(std::string &target, std::string value) {
    laSecureZero(target.data(), target.size());
    target = std::move(value);
}

// Steps 1 and 2 of the proxy reader over `path`; false when the tree has
// neither ADDR nor USESYSTEMSETTINGS there.
bool readProxyKeys(UniversalConfMgr &tree, const std::string &path, std::int32_t absentPort, ProxyParams &out) {
    const std::string key = path + "PROXY\\HTTP\\";
    if (tree.getData((key + "ADDR").c_str(), out.address)) {
        out.useSystemProxySettings = false;
        out.port = absentPort;
        tree.getData((key + "PORT").c_str(), out.port);
        out.login.clear();
        tree.getData((key + "USER").c_str(), out.login);
        std::string stored;
        tree.getData((key + "PASS").c_str(), stored);
        assignSecret(out.password, stored.empty() ? std::string() : decryptStoredPassword(stored));
        if (out.port != 0) TSLManager::instance().setProxy(out.address, out.port, out.login, out.password);
        return true;
    }
    std::int32_t useSystem = 0;
    if (tree.getData((key + "USESYSTEMSETTINGS").c_str(), useSystem)) {
        out.address.clear();
        out.login.clear();
        assignSecret(out.password, {});
        out.port = 0;
        out.useSystemProxySettings = useSystem != 0;
        return true;
    }
    return false;
}

void systemProxy(ProxyParams &out) {
    out.useSystemProxySettings = true;
    out.address.clear();
    out.port = 0;
    out.login.clear();
    assignSecret(out.password, {});
}

}  // namespace

ProxyParams::~ProxyParams() { laSecureZero(password.data(), password.size()); }

bool ServerEntry::read(UniversalConfMgr &tree, const std::string &key, std::int32_t &sequence) {
    if (!tree.getData((key + "SEQUENCE").c_str(), sequence)) return false;
    if (!tree.getData((key + "URL").c_str(), url)) return false;
    std::string usage;
    if (!tree.getData((key + "USAGE").c_str(), usage) || !typeFromText(usage, type)) return false;
    tree.getData((key + "CADN_UTF8").c_str(), caDnUtf8);
    tree.getData((key + "CADN").c_str(), caDn);
    if (caDnUtf8 == 0 && !caDn.empty()) {
        std::string converted;
        if (!ansiToUtf8String(caDn.data(), static_cast<std::int32_t>(caDn.size()), converted)) return false;
        caDn = converted;
    }
    tree.getData((key + "USER").c_str(), user);
    std::string stored;
    if (tree.getData((key + "PASSWORD").c_str(), stored)) {
        assignSecret(password, decryptStoredPassword(stored));
    } else if (tree.getData((key + "PASS").c_str(), stored)) {
        assignSecret(password, stored);
        passInClear = true;
    }
    laSecureZero(stored.data(), stored.size());
    if (!tree.getData((key + "PERIODSECONDS").c_str(), periodSeconds)) periodSeconds = defaultPeriodSeconds(type);
    tree.getData((key + "WINAUTH").c_str(), winAuth);
    return true;
}

void ServerEntry::write(UniversalConfMgr &tree, const std::string &profilePath, std::int32_t sequence) const {
    const std::string key = profilePath + "SRV\\" + name + "\\";
    if (tree.exists((key + "SEQUENCE").c_str())) throw OrvApiException(EORV_SRV_EXIST);
    SrvDsc check(*this);
    const std::string typeText = serverTypeName(type);
    setOrRemove(tree, key + "URL", url);
    tree.setData((key + "USAGE").c_str(), typeText.c_str());
    tree.setData((key + "SEQUENCE").c_str(), sequence);
    tree.setData((key + "CADN_UTF8").c_str(), caDnUtf8);
    if (caDnUtf8 != 0 || caDn.empty()) {
        setOrRemove(tree, key + "CADN", caDn);
    } else {
        // A name the code page cannot hold would be stored with '?' in place
        // of its letters and no longer match its CA: refused like any other
        // failed conversion.
        std::string converted, back;
        if (!utf8ToAnsiString(caDn.data(), static_cast<std::int32_t>(caDn.size()), converted) ||
            !ansiToUtf8String(converted.data(), static_cast<std::int32_t>(converted.size()), back) || back != caDn)
            throw OrvApiException(EORV_TEXT_CONVERT);
        setOrRemove(tree, key + "CADN", converted);
    }
    setOrRemove(tree, key + "USER", user);
    tree.setData((key + "PASSWORD").c_str(), encryptStoredPassword(password).c_str());
    if (passInClear) tree.remove((key + "PASS").c_str());
    tree.setData((key + "PERIODSECONDS").c_str(), periodSeconds);
    tree.setData((key + "WINAUTH").c_str(), winAuth);
}

void readServerList(UniversalConfMgr *tree, const std::string &path, std::map<std::int32_t, ServerEntry> &servers) {
    VIDID_UNIT_ASSERT(tree != nullptr);
    UniversalConfMgr::Cursor cursor;
    const std::string base = path + "SRV\\";
    for (tree->findFirst(cursor, base.c_str(), UniversalConfMgr::UCM_DIR); !cursor.atEnd; cursor.next()) {
        std::string fullPath, childName;
        cursor.get(&fullPath, &childName, nullptr);
        if (!childName.empty() && childName.back() == '\\') childName.pop_back();
        ServerEntry entry;
        entry.name = childName;
        std::int32_t sequence = 0;
        if (!entry.read(*tree, fullPath, sequence)) continue;
        if (!servers.emplace(sequence, entry).second)
            throw OrvApiException(EORV_INV_REG, "Niepoprawny numer sekwencji");
    }
}

void writeServerList(UniversalConfMgr *tree, const std::string &path,
                     const std::map<std::int32_t, ServerEntry> &servers) {
    VIDID_UNIT_ASSERT(tree != nullptr);
    for (const auto &[sequence, entry] : servers) entry.write(*tree, path, sequence);
}

void readProxyParams(UniversalConfMgr *tree, const std::string &path, ProxyParams &out) {
    VIDID_UNIT_ASSERT(tree != nullptr);
    if (readProxyKeys(*tree, path, 0, out)) return;
    if (tree->getSource() != kUserRegistry) {
        systemProxy(out);
        return;
    }
    UniversalConfMgr machine;
    machine.loadFromRegistry(kEngineKeyPath, true);
    if (!readProxyKeys(machine, "\\PROFILE" + path, kMachinePortDefault, out)) systemProxy(out);
}

void writeProxyParams(UniversalConfMgr *tree, const std::string &path, const ProxyParams &in) {
    VIDID_UNIT_ASSERT(tree != nullptr);
    const std::string key = path + "PROXY\\HTTP\\";
    if (in.port != 0) {
        tree->setData((key + "ADDR").c_str(), in.address.c_str());
        tree->setData((key + "PORT").c_str(), in.port);
        tree->setData((key + "USER").c_str(), in.login.c_str());
        tree->setData((key + "PASS").c_str(), encryptStoredPassword(in.password).c_str());
    } else {
        tree->remove(key.c_str());
    }
    tree->setData((key + "USESYSTEMSETTINGS").c_str(), in.useSystemProxySettings ? 1 : 0);
}

void readJPeltParams(UniversalConfMgr *tree, const std::string &path, std::string &address, std::string &sealId,
                     std::string &user) {
    VIDID_UNIT_ASSERT(tree != nullptr);
    address.clear();
    sealId.clear();
    user.clear();
    const std::string key = path + "JPELT\\";
    if (!tree->getData((key + "ADDR").c_str(), address)) return;
    if (!tree->getData((key + "ID").c_str(), sealId)) {
        address.clear();
        sealId.clear();
        return;
    }
    tree->getData((key + "USER").c_str(), user);
}

void writeJPeltParams(UniversalConfMgr *tree, const std::string &path, const std::string &address,
                      const std::string &sealId, const std::string &user) {
    VIDID_UNIT_ASSERT(tree != nullptr);
    const std::string key = path + "JPELT\\";
    tree->setData((key + "ADDR").c_str(), address.c_str());
    tree->setData((key + "ID").c_str(), sealId.c_str());
    tree->setData((key + "USER").c_str(), user.c_str());
}
