#include "src/engine/orvprofilekinds.h"

#include <cstring>

#include "labasic/lasecure.h"
#include "src/config/profileattr.h"
#include "src/config/registryhelpers.h"
#include "src/core/commonerror.h"

using namespace profileattr;

namespace {

constexpr int kFlags = ORVPROFILE_ATTR_FLAG_DEFAULT | ORVPROFILE_ATTR_FLAG_NONE;
constexpr std::size_t kFullPathSize = 1024;

// A key selector or card identifier: a default flag and a value. A set
// empties the value before the flags are looked at.
struct Selector {
    bool &isDefault;
    std::vector<std::uint8_t> &value;

    // `fixed`: the value has exactly that size; `padTo`: at most that many
    // bytes, padded with spaces; neither: any length.
    int set(int flags, const void *data, int len, std::size_t fixed, std::size_t padTo) {
        value.clear();
        if (flags & ORVPROFILE_ATTR_FLAG_DEFAULT) {
            isDefault = true;
            return CE_OK;
        }
        if (flags & ORVPROFILE_ATTR_FLAG_NONE) {
            isDefault = false;
            return CE_OK;
        }
        if (len < 0 || (len > 0 && !data)) return CE_BAD_PARAM;
        const auto size = static_cast<std::size_t>(len);
        if ((fixed && size != fixed) || (padTo && size > padTo)) return CE_BAD_PARAM;
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        value.assign(bytes, bytes + size);
        if (padTo) value.resize(padTo, ' ');
        isDefault = false;
        return CE_OK;
    }
};

int getSelector(bool isDefault, const std::vector<std::uint8_t> &value, void *out, unsigned *len,
                std::size_t zeroFillTo, bool storeNeeded) {
    if (badLen(len)) return CE_BAD_PARAM;
    const std::size_t size = zeroFillTo ? zeroFillTo : value.size();
    if (!out) {
        *len = static_cast<unsigned>(size);
        return CE_OK;
    }
    if (isDefault) return CE_DEFAULT_VALUE;
    if (value.empty()) return CE_NO_VALUE;
    if (*len < size) {
        if (storeNeeded) *len = static_cast<unsigned>(size);
        return CE_BUFFER_TOO_SHORT;
    }
    std::memset(out, 0, size);
    std::memcpy(out, value.data(), std::min(value.size(), size));
    *len = static_cast<unsigned>(size);
    return CE_OK;
}

// An integer given as decimal text: with a flag the flag's value.
int setIntText(std::int32_t &target, int flags, std::int32_t flagValue, const void *data, int len) {
    if (flags) {
        target = flagValue;
        return CE_OK;
    }
    if (!data || len < 1) return CE_BAD_PARAM;
    std::int32_t value = 0;
    if (!parseDecimal(std::string(static_cast<const char *>(data), static_cast<std::size_t>(len)), value))
        return CE_BAD_PARAM;
    target = value;
    return CE_OK;
}

}  // namespace

// --- Pkcs12Profile

Pkcs12Profile::~Pkcs12Profile() { laSecureZero(pkcs12Data.data(), pkcs12Data.size()); }

int Pkcs12Profile::setAttr(int id, const void *data, int len) {
    switch (id) {
        case ORVPROFILE_ATTR_PKCS12_FILE: {
            std::string path;
            if (setText(path, data, len) != CE_OK) return CE_BAD_PARAM;
            char full[kFullPathSize];
            if (getDataFilePathEx(path.c_str(), full, sizeof full) != 0) return CE_BAD_PARAM;
            pkcs12File = full;
            return CE_OK;
        }
        case ORVPROFILE_ATTR_PKCS12_DATA: {
            std::string bytes;
            const int rc = setPositive(bytes, data, len);
            if (rc == CE_OK) {
                laSecureZero(pkcs12Data.data(), pkcs12Data.size());
                pkcs12Data.swap(bytes);
            }
            return rc;
        }
        default: return OrvProfile::setAttr(id, data, len);
    }
}

int Pkcs12Profile::getAttr(int id, void *out, unsigned *len) const {
    switch (id) {
        case ORVPROFILE_ATTR_PKCS12_FILE: return getText(pkcs12File, out, len, false);
        case ORVPROFILE_ATTR_PKCS12_DATA: return getText(pkcs12Data, out, len, false);
        default: return OrvProfile::getAttr(id, out, len);
    }
}

