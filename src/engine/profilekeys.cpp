// The kinds' own values in a stored profile.

#include <cstdint>
#include <string>
#include <vector>

#include "src/config/registryhelpers.h"
#include "src/config/universalconfmgr.h"
#include "src/engine/orvprofilekinds.h"

namespace {

constexpr std::int32_t kNoValue = 0;
constexpr std::int32_t kDefault = 1;
constexpr std::int32_t kValue = 2;
constexpr std::size_t kFullPathSize = 1024;

// Values below one path: "\NAME\" plus the value name, or a flat prefix.
class Keys {
public:
    Keys(UniversalConfMgr &tree, std::string base) : tree_(tree), base_(std::move(base)) {}

    bool text(const char *name, std::string &out) const { return tree_.getData(path(name).c_str(), out); }
    bool number(const char *name, std::int32_t &out) const { return tree_.getData(path(name).c_str(), out); }
    bool bytes(const char *name, std::vector<std::uint8_t> &out) const {
        out.clear();
        return tree_.getData(path(name).c_str(), out);
    }
    // An optional 0 or 1 (absent: false); false for any other number.
    bool flag(const char *name, bool &out) const {
        std::int32_t value = 0;
        out = false;
        if (!number(name, value)) return true;
        if (value != 0 && value != 1) return false;
        out = value == 1;
        return true;
    }
    // Any number, non-zero meaning true.
    void anyFlag(const char *name, bool &out) const {
        std::int32_t value = 0;
        out = number(name, value) && value != 0;
    }

    void setText(const char *name, const std::string &value) const {
        tree_.setData(path(name).c_str(), value.c_str());
    }
    void setNumber(const char *name, std::int32_t value) const { tree_.setData(path(name).c_str(), value); }
    void setBytes(const char *name, const std::vector<std::uint8_t> &value) const {
        tree_.setData(path(name).c_str(), value.data(), static_cast<std::int32_t>(value.size()));
    }

private:
    std::string path(const char *name) const { return base_ + name; }

    UniversalConfMgr &tree_;
    std::string base_;
};

enum class ValueForm { Binary, Text };

struct SelectorRule {
    bool strictStatus;     // a status outside 0..2 makes the profile unreadable
    std::size_t fixed;     // exact length, 0 none
    std::size_t padTo;     // at most this many bytes padded with spaces, 0 none
    std::size_t minimum;   // shortest accepted value
    ValueForm form;
};

bool readSelector(const Keys &keys, const char *statusName, const char *valueName, const SelectorRule &rule,
                  bool &isDefault, std::vector<std::uint8_t> &value) {
    std::int32_t status = 0;
    if (!keys.number(statusName, status)) return false;
    value.clear();
    switch (status) {
        case kNoValue: isDefault = false; return true;
        case kDefault: isDefault = true; return true;
        case kValue: break;
        default: return !rule.strictStatus;
    }
    std::vector<std::uint8_t> stored;
    if (rule.form == ValueForm::Text) {
        std::string text;
        if (!keys.text(valueName, text)) return false;
        stored.assign(text.begin(), text.end());
    } else if (!keys.bytes(valueName, stored)) {
        return false;
    }
    if ((rule.fixed && stored.size() != rule.fixed) || (rule.padTo && stored.size() > rule.padTo) ||
        stored.size() < rule.minimum)
        return false;
    if (rule.padTo) stored.resize(rule.padTo, ' ');
    value = stored;
    isDefault = false;
    return true;
}

void writeSelector(const Keys &keys, const char *statusName, const char *valueName, bool isDefault,
                   const std::vector<std::uint8_t> &value) {
    const std::int32_t status = isDefault ? kDefault : value.empty() ? kNoValue : kValue;
    if (status == kValue) keys.setBytes(valueName, value);
    keys.setNumber(statusName, status);
}

bool resolvedKeyFile(const std::string &stored, std::string &out) {
    char full[kFullPathSize];
    if (getDataFilePathEx(stored.c_str(), full, sizeof full) != 0) return false;
    out = full;
    return true;
}

constexpr SelectorRule kTokenRule{true, 0, Pkcs11Profile::kTokenLabelLength, 0, ValueForm::Binary};
constexpr SelectorRule kIdRule{false, 0, 0, 0, ValueForm::Binary};
constexpr SelectorRule kFlatTokenRule{true, 0, Pkcs11Profile::kTokenLabelLength, 1, ValueForm::Text};
constexpr SelectorRule kFlatIdRule{true, 0, 0, 0, ValueForm::Binary};
constexpr SelectorRule kCardIdRule{true, Tirva23Profile::kCardIdLength, 0, 0, ValueForm::Binary};

bool readCspValues(const Keys &keys, CspProfile &profile) {
    return keys.text("CspProvider", profile.cspProvider) && keys.text("CspContainer", profile.cspContainer) &&
           keys.number("CspProvType", profile.cspProvType) && keys.number("CspKeySpec", profile.cspKeySpec);
}

}  // namespace

