#pragma once

// The GUI settings of the signing program: the "Settings" subkey of the
// program key in the user's registry, the two extension-mapping subkeys
// beside it, three values of the engine's machine key, and a few run-time
// values the windows share. The subkeys "Profile" and "OrvWin" of the same
// key are never rewritten or deleted. No lock: the GUI thread changes it,
// worker tasks only read it while an action runs.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <string>

class UniversalConfMgr;

// The signature format and type chosen for files matching one pattern
// ("*." and the upper-case suffix, or "*.*"). Records of a set are equal
// when their patterns are.
struct SignatureFileExtProfile {
    bool builtin = false;
    QString pattern;
    int sgnFormat = 0;      // 0 XAdES, 1 CAdES CMS, 2 CAdES S/MIME, 3 PAdES, 4 ASiC, 5 PAdES with a graphic
    int signatureType = 0;  // 1 enveloping, 2 detached, 3 enveloped

    bool operator==(const SignatureFileExtProfile &other) const { return pattern == other.pattern; }
};

uint qHash(const SignatureFileExtProfile &record, uint seed = 0);

using SignatureMappingSet = QSet<SignatureFileExtProfile>;

// The values of GuiConfig, apart from its option tree, so that a state can
// be kept whole and put back.
struct GuiConfigValues {
    // ---- stored under "Settings"
    int Timestamp = 5;
    int SealTimestamp = 5;
    bool checkSigningCertificate = true;  // "GuiCheckSgnCert"
    bool NoDefaultProfile = true;
    bool GuiCheckUpdate = true;
    int GuiCommitmentType = 0;
    int GuiCadesExtenstion = 0;  // 0 ".sig", 1 ".p7m"
    bool GuiEnvelopeXmlDocAsBinary = false;
    bool SigningCertificateV2 = false;
    bool GuiAddGraphSign = true;
    bool GuiAddGraphSeal = true;
    QString GuiLastVersionLabel;
    QString FileChooserDirectory;
    bool DontUseNativeFileDialogs = false;
    QString language;  // "GuiLang"
    int GuiHash = 4;
    int GuiSealHash = 4;
    int GuiSym = 6;
    int CadesArchiveDigestMethod = 0;
    int CreateRefArchiveForm = 1;
    int GuiNetTimeout = 5;
    int keepPinSeconds = 0;  // "GuiKeepPinMinutes" x 60
    int pinQueryType = 0;    // "GuiPinQueryType": 0 keep for the batch, 1 ask every time, 2 keep for a time
    QString GuiLastConfigUpdate;

    // ---- output folders ("ProcessToDirectories" and the three folders)
    bool useProtFilesOutDirectory = false;
    bool useUnprotFilesOutDirectory = false;
    bool useSealFilesOutDirectory = false;
    QString ProtFilesOutDirectory;
    QString UnprotFilesOutDirectory;
    QString SealFilesOutDirectory;

    // ---- provided by the installation, only read
    QString GuiSigProfile;
    QString GuiUpdateHost;
    QString GuiUpdateDoc;
    int GuiUpdatePort = 0;
    bool GuiVerifyAskPin = false;
    QString GuiRecertificationHost;
    QString GuiRecertificationHostCertificateService;
    QString GuiRecertificationHostNonQual;
    QString GuiRecertificationHostNonQualCertificateService;
    QString GuiRecertificationTlsCertPath;
    // The e-mail address a non-qualified renewal sends.
    QString GuiRecertificationTestEmail = QStringLiteral("test@dalmoro.pl");
    int GuiActivatorPinMinLength = 0;
    int GuiActivatorPukMinLength = 0;
    // The activation program's download page of the IDPrime middleware.
    QString GuiActivatorSacAddress;
    QString GuiZVeraConfigurationPath;
    // The life-cycle programs' PKCS#11 modules, ";"-separated ("PKCS11Library";
    // "quenzelp11.dll;IDPrimePKCS11.dll" when absent); empty until read.
    QString PKCS11Library;
    QString GuiZVeraCaCertPath;
    QString GuiZVeraSubCaCertPath;
    QString GuiCardHost;
    QString GuiCardServiceCertPath;  // the card service's TLS certificate files, "|"-separated

    // ---- the engine's machine key
    int CommonProfiles = 0;
    QString LastProfileUpdate;
    QString InstallTime;

    // ---- extension mappings
    SignatureMappingSet signatureMappings;
    SignatureMappingSet jPeltMappings;