void Pkcs12Profile::copyFrom(const OrvProfile &other) {
    if (const auto *o = dynamic_cast<const Pkcs12Profile *>(&other); o && o != this) {
        pkcs12File = o->pkcs12File;
        laSecureZero(pkcs12Data.data(), pkcs12Data.size());
        pkcs12Data = o->pkcs12Data;
    }
    copyBaseFrom(other);
}

// --- Tirva23Profile

int Tirva23Profile::setAttr(int id, const void *data, int len) {
    const int flags = id & kFlags;
    switch (id & ~kFlags) {
        case ORVPROFILE_ATTR_T23_CARD_ID:
            return Selector{cardIdDefault, cardId}.set(flags, data, len, kCardIdLength, 0);
        case ORVPROFILE_ATTR_T23_TYPE:
            if (flags) {
                t23Type = 1;
                return CE_OK;
            }
            return setInt(t23Type, data, len);
        case ORVPROFILE_ATTR_T23_TYPE_TEXT: {
            std::int32_t value = 0;
            const int rc = setIntText(value, flags, 1, data, len);
            if (rc == CE_OK) t23Type = value != 0 ? 1 : 0;
            return rc;
        }
        default: return OrvProfile::setAttr(id, data, len);
    }
}

int Tirva23Profile::getAttr(int id, void *out, unsigned *len) const {
    switch (id) {
        case ORVPROFILE_ATTR_T23_CARD_ID: return getSelector(cardIdDefault, cardId, out, len, 0, true);
        case ORVPROFILE_ATTR_T23_TYPE: return getInt(t23Type, out, len, IntGet::KeepLen);
        case ORVPROFILE_ATTR_T23_TYPE_TEXT: return getText(std::to_string(t23Type), out, len, false);
        default: return OrvProfile::getAttr(id, out, len);
    }
}

void Tirva23Profile::copyFrom(const OrvProfile &other) {
    if (const auto *o = dynamic_cast<const Tirva23Profile *>(&other)) {
        t23Type = o->t23Type;
        cardIdDefault = o->cardIdDefault;
        cardId = o->cardId;
    }
    copyBaseFrom(other);
}

// --- Pkcs11Profile

int Pkcs11Profile::setAttr(int id, const void *data, int len) {
    const int flags = id & kFlags;
    switch (id & ~kFlags) {
        case ORVPROFILE_ATTR_PKCS11_LIB:
            if (flags) return CE_BAD_PARAM;
            return setText(pkcs11Library, data, len);
        case ORVPROFILE_ATTR_PKCS11_LIB_LIST:
            if (flags) return CE_BAD_PARAM;
            return setText(pkcs11LibraryList, data, len, INT32_MAX);
        case ORVPROFILE_ATTR_SKEY_TOK:
            return Selector{skeyTokDefault, skeyTok}.set(flags, data, len, 0, kTokenLabelLength);
        case ORVPROFILE_ATTR_DKEY_TOK:
            return Selector{dkeyTokDefault, dkeyTok}.set(flags, data, len, 0, kTokenLabelLength);
        case ORVPROFILE_ATTR_SKEY_ID: return Selector{skeyIdDefault, skeyId}.set(flags, data, len, 0, 0);
        case ORVPROFILE_ATTR_DKEY_ID: return Selector{dkeyIdDefault, dkeyId}.set(flags, data, len, 0, 0);
        case ORVPROFILE_ATTR_SKEY_USAGE:
        case ORVPROFILE_ATTR_DKEY_USAGE: {
            std::int32_t &usage = (id & ~kFlags) == ORVPROFILE_ATTR_SKEY_USAGE ? skeyUsage : dkeyUsage;
            if (flags) {
                usage = 0;
                return CE_OK;
            }
            return setInt(usage, data, len);
        }
        case ORVPROFILE_ATTR_SKEY_USAGE_TEXT: return setIntText(skeyUsage, flags, 0, data, len);
        case ORVPROFILE_ATTR_DKEY_USAGE_TEXT: return setIntText(dkeyUsage, flags, 0, data, len);
        case ORVPROFILE_ATTR_EXTERN_SPIN: return setInt(externSPin, data, len);
        case ORVPROFILE_ATTR_EXTERN_DPIN: return setInt(externDPin, data, len);
        case ORVPROFILE_ATTR_PKCS11_SYNC_BY_LIB: return setBool(syncByLib, data, len);
        case ORVPROFILE_ATTR_AUTO_EXTERN_PINS: return setBool(autoExternPinsOff, data, len);
        case ORVPROFILE_ATTR_PKCS11_FLAG: return setBool(pkcs11Flag, data, len);
        case ORVPROFILE_ATTR_READER_NAME: {
            if (!data || len < 1 || static_cast<std::size_t>(len) > kReaderNameLength) return CE_BAD_PARAM;
            readerName.assign(static_cast<const char *>(data), static_cast<std::size_t>(len));
            readerName.resize(kReaderNameLength, ' ');
            return CE_OK;
        }
        case ORVPROFILE_ATTR_SKEY_CERT: return setPositive(skeyCert, data, len);
        case ORVPROFILE_ATTR_CERT_FILTER: return setPositive(certFilter, data, len);
        case ORVPROFILE_ATTR_CERT_FILTER_FIELD_TYPE: return setInt(certFilterFieldType, data, len);
        default: return OrvProfile::setAttr(id, data, len);
    }
}

