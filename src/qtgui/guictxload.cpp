/*
 * Brings the program from stored settings to an open profile with a usable database folder, and
 * stops at the first step it can't get past. Loading runs in a fixed order: settings, choice of a
 * profile name, opening that profile, then preparing the folder, because each step reads what the
 * previous one stored. The profile name and storage number select what is opened, and the folder
 * is always derived from the open profile rather than kept. Result codes from most engine calls
 * land in a shared last-result member, which the error boxes print.
 */
#include "src/qtgui/orvguictx.h"

#include <QCoreApplication>

#include <filesystem>
#include <system_error>

#include "libutils/src/logger.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/programinfo.h"
#include "src/qtgui/selectprofiledialog.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

// The call name and code go untranslated after the translated text, so orvGetNextProfile failing
// with 5 ends in "(orvGetNextProfile : 5)".
QString configurationError(const char *call, int code)
{
    return QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\n(") + call + " : " + QString::number(code) +
           ")";
}

// Lookup, deletion and re-adding all use this one name, so the replacement takes the place of the
// entry that was read.
const char kTimestampServerName[] = "DAT_DALMORO";
constexpr int kTimestampServerKind = 3;

}  // namespace

// Reads the user's settings, copying the machine's settings first when the
// user has none yet.
static bool loadUserSettings(GuiConfig &config, bool stamp, bool writeBack)
{
    // True means the user's settings were found, so the machine's copy is left alone.
    if (config.migrateOldSettings(GuiConfig::UserRegistry, QString(), writeBack))
        return true;
    if (OVGuiUtils::copyMachineSettings(stamp) != 0) {
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd kopiowania ustawień w rejestrze"));
        return false;
    }
    // Success is decided by the copy above; the result of this second read is not checked.
    config.migrateOldSettings(GuiConfig::UserRegistry, QString(), writeBack);
    return true;
}

