#pragma once

// The signing program's one PKCS#11 module outside the engine: loaded into a
// device of the card line's or of any other vendor's kind, its tokens
// checked before an action, its remote-token session time and certificates
// read. Every operation answers a Pkcs11Ret (0 success; texts by errorText).
// No lock: callers serialise their calls.

#include <QString>

#include <memory>
#include <utility>

class PKCS11ExtDevice;
class SignedCertificate;

class Pkcs11Utils {
public:
    using Pkcs11Ret = int;

    static Pkcs11Utils &instance();
    Pkcs11Utils(const Pkcs11Utils &) = delete;
    Pkcs11Utils &operator=(const Pkcs11Utils &) = delete;

    // Loads the module of `path` as the device, after finalising every module
    // the process has loaded (the engine's too); the path loaded already
    // answers 0 at once. A path that fails is forgotten.
    Pkcs11Ret loadDevice(const QString &path);
    // Logs out and closes the device's session and forgets the module.
    void unloadDevice();
    // Whether the path names the card line's own module.
    static bool findKalvexModule(const QString &path);
    // Empties the IDPrime middleware's cache folder.
    void clearETokenCache();
    // The folder clearETokenCache empties: the user setting
    // "ETokenCacheFolder", else "eToken.cache" in the temporary folder.
    static QString eTokenCacheFolder();

    // 9 without a slot, 10 without a token; `count` the slots with a token.
    Pkcs11Ret initSlots(int &count);
    // The token of slot `row` when it meets the non-empty criteria; the
    // outputs get its values and the slot becomes the selected one.
    Pkcs11Ret findTokenInSlot(int row, QString &label, QString &serialNumber, QString &slotDescription,
                              QString &model, QString &manufacturer);
    // Of the selected slot's user PIN; see PKCS11ExtDevice::getPinInfo.
    Pkcs11Ret getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock);
    Pkcs11Ret getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken);
    Pkcs11Ret setRemoteProxy(const QString &url, int port, const QString &user, const QString &password);

    // Tries the ";"-separated libraries in order; 0 as soon as one has a
    // usable token. A library failing with a message shows it in a box; "no
    // reader" and "no card" show one box after the last library only.
    Pkcs11Ret checkModules(const QString &libraryList);
    // One library's verdict and its message (empty: none to show).
    std::pair<Pkcs11Ret, QString> checkLibraryTokens(const QString &path);
    // Whether a certificate object on the selected slot's token equals `certificate`.
    Pkcs11Ret isCertificateOnToken(SignedCertificate *certificate, bool &found);
    // The end of the remote-token session of the reader `slotDescription`
    // (empty: the first token with a session), "yyyyMMddHHmmss" and two more
    // characters; 16 when several tokens have a session and none was named.
    // `reader` (when given) receives the reader of the token found.
    Pkcs11Ret tokenValidityTime(QString &time, const QString &slotDescription, QString *reader = nullptr);

    static QString errorText(Pkcs11Ret code);
    // A device result as a Pkcs11Ret, the module's last result deciding for 1.
    Pkcs11Ret mapDeviceResult(int result) const;
    static Pkcs11Ret mapResult(int result, unsigned long lastRv);

    // ---- reader model and card variant (pkcs11readers.cpp)

    const QString &libraryPath() const { return libraryPath_; }
    bool isKalvex() const { return isKalvex_; }
    int slotIndex = 0;

private:
    Pkcs11Utils();
    ~Pkcs11Utils();
    void dropDevice();

    std::unique_ptr<PKCS11ExtDevice> device_;
    QString libraryPath_;
    bool isKalvex_ = false;
};