int Pkcs11Profile::getAttr(int id, void *out, unsigned *len) const {
    switch (id) {
        case ORVPROFILE_ATTR_PKCS11_LIB: return getText(pkcs11Library, out, len, false);
        case ORVPROFILE_ATTR_PKCS11_LIB_LIST: return getText(pkcs11LibraryList, out, len, false);
        case ORVPROFILE_ATTR_SKEY_TOK: return getSelector(skeyTokDefault, skeyTok, out, len, kTokenLabelLength, false);
        case ORVPROFILE_ATTR_DKEY_TOK: return getSelector(dkeyTokDefault, dkeyTok, out, len, kTokenLabelLength, false);
        case ORVPROFILE_ATTR_SKEY_ID: return getSelector(skeyIdDefault, skeyId, out, len, 0, false);
        case ORVPROFILE_ATTR_DKEY_ID: return getSelector(dkeyIdDefault, dkeyId, out, len, 0, false);
        case ORVPROFILE_ATTR_SKEY_USAGE: return getInt(skeyUsage, out, len, IntGet::BufferRequired);
        case ORVPROFILE_ATTR_DKEY_USAGE: return getInt(dkeyUsage, out, len, IntGet::BufferRequired);
        case ORVPROFILE_ATTR_SKEY_USAGE_TEXT: return getText(std::to_string(skeyUsage), out, len, false);
        case ORVPROFILE_ATTR_DKEY_USAGE_TEXT: return getText(std::to_string(dkeyUsage), out, len, false);
        case ORVPROFILE_ATTR_EXTERN_SPIN: return getInt(externSPin, out, len, IntGet::BufferRequiredLenUntouched);
        case ORVPROFILE_ATTR_EXTERN_DPIN: return getInt(externDPin, out, len, IntGet::BufferRequiredLenUntouched);
        case ORVPROFILE_ATTR_PKCS11_SYNC_BY_LIB: return getBool(syncByLib, out, len);
        case ORVPROFILE_ATTR_AUTO_EXTERN_PINS: return getBool(autoExternPinsOff, out, len);
        case ORVPROFILE_ATTR_PKCS11_FLAG: return getBool(pkcs11Flag, out, len);
        case ORVPROFILE_ATTR_READER_NAME: return getText(readerName, out, len, false, true);
        case ORVPROFILE_ATTR_SKEY_CERT: return getBytes(skeyCert.data(), skeyCert.size(), out, len, false, true);
        case ORVPROFILE_ATTR_CERT_FILTER: return getText(certFilter, out, len, false, true);
        case ORVPROFILE_ATTR_CERT_FILTER_FIELD_TYPE: return getInt(certFilterFieldType, out, len, IntGet::KeepLen);
        default: return OrvProfile::getAttr(id, out, len);
    }
}