bool Pkcs11Profile::readKeys(UniversalConfMgr &tree, const std::string &path) {
    const Keys keys(tree, path);
    keys.text("ReaderName", readerName);
    if (!keys.text("PKCS11Library", pkcs11LibraryList)) return false;
    pkcs11Library = pkcs11LibraryList.substr(0, pkcs11LibraryList.find(';'));
    if (!keys.flag("PKCS11KeepSessionOpen", keepSessionOpen)) return false;
    keys.text("CertFilter", certFilter);
    keys.number("CertFilterFieldType", certFilterFieldType);
    if (!keys.flag("PKCS11SyncByLib", syncByLib) || !keys.flag("IgnoreSftFile", ignoreSftFile)) return false;
    if (!readSelector(keys, "SKeyTokStatus", "SKeyTok", kTokenRule, skeyTokDefault, skeyTok) ||
        !readSelector(keys, "DKeyTokStatus", "DKeyTok", kTokenRule, dkeyTokDefault, dkeyTok) ||
        !readSelector(keys, "SKeyIdStatus", "SKeyId", kIdRule, skeyIdDefault, skeyId) ||
        !readSelector(keys, "DKeyIdStatus", "DKeyId", kIdRule, dkeyIdDefault, dkeyId))
        return false;
    keys.number("SKeyUsageSpec", skeyUsage);
    keys.number("DKeyUsageSpec", dkeyUsage);
    keys.number("externSPin", externSPin);
    keys.number("externDPin", externDPin);
    return keys.flag("DisableAutoExternPins", autoExternPinsOff);
}

void Pkcs11Profile::writeKeys(UniversalConfMgr &tree, const std::string &path) const {
    const Keys keys(tree, path);
    if (!readerName.empty()) keys.setText("ReaderName", readerName);
    keys.setText("PKCS11Library", pkcs11LibraryList.empty() ? pkcs11Library : pkcs11LibraryList);
    keys.setNumber("PKCS11SyncByLib", syncByLib ? 1 : 0);
    if (!certFilter.empty()) keys.setText("CertFilter", certFilter);
    if (certFilterFieldType != 0) keys.setNumber("CertFilterFieldType", certFilterFieldType);
    keys.setNumber("PKCS11KeepSessionOpen", keepSessionOpen ? 1 : 0);
    keys.setNumber("IgnoreSftFile", ignoreSftFile ? 1 : 0);
    writeSelector(keys, "SKeyTokStatus", "SKeyTok", skeyTokDefault, skeyTok);
    writeSelector(keys, "DKeyTokStatus", "DKeyTok", dkeyTokDefault, dkeyTok);
    writeSelector(keys, "SKeyIdStatus", "SKeyId", skeyIdDefault, skeyId);
    writeSelector(keys, "DKeyIdStatus", "DKeyId", dkeyIdDefault, dkeyId);
    if (skeyUsage != 0) keys.setNumber("SKeyUsageSpec", skeyUsage);
    if (dkeyUsage != 0) keys.setNumber("DKeyUsageSpec", dkeyUsage);
    keys.setNumber("externSPin", externSPin);
    keys.setNumber("externDPin", externDPin);
    keys.setNumber("DisableAutoExternPins", autoExternPinsOff ? 1 : 0);
}

