// The PKCS#11 token iterator of the API and the unloading of the libraries.

#include "src/api/pkcs11tokeniterator.h"

#include <cstring>
#include <new>
#include <string>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/keydevices/p11texts.h"
#include "src/keydevices/pkcs11device.h"

Pkcs11TokenIterator::Pkcs11TokenIterator() : entries(kMaxEntries) {}

Pkcs11TokenIterator::~Pkcs11TokenIterator() = default;

namespace {

// The profile's library list, else the first library of its library value.
std::string libraryListOf(const OrvProfile *profile) {
    std::string text;
    if (!profile) return text;
    profile->getAttrString(ORVPROFILE_ATTR_PKCS11_LIB_LIST, text);
    if (text.empty()) {
        std::string libraries;
        profile->getAttrString(ORVPROFILE_ATTR_PKCS11_LIB, libraries);
        text = splitLibraryList(libraries).front();
    }
    return text;
}

// The next certificate of a slot into `entry`: false when its value does not decode.
bool fillEntry(Pkcs11TokenEntry &entry, PKCS11Device &device, CK_OBJECT_HANDLE handle, const CK_SLOT_INFO &slot,
               const CK_TOKEN_INFO &token, const std::string &path) {
    std::memcpy(entry.slotDescription, slot.slotDescription, sizeof entry.slotDescription);
    std::memcpy(entry.manufacturerID, token.manufacturerID, sizeof entry.manufacturerID);
    std::memcpy(entry.label, token.label, sizeof entry.label);
    std::memcpy(entry.model, token.model, sizeof entry.model);
    std::memcpy(entry.serialNumber, token.serialNumber, sizeof entry.serialNumber);
    entry.libraryPath.assign(path.begin(), path.end());
    entry.libraryPath.push_back(0);
    try {
        entry.keyId = device.getObjectAttribute(handle, CKA_ID);
    } catch (const P11DeviceException &) {
        entry.keyId.clear();
    }
    std::vector<std::uint8_t> value;
    try {
        value = device.getObjectAttribute(handle, CKA_VALUE);
    } catch (const P11DeviceException &e) {
        throw OrvApiException(EORV_PKCS11_ERR, p11DeviceCodeText(e.code, 0));
    }
    MemFile stream(value.data(), static_cast<std::int32_t>(value.size()), false, false);
    entry.certificate.clear();
    return entry.certificate.read(stream, static_cast<int>(value.size())) > 0;
}

void copyText(char *out, const char *field, std::size_t size) {
    if (out) std::memcpy(out, field, size);
}

}  // namespace

void Pkcs11TokenIterator::readSlots(PKCS11Device &device, const std::string &path) {
    for (std::int32_t index = 0; index < device.slotNum; ++index) {
        if (device.openSession(index, true) != E_P11D_OK) continue;
        CK_SLOT_INFO slot{};
        CK_TOKEN_INFO token{};
        std::list<CK_OBJECT_HANDLE> handles;
        if (device.getSlotInfo(index, &slot) == E_P11D_OK && device.getTokenInfo(index, &token) == E_P11D_OK &&
            device.getAllKeyCertHandles(handles, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0) ==
                E_P11D_OK) {
            for (CK_OBJECT_HANDLE handle : handles) {
                if (count >= kMaxEntries) break;
                try {
                    if (fillEntry(entries[count], device, handle, slot, token, path)) ++count;
                } catch (...) {
                    device.closeSession();
                    throw;
                }
            }
        }
        device.closeSession();
    }
}

void Pkcs11TokenIterator::init(ORVctx *context, bool tokenPresentOnly) {
    position = 0;
    count = 0;
    const std::vector<std::string> paths = splitLibraryList(libraryListOf(context->cfgManager.currentProfile()));
    devices.clear();
    for (const std::string &path : paths) {
        devices.push_back(std::make_unique<PKCS11Device>());
        PKCS11Device &device = *devices.back();
        device.report = &context->report;
        if (device.initLibMap(path.c_str(), context->cfgManager.pkcs11SyncByLib()) != E_P11D_OK) continue;
        if (device.initSlots(tokenPresentOnly) != E_P11D_OK) continue;
        readSlots(device, path);
        device.initLib(nullptr);
    }
}

