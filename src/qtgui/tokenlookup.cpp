// Pkcs11Utils: finding, selecting, listing and choosing tokens.

#include <QStringList>

#include <vector>

#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/selecttokendialog.h"
#include "src/qtgui/tokenfields.h"

namespace {

void assign(const TokenDescription &found, QString &label, QString &serialNumber, QString &slotDescription,
            QString &model, QString &manufacturer) {
    label = found.label;
    serialNumber = found.serialNumber;
    slotDescription = found.slotDescription;
    model = found.model;
    manufacturer = found.manufacturer;
}

TokenDescription criteria(const QString &label, const QString &serialNumber, const QString &slotDescription,
                          const QString &model, const QString &manufacturer) {
    TokenDescription wanted;
    wanted.label = label;
    wanted.serialNumber = serialNumber;
    wanted.slotDescription = slotDescription;
    wanted.model = model;
    wanted.manufacturer = manufacturer;
    return wanted;
}

// Reader and slot index are left out, so a token moved to another reader is still found.
bool sameToken(const TokenDescription &a, const TokenDescription &b) {
    return a.label == b.label && a.serialNumber == b.serialNumber && a.model == b.model &&
           a.manufacturer == b.manufacturer;
}

}  // namespace

void Pkcs11Utils::fillTokenDescription(const CK_TOKEN_INFO &tokenInfo, const CK_SLOT_INFO &slotInfo, int slotIndex,
                                       TokenDescription &token) {
    using tokenfields::trimmed;
    token.label = trimmed(tokenInfo.label, sizeof tokenInfo.label);
    token.serialNumber = trimmed(tokenInfo.serialNumber, sizeof tokenInfo.serialNumber);
    token.model = trimmed(tokenInfo.model, sizeof tokenInfo.model);
    token.manufacturer = trimmed(tokenInfo.manufacturerID, sizeof tokenInfo.manufacturerID);
    token.slotDescription = trimmed(slotInfo.slotDescription, sizeof slotInfo.slotDescription);
    token.slotIndex = slotIndex;
}

// Scans again for slots with a token, so slotNum and the indices below it reflect the readers as
// they are now. The lookups call it first, also for its check of device_, which describeSlot and
// firstTokenSlot rely on.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::refreshSlots() {
    if (!device_) return 2;
    if (const int r = device_->initSlots(true); r != E_P11D_OK) return mapDeviceResult(r);
    return 0;
}

// failure is E_P11D_OK exactly when true is returned. On false, description keeps what it held
// before.
bool Pkcs11Utils::describeSlot(int index, TokenDescription &description, CK_TOKEN_INFO &token, int &failure) {
    CK_SLOT_INFO slot{};
    token = CK_TOKEN_INFO{};
    failure = device_->getSlotInfo(index, &slot);
    if (failure == E_P11D_OK) failure = device_->getTokenInfo(index, &token);
    if (failure != E_P11D_OK) return false;
    fillTokenDescription(token, slot, index, description);
    return true;
}

// The strings are criteria on entry and the token found on return. With a criterion set, the first
// match gives 0. With all of them empty the first readable token is taken, but the scan goes on to
// count: of two readable tokens the first fills the strings and slotIndex, and the result is 16
// instead of 0.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::findToken(QString &label, QString &serialNumber, QString &slotDescription,
                                              QString &model, QString &manufacturer) {
    if (const Pkcs11Ret r = refreshSlots(); r != 0) return r;
    if (device_->slotNum == 0) return 10;
    const TokenDescription wanted = criteria(label, serialNumber, slotDescription, model, manufacturer);
    // Cleared only after wanted has copied them; a scan without a match therefore returns the
    // strings empty.
    assign({}, label, serialNumber, slotDescription, model, manufacturer);
    const bool takeFirst = tokenfields::noCriteria(wanted);
    int firstFailure = E_P11D_OK;
    int counted = 0;
    bool taken = false;
    for (int i = 0; i < device_->slotNum; ++i) {
        TokenDescription found;
        CK_TOKEN_INFO token;
        int failure;
        if (!describeSlot(i, found, token, failure)) {
            if (firstFailure == E_P11D_OK) firstFailure = failure;
            continue;
        }
        ++counted;
        if (taken) continue;
        if (takeFirst) {
            taken = true;
            assign(found, label, serialNumber, slotDescription, model, manufacturer);
            slotIndex = i;
        } else if (tokenfields::meets(found, wanted)) {
            assign(found, label, serialNumber, slotDescription, model, manufacturer);
            slotIndex = i;
            return 0;
        }
    }
    if (taken) return counted == 1 ? 0 : 16;
    // Without a match, the first slot that could not be read decides the result, since the wanted
    // token may be in it; 10 means that all slots were read.
    return firstFailure != E_P11D_OK ? mapDeviceResult(firstFailure) : 10;
}

// Checks a single slot. Empty criteria accept whatever token is there, and on a mismatch the
// strings and slotIndex stay as they were.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::findTokenInSlot(int row, QString &label, QString &serialNumber,
                                                    QString &slotDescription, QString &model, QString &manufacturer) {
    if (const Pkcs11Ret r = refreshSlots(); r != 0) return r;
    if (row < 0 || row >= device_->slotNum) return 10;
    TokenDescription found;
    CK_TOKEN_INFO token;
    int failure;
    if (!describeSlot(row, found, token, failure)) return mapDeviceResult(failure);
    if (!tokenfields::meets(found, criteria(label, serialNumber, slotDescription, model, manufacturer))) return 10;
    assign(found, label, serialNumber, slotDescription, model, manufacturer);
    slotIndex = row;
    return 0;
}

