#pragma once

// The user-certificate page without widgets: the certificates the user can
// sign with under the current profile (one record each, in the order
// loaded), the default certificate's key identifier, the export of a
// certificate as DER and its registration for CryptoAPI clients.

#include <QString>

#include <list>
#include <string>
#include <vector>

#include "src/qtgui/certificatedesc.h"

class GuiConfig;
class OrvGuiCtx;
class SignedCertificate;
struct ORVctx;

class SettingsUserCertificateModel {
public:
    // Empties the list, then: a PKCS#11 profile takes the signing
    // certificates valid now of all tokens, with their token information;
    // any other the user's certificates from the context (after its
    // authentication), kept when valid now and allowed to sign. 0, or the
    // context's result of 11 and more (the list then stays empty).
    int load(OrvGuiCtx &context);

    // What marks the default in the tree: with the GUI configuration's
    // default on and not empty, its identifier and the reset button shown;
    // an empty stored identifier is cleared from the configuration.
    struct DefaultMark {
        bool shown = false;
        std::string keyId;
    };
    DefaultMark defaultMark(GuiConfig &config) const;

    // The record behind the tree's top-level item `index`; null outside.
    const CertificateDesc *record(int index) const;
    // Whether the page may offer a record's registration: not for tokens
    // whose manufacturer ID begins with "Gemalto".
    static bool mayRegister(const CertificateDesc &record);

    enum class SetDefaultResult { NoKeyId, AlreadyDefault, WriteFailed, Done };
    // Makes `certificate` the profile's default (the GUI configuration takes
    // its identifier first); `keyId` receives the identifier.
    static SetDefaultResult setDefault(OrvGuiCtx &context, SignedCertificate &certificate, std::string &keyId);

    enum class ExportResult { Written, WriteFailed, NotOpened, NotOpenedNoRights };
    // The DER into `chosen` (".crt" appended to its absolute path unless it
    // ends so); `path` receives the file written.
    static ExportResult exportCertificate(SignedCertificate &certificate, const QString &chosen, QString &path);

    enum class RegisterResult { BaseProvider, Registered, NotRegistered, Cancelled };
    // Through the Base Smart Card provider, else through the card line's
    // provider (with useDummyPin 1 around it for a remote token's
    // certificate).
    static RegisterResult registerCertificate(ORVctx *ctx, SignedCertificate &certificate);

    // The certificate equals one on a token whose slot description begins
    // with "zVera", else with "kLoma".
    static bool isRemoteTokenCertificate(ORVctx *ctx, SignedCertificate &certificate);

    std::list<CertificateDesc> records;
};