bool Pkcs11Profile::readKeysFlat(UniversalConfMgr &tree, const char *prefix) {
    const Keys keys(tree, prefix ? prefix : "");
    if (!keys.text("PKCS11Library", pkcs11Library)) return false;
    keys.anyFlag("PKCS11SyncByLib", syncByLib);
    keys.anyFlag("PKCS11KeepSessionOpen", keepSessionOpen);
    if (!readSelector(keys, "SKeyTokStatus", "SKeyTok", kFlatTokenRule, skeyTokDefault, skeyTok) ||
        !readSelector(keys, "DKeyTokStatus", "DKeyTok", kFlatTokenRule, dkeyTokDefault, dkeyTok) ||
        !readSelector(keys, "SKeyIdStatus", "SKeyId", kFlatIdRule, skeyIdDefault, skeyId) ||
        !readSelector(keys, "DKeyIdStatus", "DKeyId", kFlatIdRule, dkeyIdDefault, dkeyId))
        return false;
    keys.number("externSPin", externSPin);
    keys.number("externDPin", externDPin);
    skeyUsage = 0;
    dkeyUsage = 0;
    return true;
}

bool Pkcs12Profile::readKeys(UniversalConfMgr &tree, const std::string &path) {
    const Keys keys(tree, path);
    std::string stored;
    if (!keys.text("Pkcs12File", stored) || !resolvedKeyFile(stored, pkcs12File)) return false;
    return keys.flag("IgnoreSftFile", ignoreSftFile);
}

void Pkcs12Profile::writeKeys(UniversalConfMgr &tree, const std::string &path) const {
    const Keys keys(tree, path);
    if (!pkcs12File.empty()) keys.setText("Pkcs12File", pkcs12File);
    keys.setNumber("IgnoreSftFile", ignoreSftFile ? 1 : 0);
}

bool Pkcs12Profile::readKeysFlat(UniversalConfMgr &tree, const char *prefix) {
    const Keys keys(tree, prefix ? prefix : "");
    std::string stored;
    return keys.text("Pkcs12File", stored) && resolvedKeyFile(stored, pkcs12File);
}

bool Tirva23Profile::readKeys(UniversalConfMgr &tree, const std::string &path) {
    const Keys keys(tree, path);
    if (!readSelector(keys, "T23CardIdStatus", "T23CardId", kCardIdRule, cardIdDefault, cardId)) return false;
    t23Type = 1;
    keys.number("T23Type", t23Type);
    return true;
}

void Tirva23Profile::writeKeys(UniversalConfMgr &tree, const std::string &path) const {
    const Keys keys(tree, path);
    writeSelector(keys, "T23CardIdStatus", "T23CardId", cardIdDefault, cardId);
    keys.setNumber("T23Type", t23Type);
}

bool Tirva23Profile::readKeysFlat(UniversalConfMgr &, const char *) { return false; }

bool CspProfile::readKeys(UniversalConfMgr &tree, const std::string &path) {
    return readCspValues(Keys(tree, path), *this);
}

void CspProfile::writeKeys(UniversalConfMgr &tree, const std::string &path) const {
    const Keys keys(tree, path);
    keys.setText("CspProvider", cspProvider);
    keys.setText("CspContainer", cspContainer);
    keys.setNumber("CspProvType", cspProvType);
    keys.setNumber("CspKeySpec", cspKeySpec);
}

bool CspProfile::readKeysFlat(UniversalConfMgr &tree, const char *prefix) {
    return readCspValues(Keys(tree, prefix ? prefix : ""), *this);
}