// With found given, the match is copied there and the member slotIndex is left alone; with null,
// slotIndex is set. No match also returns 0 and changes neither, so a caller that has to know
// presets found->slotIndex to -1, as openTokenSession and fillTokenSlot do.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::findTokenSlot(const TokenDescription &wanted, TokenDescription *found) {
    if (const Pkcs11Ret r = refreshSlots(); r != 0) return r;
    if (device_->slotNum == 0) return 10;
    TokenDescription candidate;
    if (!firstTokenSlot([&wanted](const TokenDescription &token) { return sameToken(token, wanted); }, candidate))
        return 0;
    if (found)
        *found = candidate;
    else
        slotIndex = candidate.slotIndex;
    return 0;
}

// found is overwritten by each readable slot on the way, so after false it may hold a token that
// does not match; findTokenSlot therefore passes a local candidate.
bool Pkcs11Utils::firstTokenSlot(const std::function<bool(const TokenDescription &)> &matches,
                                 TokenDescription &found) {
    for (int i = 0; i < device_->slotNum; ++i) {
        CK_TOKEN_INFO token;
        int failure;
        if (!describeSlot(i, found, token, failure)) continue;
        if (matches(found)) return true;
    }
    return false;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::selectTokenSlot(const TokenDescription &token) {
    return findTokenSlot(token, nullptr);
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::fillTokenSlot(TokenDescription &token) {
    TokenDescription found;
    found.slotIndex = -1;
    const Pkcs11Ret r = findTokenSlot(token, &found);
    if (r == 0 && found.slotIndex >= 0) {
        token.slotIndex = found.slotIndex;
        token.slotDescription = found.slotDescription;
    }
    return r;
}

// Appends to tokens, which is not cleared. A slot that cannot be described or opened is skipped,
// so 0 with no token added is possible; 10 means that no slot holds a token.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::listTokens(QList<TokenDescription> &tokens, bool withPublicKeys,
                                               bool withoutCertificates) {
    if (const Pkcs11Ret r = refreshSlots(); r != 0) return r;
    if (device_->slotNum == 0) return 10;
    for (int i = 0; i < device_->slotNum; ++i) {
        TokenDescription description;
        CK_TOKEN_INFO token;
        int failure;
        if (!describeSlot(i, description, token, failure)) continue;
        description.libraryPath = QString::fromStdString(device_->libPath);
        if (device_->openSession(i, false) != E_P11D_OK) continue;
        Pkcs11Ret r = mapDeviceResult(
            device_->getCardFlags(description.notActivated, description.agentAuthenticated, description.quenzelToken));
        // Any other failure, or 13 with isKalvex_ set, drops the token at the end of the loop.
        if (r == 13 && !isKalvex_) {
            // Another vendor's token: a PIN to be changed stands for "not activated".
            description.notActivated = (token.flags & CKF_USER_PIN_TO_BE_CHANGED) != 0;
            description.quenzelToken = false;
            r = 0;
        }
        // A search that fails counts as nothing found: the token is then dropped under
        // withPublicKeys but kept under withoutCertificates.
        bool publicKeyFound = false;
        bool certificateFound = false;
        if (withPublicKeys) {
            std::list<CK_OBJECT_HANDLE> keys;
            if (device_->findPublicKeys(keys, nullptr, nullptr, 0, nullptr, 0) == E_P11D_OK)
                publicKeyFound = !keys.empty();
        }
        if (withoutCertificates) {
            std::vector<CK_OBJECT_HANDLE> certificates;
            if (device_->findCertificates(certificates, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          false) == E_P11D_OK)
                certificateFound = !certificates.empty();
        }
        // Closed before the test below, whose continue would otherwise leave the session open when
        // the next slot's turn comes.
        device_->closeSession();
        if (r != 0 || (withPublicKeys && !publicKeyFound) || (withoutCertificates && certificateFound)) continue;
        tokens.append(description);
    }
    return 0;
}

// Gathers tokens from the listed libraries, or from the device already loaded if none are listed,
// filters them and asks the user only when more than one is left. False means that no token was
// left, the dialog was cancelled or the loaded device could not be listed; choice.token is then
// unchanged.
bool Pkcs11Utils::chooseToken(TokenChoice &choice) {
    QList<TokenDescription> tokens;
    if (!choice.libraries.isEmpty()) {
        for (const QString &path : choice.libraries) {
            if (loadDevice(path) != 0) continue;
            QList<TokenDescription> found;
            if (listTokens(found, choice.withPublicKeys, choice.withoutCertificates) == 0) tokens.append(found);
        }
    } else if (listTokens(tokens, choice.withPublicKeys, choice.withoutCertificates) != 0) {
        return false;
    }
    QList<TokenDescription> kept;
    for (const TokenDescription &token : tokens) {
        if (!choice.anyActivation && token.notActivated != choice.wantedNotActivated) continue;
        if (!choice.keepRemoteTokens && (token.model == QLatin1String("zVera") || token.model == QLatin1String("kLoma")))
            continue;
        // Tokens of other modules pass untested. Within this one a label such as "Card (Digital
        // Signature)" is kept and a plain "Card" is dropped, whatever the case of the letters.
        if (choice.signaturePinOnly && token.libraryPath.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive) &&
            !token.label.contains(QLatin1String("Digital"), Qt::CaseInsensitive))
            continue;
        kept.append(token);
    }
    if (kept.isEmpty()) return false;
    TokenDescription chosen = kept.first();
    if (kept.size() > 1) {
        SelectTokenDialog dialog(nullptr);
        dialog.setTokens(kept);
        if (dialog.exec() == 0) return false;
        chosen = dialog.selectedToken();
    }
    choice.token = chosen;
    slotIndex = chosen.slotIndex;
    // After the loop over choice.libraries a module other than the chosen token's may be loaded,
    // while slotIndex counts in the slots of the chosen one.
    loadDevice(chosen.libraryPath);
    return true;
}