void Pkcs11Profile::copyFrom(const OrvProfile &other) {
    if (const auto *o = dynamic_cast<const Pkcs11Profile *>(&other)) {
        pkcs11Library = o->pkcs11Library;
        pkcs11LibraryList = o->pkcs11LibraryList;
        syncByLib = o->syncByLib;
        pkcs11Flag = o->pkcs11Flag;
        certFilter = o->certFilter;
        certFilterFieldType = o->certFilterFieldType;
        skeyCert = o->skeyCert;
        readerName = o->readerName;
        skeyTokDefault = o->skeyTokDefault;
        skeyTok = o->skeyTok;
        dkeyTokDefault = o->dkeyTokDefault;
        dkeyTok = o->dkeyTok;
        skeyIdDefault = o->skeyIdDefault;
        skeyId = o->skeyId;
        dkeyIdDefault = o->dkeyIdDefault;
        dkeyId = o->dkeyId;
        skeyUsage = o->skeyUsage;
        dkeyUsage = o->dkeyUsage;
        externSPin = o->externSPin;
        externDPin = o->externDPin;
        autoExternPinsOff = o->autoExternPinsOff;
    }
    copyBaseFrom(other);
}

// --- CspProfile

int CspProfile::setAttr(int id, const void *data, int len) {
    switch (id & ~kFlags) {
        case ORVPROFILE_ATTR_CSP_PROVIDER: return setPositive(cspProvider, data, len);
        case ORVPROFILE_ATTR_CSP_CONTAINER: return setPositive(cspContainer, data, len);
        case ORVPROFILE_ATTR_CSP_PROV_TYPE: return setInt(cspProvType, data, len);
        case ORVPROFILE_ATTR_CSP_KEY_SPEC: return setInt(cspKeySpec, data, len);
        case ORVPROFILE_ATTR_CSP_OPTION:
            if (!data || len != 1) return CE_BAD_PARAM;
            cspOption = *static_cast<const std::uint8_t *>(data);
            return CE_OK;
        case ORVPROFILE_ATTR_SKEY_CERT: return setPositive(cert, data, len);
        default: return OrvProfile::setAttr(id, data, len);
    }
}

int CspProfile::getAttr(int id, void *out, unsigned *len) const {
    switch (id) {
        case ORVPROFILE_ATTR_CSP_PROVIDER: return getText(cspProvider, out, len, false);
        case ORVPROFILE_ATTR_CSP_CONTAINER: return getText(cspContainer, out, len, false);
        case ORVPROFILE_ATTR_CSP_PROV_TYPE: return getInt(cspProvType, out, len, IntGet::BufferRequired);
        case ORVPROFILE_ATTR_CSP_KEY_SPEC: return getInt(cspKeySpec, out, len, IntGet::BufferRequired);
        case ORVPROFILE_ATTR_CSP_OPTION:
            if (badLen(len) || !out) return CE_BAD_PARAM;
            if (*len < 1) return CE_BUFFER_TOO_SHORT;
            *static_cast<std::uint8_t *>(out) = cspOption;
            *len = 1;
            return CE_OK;
        case ORVPROFILE_ATTR_SKEY_CERT: return getBytes(cert.data(), cert.size(), out, len, false, true);
        default: return OrvProfile::getAttr(id, out, len);
    }
}

void CspProfile::copyFrom(const OrvProfile &other) {
    if (const auto *o = dynamic_cast<const CspProfile *>(&other)) {
        cspProvider = o->cspProvider;
        cspContainer = o->cspContainer;
        cspProvType = o->cspProvType;
        cspKeySpec = o->cspKeySpec;
        cspOption = o->cspOption;
        cert = o->cert;
    }
    copyBaseFrom(other);
}

// --- remote accounts

int RemoteAccountProfile::setAttr(int id, const void *data, int len) {
    const int attr = id & ~kFlags;
    if (attr == idAttr_) return setPositive(accountId, data, len);
    if (attr == urlAttr_) return setPositive(serviceUrl, data, len);
    if (attr == ORVPROFILE_ATTR_SKEY_CERT) return setPositive(cert, data, len);
    return OrvProfile::setAttr(id, data, len);
}

int RemoteAccountProfile::getAttr(int id, void *out, unsigned *len) const {
    if (id == idAttr_) return getText(accountId, out, len, false, true);
    if (id == urlAttr_) return getText(serviceUrl, out, len, false, true);
    if (id == ORVPROFILE_ATTR_SKEY_CERT) return getBytes(cert.data(), cert.size(), out, len, false, true);
    return OrvProfile::getAttr(id, out, len);
}

void RemoteAccountProfile::copyFrom(const OrvProfile &other) {
    if (const auto *o = dynamic_cast<const RemoteAccountProfile *>(&other); o && o->kind == kind) {
        accountId = o->accountId;
        serviceUrl = o->serviceUrl;
        cert = o->cert;
    }
    copyBaseFrom(other);
}
