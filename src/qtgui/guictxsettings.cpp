/*
 * Reads and changes the settings held in the engine's profile and passes others on to the GUI
 * configuration and the user database. A change to the proxy, the JPelt data or the default
 * certificate is made in the profile first and then stored by writeProfile, which is reached only
 * when the engine accepted the change. Setters take a code above 10 as a failure and let lower
 * ones pass, while the profile readers take every nonzero code as an error.
 */
#include "src/qtgui/orvguictx.h"

#include <QCoreApplication>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/secretwipe.h"

namespace {

// Marks an attribute written with orvSetProfileAttr as "any".
constexpr int kProfileAttrAny = 0x8000;

}  // namespace

QString OrvGuiCtx::externalPkcs11Modules()
{
    if (!profile)
        return {};
    // Only PKCS#11 profiles have the list: the other kinds have no modules,
    // which is no error.
    int kind = 0;
    // A type that cannot be read does not end the call: the list is still asked for, and a failure
    // there is the one reported.
    if (readProfileInt(profile, ORVPROFILE_ATTR_TYPE, kind) == 0 && kind != ORVPROFILE_PKCS11)
        return {};
    QString modules;
    const int code = readProfileText(profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, modules);
    // The caller gets an empty string, the same as for no modules. The code itself stays in
    // lastResult.
    if (code != 0) {
        lastResult = code;
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\n(orvGetProfileAttr : ") +
                     QString::number(code) + ")");
        return {};
    }
    return modules;
}

QStringList OrvGuiCtx::pkcs11Libraries()
{
    QStringList libraries;
    // SkipEmptyParts drops empty pieces but not blank ones, so "a.dll; ;b.dll" needs the trimmed
    // test to give two libraries.
    for (const QString &entry : externalPkcs11Modules().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!entry.trimmed().isEmpty())
            libraries << entry.trimmed();
    return libraries;
}

// Hands the path to the profile, then to the running engine, and reloads the device last so that
// it comes up with the new library. Codes up to 10 are returned as 0. The profile is changed in
// memory only; storing it takes a separate writeProfile.
int OrvGuiCtx::setPkcs11Library(const QString &path)
{
    pkcs11LibraryPath = path;
    const QByteArray bytes = path.toUtf8();
    if (profile)
        if (const int code = orvSetProfileAttr(profile, ORVPROFILE_ATTR_PKCS11_LIB, bytes.constData(),
                                               static_cast<int>(bytes.size()));
            code > 10)
            return code;
    if (!coreCtx)
        return 0;
    if (const int code = orvSetConfigPkcsLib(coreCtx, bytes.constData()); code > 10)
        return code;
    const int code = orvReloadDevice(coreCtx);
    return code > 10 ? code : 0;
}

int OrvGuiCtx::writeProfile()
{
    return orvWriteProfile(profile, profileStorage, kProfileRegistryKey);
}

int OrvGuiCtx::saveProxySettings(const QString &address, int port, const QString &login, const QString &password)
{
    // Held in a named buffer so that it can be wiped after the call. The wipe comes before the
    // test of the code, so a refused proxy does not skip it.
    QByteArray secret = password.toLocal8Bit();
    const int code =
        orvAddProxy(profile, address.toLocal8Bit().constData(), port, login.toLocal8Bit().constData(), secret.constData());
    wipeSecret(secret);
    if (code > 10)
        return code;
    return writeProfile();
}

void OrvGuiCtx::setUseSystemProxy(bool use)
{
    if (orvSetUseSystemProxySettings(profile, use ? 1 : 0) <= 10)
        writeProfile();
}

int OrvGuiCtx::setJPeltConfiguration(const QString &address, const QString &id, const QString &user)
{
    const int code = orvSetJPeltConfiguration(profile, address.toLocal8Bit().constData(),
                                              id.toLocal8Bit().constData(), user.toLocal8Bit().constData());
    if (code > 10)
        return code;
    return writeProfile();
}

int OrvGuiCtx::deleteJPeltConfiguration()
{
    const int code = orvDeleteJPeltConfiguration(profile);
    if (code > 10)
        return code;
    return writeProfile();
}

int OrvGuiCtx::getJPeltConfiguration(QString &address, QString &id, QString &user)
{
    // The caller's strings are assigned only after a 0 code, so they keep their values on a
    // failure.
    EngineText engineAddress, engineId, engineUser;
    const int code = orvGetJPeltConfiguration(profile, &engineAddress.text, &engineId.text, &engineUser.text);
    if (code != 0)
        return code;
    address = engineAddress.local8Bit();
    id = engineId.local8Bit();
    user = engineUser.local8Bit();
    return 0;
}

int OrvGuiCtx::resetDefaultCertificate()
{
    guiConfig->clearDefaultCertificate();
    const int code = orvSetProfileAttr(profile, ORVPROFILE_ATTR_SKEY_ID | kProfileAttrAny, nullptr, 0);
    if (code > 10)
        return code;
    return writeProfile();
}

// Clears the answers and the output folder of the previous action, so that a "cancel all" or
// "overwrite all" does not carry over into the next one.
bool OrvGuiCtx::resetActionState()
{
    cancelAll = false;
    overwriteAll = false;
    wizardVerifyStep = false;
    guiConfig->currentOutputFolder.clear();
    return true;
}

// Turns the success flag into a result code: true becomes 0 and false becomes 1.
int OrvGuiCtx::savePinSettings()
{
    return guiConfig->writePinQueryType() ? 0 : 1;
}

bool OrvGuiCtx::saveSettings()
{
    return guiConfig->writeSettings();
}

// The old files have to go first, so that the database is created afresh. The result tells only
// whether the creation worked.
bool OrvGuiCtx::clearCache()
{
    removeDatabaseFiles();
    return createUserDatabase();
}

SignedCertificate *OrvGuiCtx::userCertificate() const
{
    return cachedUserCertificate;
}

int OrvGuiCtx::installCertificateFile(const char *path, int flags, int *out)
{
    return orvInstallFileCrt(coreCtx, path, flags, out);
}