bool Pkcs11TokenIterator::getNext(char *slotDescription, char *manufacturerID, char *label, std::uint8_t **keyId,
                                  unsigned *keyIdLen, SignedCertificate **certificate, std::uint8_t **libraryPath,
                                  unsigned *libraryPathLen, char *model, char *serialNumber) {
    if (position >= count) return false;
    Pkcs11TokenEntry &entry = entries[position];
    const auto buffer = [](const std::vector<std::uint8_t> &bytes) {
        auto *copy = new std::uint8_t[bytes.size() ? bytes.size() : 1];
        if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
        return copy;
    };
    std::unique_ptr<std::uint8_t[]> id(keyId ? buffer(entry.keyId) : nullptr);
    std::unique_ptr<std::uint8_t[]> path(libraryPath ? buffer(entry.libraryPath) : nullptr);
    std::unique_ptr<SignedCertificate> copy(certificate ? new SignedCertificate(entry.certificate) : nullptr);
    copyText(slotDescription, entry.slotDescription, sizeof entry.slotDescription);
    copyText(manufacturerID, entry.manufacturerID, sizeof entry.manufacturerID);
    copyText(label, entry.label, sizeof entry.label);
    copyText(model, entry.model, sizeof entry.model);
    copyText(serialNumber, entry.serialNumber, sizeof entry.serialNumber);
    if (keyId) *keyId = id.release();
    if (keyIdLen) *keyIdLen = static_cast<unsigned>(entry.keyId.size());
    if (certificate) *certificate = copy.release();
    if (libraryPath) *libraryPath = path.release();
    if (libraryPathLen) *libraryPathLen = static_cast<unsigned>(entry.libraryPath.size());
    ++position;
    return true;
}

int orvPkcs11GetTokenIteratorAPI(ORVctx *context, Pkcs11TokenIterator **it) {
    try {
        if (!context) throw OrvApiException(EORV_API_INV_PAR, "orvCtx == NULL");
        if (!it) throw OrvApiException(EORV_API_INV_PAR, "it == NULL");
        *it = new Pkcs11TokenIterator;
        (*it)->init(context, true);
        return ORV_OK;
    } catch (const OrvApiException &e) {
        orvStoreLastError(e.what());
        return e.code == EORV_PKCS_NOT_INIT ? EORV_PKCS_NOT_INIT : EORV_INTERNAL_ERROR;
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        return EORV_UNKNOWN_EXCEPTION;
    }
}

int orvPkcs11GetTokenInfoAPI(Pkcs11TokenIterator *it, char *slotDescription, char *manufacturerID, char *label,
                             std::uint8_t **keyId, unsigned *keyIdLen, SignedCertificate **certificate,
                             std::uint8_t **libraryPath, unsigned *libraryPathLen, char *model, char *serialNumber) {
    try {
        if (!it) throw OrvApiException(EORV_API_INV_PAR, "it == NULL");
        if (it->getNext(slotDescription, manufacturerID, label, keyId, keyIdLen, certificate, libraryPath,
                        libraryPathLen, model, serialNumber))
            return ORV_OK;
        for (char *text : {slotDescription, manufacturerID, label, model, serialNumber})
            if (text) *text = 0;
        if (keyId) *keyId = nullptr;
        if (keyIdLen) *keyIdLen = 0;
        if (certificate) *certificate = nullptr;
        if (libraryPath) *libraryPath = nullptr;
        if (libraryPathLen) *libraryPathLen = 0;
        return ORV_OK;
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        return EORV_UNKNOWN_EXCEPTION;
    }
}

int orvUnloadPkcs11LibrariesAPI() {
    PKCS11Device::unloadAllLibraries();
    return ORV_OK;
}