    // ---- run-time values, not stored
    QString currentOutputFolder;  // the running action's folder; empty: beside the source
    std::string defaultCertificate;
    bool hasDefaultCertificate = false;
    std::string selectedKeyId;     // key id of the chosen signing certificate
    bool verifyAskPinAlso = false;  // second flag beside "GuiVerifyAskPin"
    bool useSigPolicy = false;
    std::string sigPolicyId;
    int sigPolicyDigestAlg = 0;
    QByteArray sigPolicyDigest;
    QString sigPolicyUri;
    QString programVersion;
    bool moduleLoggingOn = false;
    QString moduleLogFilePattern;
};

class GuiConfig : public GuiConfigValues {
public:
    // The program's key, below HKEY_CURRENT_USER (and HKEY_LOCAL_MACHINE for
    // the machine-wide copy).
    static constexpr const char *kProgramKey = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9";
    // The key the settings are read from and written to: kProgramKey unless
    // a program of the suite names its own (the activation program's
    // "SOFTWARE\\QUENZEL\\ORVALIS_ACTIVATOR\\3.9"), before any GuiConfig reads;
    // the remote-token configuration's certificate folder follows its InstDir.
    static const std::string &programKey();
    static void setProgramKey(const std::string &key);
    // The engine's key, read from HKEY_LOCAL_MACHINE.
    static constexpr const char *kEngineKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";
    // Settings older than this version are upgraded at load.
    static constexpr const char *kSettingsVersion = "3.9.27.06";

    enum Source { UserRegistry = 0, MachineRegistry = 1, OptionFile = 2 };

    // The defaults; clears both profile-location overrides of the profile store.
    GuiConfig();
    ~GuiConfig();
    GuiConfig(const GuiConfig &) = delete;
    GuiConfig &operator=(const GuiConfig &) = delete;

    // Loads the program key of `source` (an option file: `filePath`) and reads
    // every value. True only when the key has "Settings" and `GuiSigProfile`
    // is not empty. With `writeBack`, settings of an older version are
    // upgraded and saved; without it the upgrade is left for a later load.
    bool migrateOldSettings(int source = UserRegistry, const QString &filePath = QString(),
                            bool writeBack = true);
    // 0 when `GuiSigProfile` is not empty, 1 when it is empty or reading failed.
    int readSettings();
    // Every stored setting (but `pinQueryType` and `GuiLastConfigUpdate`) and
    // both mapping sets into the tree, then save.
    bool writeSettings();
    // Writes the tree to where it was loaded from: pending removals first,
    // then every entry. False when the store reports an error.
    bool save();
    // Settings of a version before kSettingsVersion: graphic signatures and
    // timestamps on, the version stored. True when it ran and the save worked.
    bool upgradeSettings();
    // "GuiLang" straight from the user's registry; empty when absent.
    static QString readLanguage();
    // Stores the language at once, without the other settings.
    void writeLanguage(const QString &code);
    // "GuiZVeraConfigurationPath" into the tree, then the settings written.
    bool writeZVeraConfigurationPath(const QString &path);
    // "GuiPinQueryType" into the tree, then the whole tree saved.
    bool writePinQueryType();

    void setDefaultCertificate(const std::string &keyId);
    // Clears the default certificate and writes the settings.
    bool clearDefaultCertificate();

    void emptySignatureMappings() { signatureMappings.clear(); }
    void emptyJPeltMappings() { jPeltMappings.clear(); }
    // Replaces the record with the same pattern.
    void putSignatureMapping(const SignatureFileExtProfile &record);
    void putJPeltMapping(const SignatureFileExtProfile &record);
    // Adds each built-in record ("*.PDF", "*.*", "*.XML") whose pattern is
    // missing; records under those patterns stay as they are.
    void ensureDefaultMappings();
    static void addMissingDefaultMappings(SignatureMappingSet &set);

    // The PKCS#11 module's logging environment of this process.
    void enableModuleLogging();
    void disableModuleLogging();

    // The values and the option tree as they are now, for restore() to put
    // back when a save is refused.
    struct Snapshot {
        GuiConfigValues values;
        std::shared_ptr<const UniversalConfMgr> tree;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot &kept);

    std::unique_ptr<UniversalConfMgr> optionTree;

private:
    void readMappings(const char *subkey, SignatureMappingSet &set);
    void writeMappings(const char *subkey, const SignatureMappingSet &set);
    void readFolders();
    void writeFolders();
    void readInstallationValues();
    void readEngineValues();

    int loadedSource_ = UserRegistry;
    QString loadedFile_;
};