// Returns true only when settings, profile and database are all ready. Cancelling the profile
// choice also gives false, but without a message.
bool OrvGuiCtx::load()
{
    ovXmlInit();
    profileStorage = OVGuiUtils::readCommonProfilesFlag();
    bool machineProfilesUpdated = false;
    if (profileStorage == 0) {
        // This first pass, without write-back, is needed because GuiSigProfile must be known
        // before the machine's profiles are copied below.
        if (!loadUserSettings(*guiConfig, false, false))
            return false;
        bool updated = false;
        OVGuiUtils::machineProfilesUpdated(updated);
        // Only result 2 stops loading; other results of the copy are let through.
        if (updated && OVGuiUtils::copyMachineProfiles(guiConfig->GuiSigProfile) == 2) {
            showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd podczas kopiowania profilu"));
            return false;
        }
        // Settings are read again after the profile copy, this time with write-back on.
        if (!loadUserSettings(*guiConfig, true, true))
            return false;
        guiConfig->programVersion = QString::fromLatin1(kProgramVersion);
        guiConfig->GuiLastVersionLabel = guiConfig->programVersion;
    } else if (profileStorage == 1) {
        // This sets the outer flag, which later triggers the database cleanup. The storage 0
        // branch uses its own local flag, so it never causes that cleanup.
        OVGuiUtils::machineProfilesUpdated(machineProfilesUpdated);
        if (machineProfilesUpdated && OVGuiUtils::copyMachineSettings(false) != 0) {
            showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd kopiowania ustawień w rejestrze"));
            return false;
        }
        guiConfig->migrateOldSettings(GuiConfig::UserRegistry, QString(), true);
    } else if (profileStorage == 2) {
        showErrorBox(
            QCoreApplication::translate("OrvGuiCtx", "Ta wersja programu nie obsługuje profili zapisanych w pliku"));
        return false;
    }
    guiConfig->ensureDefaultMappings();

    int count = 0;
    ProfileIterator *iterator = nullptr;
    // Declared before the pointer is filled, so the guard is in scope for every return that
    // follows.
    releaseEngineObject iteratorGuard(iterator);
    lastResult = orvGetProfileIterator(profileStorage, kProfileRegistryKey, &count, &iterator);
    // Codes up to 10 are not fatal here: 10 goes on to the null and count checks, 11 stops.
    if (lastResult > 10) {
        showErrorBox(configurationError("orvGetProfileIterator", lastResult));
        return false;
    }
    if (!iterator) {
        showErrorBox(
            QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\nNie ma utworzonych żadnych profili. "));
        return false;
    }
    if (count == 0) {
        OrvalisMessageBox box;
        box.setText(QCoreApplication::translate("OrvGuiCtx", "Konfiguracja pakietu nie zawiera żadnego profilu."));
        box.exec();
        return false;
    }

    OrvProfile *found = nullptr;
    releaseEngineObject foundGuard(found);
    const QString storedName = guiConfig->GuiSigProfile;
    const bool noDefault = guiConfig->NoDefaultProfile;
    // A sole profile is taken without asking, but a stored name must agree with it unless
    // NoDefaultProfile is set. A stored "Work" accepts "WORK" and rejects "Home"; an empty stored
    // name accepts either.
    if (count == 1) {
        lastResult = orvGetNextProfile(iterator, &found);
        if (lastResult != 0 || !found) {
            showErrorBox(configurationError("orvGetNextProfile", lastResult));
            return false;
        }
        QString name;
        lastResult = readProfileText(found, ORVPROFILE_ATTR_NAME, name);
        if (lastResult != 0) {
            showErrorBox(configurationError("orvGetProfileAttr", lastResult));
            return false;
        }
        // Profile names are registry key names: letter case does not count.
        if (!noDefault && !storedName.isEmpty() && storedName.compare(name, Qt::CaseInsensitive) != 0) {
            showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\n(Błąd odczytu profilu : ") +
                         storedName + ")");
            return false;
        }
        profileName = name;
    } else {
        QString chosen = storedName;
        // The user is asked only when no stored name may be used; otherwise the stored name goes
        // straight to orvReadProfile, which shows whether it exists.
        if (noDefault || storedName.isEmpty()) {
            QStringList names;
            for (int i = 0; i < count; ++i) {
                OrvProfile *next = nullptr;
                // The guard lives for one pass, so each profile gets its own and only the name
                // outlasts the loop body.
                releaseEngineObject nextGuard(next);
                lastResult = orvGetNextProfile(iterator, &next);
                if (lastResult != 0 || !next) {
                    showErrorBox(configurationError("orvGetNextProfile", lastResult));
                    return false;
                }
                QString name;
                // Decoded as local 8-bit because the chosen name is encoded the same way for
                // orvReadProfile. A different encoding here could garble non-ASCII names and make
                // the lookup miss.
                lastResult = readProfileText(next, ORVPROFILE_ATTR_NAME, name, TextEncoding::Local8Bit, 256);
                if (lastResult != 0) {
                    showErrorBox(configurationError("orvGetProfileAttr", lastResult));
                    return false;
                }
                names << name;
            }
            SelectProfileDialog dialog(nullptr);
            dialog.setProfiles(names);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            chosen = dialog.selectedProfile();
        }
        // From the store and key the names came from.
        found = orvReadProfile(profileStorage, kProfileRegistryKey, chosen.toLocal8Bit().constData());
        if (!found) {
            showPlainBox(QCoreApplication::translate("OrvGuiCtx", "Błąd odczytu profilu ") + chosen);
            return false;
        }
        profileName = chosen;
    }

    lastResult = readProfileInt(found, ORVPROFILE_ATTR_TYPE, profileKind);
    // The library path is read only for kind 5, and only if the kind itself was read, so the
    // single check below covers both reads.
    if (lastResult == 0 && profileKind == 5)
        lastResult = readProfileText(found, ORVPROFILE_ATTR_PKCS11_LIB, pkcs11LibraryPath);
    if (lastResult != 0) {
        showErrorBox(configurationError("orvGetProfileAttr", lastResult));
        return false;
    }

    // Opens the member profile that dataDirectory() and the certificate lookup use; found is a
    // separate local object. Passing false keeps a profile that is already open.
    readProfile(false);
    QString directory = dataDirectory();
    if (directory.isEmpty()) {
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Błąd konfiguracji.\nNieobsługiwany typ bazy danych."));
        return false;
    }
    std::error_code error;
    const std::filesystem::path folder(directory.toLocal8Bit().constData());
    // create_directories can return false without an error when the folder already exists, so the
    // error code is tested last. A real failure is shown and logged but does not end loading;
    // createUserDatabase() decides that.
    if (!std::filesystem::exists(folder, error) && !std::filesystem::create_directories(folder, error) && error) {
        showErrorBox(QCoreApplication::translate("OrvGuiCtx", "Wystąpił błąd podczas tworzenia katalogu: ") +
                     directory);
        const std::string line = "OrvGuiCtx::load create_directory error : " + std::to_string(error.value()) + " " +
                                 error.message();
        getLogger()->error(line.c_str());
    }
    if (!directory.endsWith('/'))
        directory += '/';
    writeTrace(directory);

    // Must come before createUserDatabase(), or the cleanup could delete files of the database
    // just created.
    if (machineProfilesUpdated) {
        removeDatabaseFiles();
        OVGuiUtils::removeFiles(directory + "tsl", QStringLiteral("*.xml"));
    }
    if (!createUserDatabase())
        return false;

    // A missing profile, a failed read and an empty value all clear the default certificate, so
    // one set earlier does not linger. None of them makes loading fail.
    QString defaultCertificate;
    if (profile && readProfileText(profile, ORVPROFILE_ATTR_SKEY_ID, defaultCertificate, TextEncoding::Local8Bit,
                                   256) == 0 &&
        !defaultCertificate.isEmpty())
        guiConfig->setDefaultCertificate(defaultCertificate.toStdString());
    else
        guiConfig->clearDefaultCertificate();
    return true;
}

// After a failed server update this returns false although the profile stays open, so false does
// not imply a null profile.
bool OrvGuiCtx::readProfile(bool reload)
{
    if (profile) {
        if (!reload)
            return true;
        releaseProfile();
    }
    profile = orvReadProfile(profileStorage, kProfileRegistryKey, profileName.toLocal8Bit().constData());
    if (!profile) {
        showErrorBox(configurationError("orvReadProfile", lastResult));
        return false;
    }
    if (timestampServerDone)
        return true;

    QString address;
    {
        EngineText url, login, password;
        if (orvGetServerByName(profile, kTimestampServerName, &url.text, &login.text, &password.text) == 0)
            address = url.local8Bit();
    }
    // Set before the update is attempted, so a failure below is not retried on a later reload
    // while the flag stays set.
    timestampServerDone = true;
    const QString plain = QString::fromLatin1(kMakerTimestampAddress);
    if (!address.startsWith(plain))
        return true;
    // Only the leading part is swapped: the plain address followed by "/x" becomes the TLS address
    // followed by "/x". The named array keeps the bytes alive for the constData() pointer passed
    // below.
    const QByteArray protectedAddress = (kMakerTimestampTlsAddress + address.mid(plain.size())).toLocal8Bit();

    int code = orvDelServer(profile, kTimestampServerName);
    if (code != 0) {
        writeTrace("Błąd usuwania serwera DAT_DALMORO: " + QString::number(code));
        return false;
    }
    code = orvAddServer(profile, kTimestampServerKind, nullptr, kTimestampServerName, protectedAddress.constData(),
                        "", "");
    if (code != 0) {
        writeTrace("Błąd dodawania serwera DAT_DALMORO: " + QString::number(code));
        return false;
    }
    // Reached only after both the deletion and the addition succeeded, so a half-made change is
    // not written here.
    code = writeProfile();
    if (code != 0) {
        writeTrace("Błąd zapisu profilu: " + QString::number(code));
        return false;
    }
    return true;
}

// Needs an open profile. Empty means either a failed read, already reported with its code in
// lastResult, or an unsupported type, which is left to the caller to report.
QString OrvGuiCtx::dataDirectory()
{
    QString type;
    lastResult = readProfileText(profile, ORVPROFILE_ATTR_DB_TYPE, type, TextEncoding::Utf8, 256);
    if (lastResult != 0) {
        showErrorBox(configurationError("orvGetProfileAttr", lastResult));
        return {};
    }
    if (type.compare(QLatin1String("orvalis"), Qt::CaseInsensitive) != 0)
        return {};
    QString folder;
    lastResult = readProfileText(profile, ORVPROFILE_ATTR_DB, folder, TextEncoding::Local8Bit, 512);
    if (lastResult != 0) {
        showErrorBox(configurationError("orvGetProfileAttr", lastResult));
        return {};
    }
    // Callers append names directly and rely on this slash: "/srv/db" becomes "/srv/db/", and
    // adding "cache" gives "/srv/db/cache".
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

bool OrvGuiCtx::createUserDatabase()
{
    const QString folder = dataDirectory();
    if (folder.isEmpty())
        return false;
    lastResult = orvCreateDB(folder.toLocal8Bit().constData());
    // Nonzero codes below 11 still count as success, the same limit that load() applies to the
    // profile iterator.
    if (lastResult >= 11) {
        const QString text =
            QCoreApplication::translate("OrvGuiCtx",
                                        "Błąd konfiguracji.\nNie można utworzyć bazy dla użytkownika. Kod błędu : ") +
            QString::number(lastResult);
        writeTrace(text);
        showErrorBox(text);
        return false;
    }
    return true;
}

void OrvGuiCtx::removeDatabaseFiles()
{
    const QString folder = dataDirectory();
    // Without this return, the bare name "cache" would be a relative path, outside the database
    // folder.
    if (folder.isEmpty())
        return;
    OVGuiUtils::removeFiles(folder, QStringLiteral("*.crl;*.bak;*.dta;*.idx;*.chk;*.asn;*.dat;*.txt"));
    OVGuiUtils::removeDirectory(folder + "cache");
}

QString OrvGuiCtx::language() const
{
    // guiConfig serves only as a check that a configuration exists; the value comes from
    // readLanguage(), not from the loaded field that guiLanguage() returns.
    if (!guiConfig)
        return {};
    return GuiConfig::readLanguage();
}
