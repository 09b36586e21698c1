/*
 * Moves the program's options between a UniversalConfMgr tree, loaded from the registry or an
 * option file, and the members of GuiConfig. Loading fills the tree, readSettings copies its
 * values into the members, and an upgrade step may then raise a few of them and save. Saving goes
 * the other way: writeSettings puts members into the same tree, and save stores that tree where it
 * was loaded from. Values that are read but not written back stay in the tree as loaded. The
 * program key chooses the registry branch, so it has to be set before a GuiConfig is built or
 * loaded. Exceptions from the tree end here as false, 1 or an empty string.
 */
#include "src/qtgui/guiconfig.h"

#include "src/cloudconfig/cloudtokenconfig.h"

#include <QDir>
#include <QHash>
#include <QTextCodec>

#include <cstdint>
#include <exception>

#include "src/config/universalconfmgr.h"
#include "src/engine/profilestore.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"

namespace {

constexpr const char *kSettings = "\\Settings\\";
constexpr const char *kSignatureMappings = "\\ExtensionsMapping\\";
constexpr const char *kSealMappings = "\\JPeltExtensionsMapping\\";

std::string settingPath(const char *name) { return std::string(kSettings) + name; }

// Looks the codec up once, on first use; Qt owns the object, so it must not be deleted.
QTextCodec *windows1250() {
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1250");
    return codec;
}

QString fromWindows1250(const std::string &bytes) {
    return windows1250()->toUnicode(bytes.data(), static_cast<int>(bytes.size()));
}

// Characters that Windows-1250 lacks do not survive this conversion.
std::string toWindows1250(const QString &text) { return windows1250()->fromUnicode(text).toStdString(); }

// Readers of one "Settings" value: absent, of the other kind or out of range
// leaves the member as it was.
class SettingsReader {
public:
    explicit SettingsReader(const UniversalConfMgr &tree) : tree_(tree) {}

    // Reads into a local of the tree's own integer type and copies it on success, so `out` keeps
    // its default when the value is missing. The false result lets callers tell a missing value
    // from a stored 0.
    bool number(const char *name, int &out) const {
        std::int32_t value = 0;
        if (!tree_.getData(settingPath(name).c_str(), value)) return false;
        out = value;
        return true;
    }
    // Both bounds are inclusive: with 4 and 6, a stored 6 is taken, while a stored 7 leaves `out`
    // alone.
    void numberIn(const char *name, int &out, int low, int high) const {
        int value = 0;
        if (number(name, value) && value >= low && value <= high) out = value;
    }
    // Any nonzero number reads as true, while the writer stores exactly 1 or 0.
    void flag(const char *name, bool &out) const {
        int value = 0;
        if (number(name, value)) out = value != 0;
    }
    bool bytes(const char *name, std::string &out) const { return tree_.getData(settingPath(name).c_str(), out); }
    void text1250(const char *name, QString &out) const {
        std::string value;
        if (bytes(name, value)) out = fromWindows1250(value);
    }
    void textUtf8(const char *name, QString &out) const {
        std::string value;
        if (bytes(name, value)) out = QString::fromStdString(value);
    }

private:
    const UniversalConfMgr &tree_;
};

// Changes the tree in memory; nothing reaches the registry or file until save runs. The methods
// can be const because the tree is held by reference.
class SettingsWriter {
public:
    explicit SettingsWriter(UniversalConfMgr &tree) : tree_(tree) {}

    void number(const char *name, int value) const { tree_.setData(settingPath(name).c_str(), std::int32_t{value}); }
    void flag(const char *name, bool value) const { number(name, value ? 1 : 0); }
    void text1250(const char *name, const QString &value) const {
        tree_.setData(settingPath(name).c_str(), toWindows1250(value).c_str());
    }
    void textUtf8(const char *name, const QString &value) const {
        tree_.setData(settingPath(name).c_str(), value.toStdString().c_str());
    }
    void remove(const char *name) const { tree_.remove(settingPath(name).c_str()); }

private:
    UniversalConfMgr &tree_;
};

// The comparison is case-sensitive: "*.PDF" is built in, "*.pdf" is not.
bool isBuiltinPattern(const QString &pattern) {
    return pattern == QLatin1String("*.*") || pattern == QLatin1String("*.PDF") || pattern == QLatin1String("*.XML");
}

// Removing first is what makes this a replacement: inserting into a hash set leaves an equal
// element already there untouched, so the new type and format would be lost.
void putMapping(SignatureMappingSet &set, const SignatureFileExtProfile &record) {
    set.remove(record);
    set.insert(record);
}

}  // namespace

// Hashes the pattern alone, so two records that compare equal must have the same pattern, or set
// lookups would miss them.
uint qHash(const SignatureFileExtProfile &record, uint seed) { return qHash(record.pattern, seed); }

// The defaults depend on programKey() at this moment; a key set after construction does not change
// the timestamp defaults chosen here.
GuiConfig::GuiConfig() : optionTree(std::make_unique<UniversalConfMgr>()) {
    moduleLogFilePattern = QDir::toNativeSeparators(QDir::homePath() + QDir::separator()) + "$L-$A-$d-$t.log";
    setStoreMarkerPath(0, nullptr);
    setStoreMarkerPath(1, nullptr);
    // The other programs of the suite (configuration, renewal, activation)
    // default both timestamp settings to 4.
    if (programKey() != kProgramKey) {
        Timestamp = 4;
        SealTimestamp = 4;
    }
}

GuiConfig::~GuiConfig() = default;

// Returns true only when the source loaded, has a settings branch and readSettings gave 0. Members
// read before a failure keep their new values, so a caller that needs the old state takes a
// snapshot first. The result of the upgrade does not affect the return value.
bool GuiConfig::migrateOldSettings(int source, const QString &filePath, bool writeBack) {
    try {
        if (source == OptionFile) {
            if (filePath.isEmpty()) return false;
            optionTree->loadFromFile(QFile::encodeName(filePath).constData());
        } else if (source == UserRegistry || source == MachineRegistry) {
            optionTree->loadFromRegistry(programKey().c_str(), source == MachineRegistry);
        } else {
            return false;
        }
        // Recorded once the load has succeeded but before the content is checked, so a later save
        // goes to this source even if the settings branch turns out to be absent. A load that
        // throws leaves the former source in place.
        loadedSource_ = source;
        loadedFile_ = filePath;
        if (!optionTree->exists(kSettings)) return false;
        // The window state and the profiles belong to others: out of the
        // tree, so that no save rewrites or deletes them.
        optionTree->forget("\\OrvWin\\");
        optionTree->forget("\\Profile\\");
        if (readSettings() != 0) return false;
        if (writeBack) upgradeSettings();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Each mapping is a directory named after its pattern, for instance "\ExtensionsMapping\*.PDF\",
// holding SignatureDetached and SgnFormat. An entry lacking either number is skipped whole. The
// set is not cleared first, so records from an earlier load or from the defaults win over stored
// ones.
void GuiConfig::readMappings(const char *subkey, SignatureMappingSet &set) {
    UniversalConfMgr::Cursor cursor;
    if (!optionTree->findFirst(cursor, subkey, UniversalConfMgr::UCM_DIR)) return;
    for (; !cursor.atEnd; cursor.next()) {
        std::string name;
        cursor.get(nullptr, &name, nullptr);
        // The cursor's name may end in the separator; it is cut so that the pattern is clean and
        // `entry` gets exactly one.
        if (!name.empty() && name.back() == '\\') name.pop_back();
        if (name.empty()) continue;
        const std::string entry = std::string(subkey) + name + "\\";
        std::int32_t type = 0;
        std::int32_t format = 0;
        if (!optionTree->getData((entry + "SignatureDetached").c_str(), type)) continue;
        if (!optionTree->getData((entry + "SgnFormat").c_str(), format)) continue;
        SignatureFileExtProfile record;
        record.pattern = QString::fromStdString(name);
        // Derived from the pattern, since writeMappings does not store this flag.
        record.builtin = isBuiltinPattern(record.pattern);
        record.sgnFormat = format;
        record.signatureType = type;
        if (!set.contains(record)) set.insert(record);  // a record already there stays
    }
}

// With ProcessToDirectories absent or 0 nothing is touched, neither the folders nor their use
// flags. Otherwise a folder is in use exactly when its stored text is not empty, and an empty one
// keeps the member's former path.
void GuiConfig::readFolders() {
    const SettingsReader in(*optionTree);
    int process = 0;
    if (!in.number("ProcessToDirectories", process) || process == 0) return;
    const auto folder = [&](const char *name, bool &use, QString &member) {
        std::string value;
        in.bytes(name, value);
        use = !value.empty();
        if (use) member = QDir::fromNativeSeparators(fromWindows1250(value));
    };
    folder("ProtFilesOutDirectory", useProtFilesOutDirectory, ProtFilesOutDirectory);
    folder("UnprotFilesOutDirectory", useUnprotFilesOutDirectory, UnprotFilesOutDirectory);
    folder("SealFilesOutDirectory", useSealFilesOutDirectory, SealFilesOutDirectory);
}

// writeSettings puts none of these members back; they survive a save because the tree still holds
// them as loaded. A changed member therefore needs its own write, as writeZVeraConfigurationPath
// does.
void GuiConfig::readInstallationValues() {
    const SettingsReader in(*optionTree);
    in.textUtf8("GuiSigProfile", GuiSigProfile);
    in.textUtf8("GuiUpdateHost", GuiUpdateHost);
    in.textUtf8("GuiUpdateDoc", GuiUpdateDoc);
    in.number("GuiUpdatePort", GuiUpdatePort);
    in.flag("GuiVerifyAskPin", GuiVerifyAskPin);
    in.textUtf8("GuiRecertificationHost", GuiRecertificationHost);
    in.textUtf8("GuiRecertificationHostCertificateService", GuiRecertificationHostCertificateService);
    in.textUtf8("GuiRecertificationHostNonQual", GuiRecertificationHostNonQual);
    in.textUtf8("GuiRecertificationHostNonQualCertificateService", GuiRecertificationHostNonQualCertificateService);
    in.textUtf8("GuiRecertificationTlsCertPath", GuiRecertificationTlsCertPath);
    in.textUtf8("GuiRecertificationTestEmail", GuiRecertificationTestEmail);
    in.number("GuiActivatorPinMinLength", GuiActivatorPinMinLength);
    in.number("GuiActivatorPukMinLength", GuiActivatorPukMinLength);
    in.textUtf8("GuiActivatorSacAddress", GuiActivatorSacAddress);
    in.textUtf8("GuiZVeraConfigurationPath", GuiZVeraConfigurationPath);
    in.textUtf8("GuiZVeraCaCertPath", GuiZVeraCaCertPath);
    in.textUtf8("GuiZVeraSubCaCertPath", GuiZVeraSubCaCertPath);
    // Set before the read so that a missing value gives the default library list instead of one
    // left by an earlier load.
    PKCS11Library = QString::fromLatin1(kOwnModulesWithIdPrime);
    in.textUtf8("PKCS11Library", PKCS11Library);
    in.textUtf8("GuiCardHost", GuiCardHost);
    in.textUtf8("GuiCardServiceCertPath", GuiCardServiceCertPath);
}

// Uses a separate tree for the engine's own key, so these values cannot get into optionTree and be
// saved with the options. Exceptions pass to readSettings, which then returns 1.
void GuiConfig::readEngineValues() {
    UniversalConfMgr engine;
    engine.loadFromRegistry(kEngineKey, true);
    std::int32_t common = 0;
    if (engine.getData("\\CommonProfiles", common)) CommonProfiles = common;
    std::string text;
    if (engine.getData("\\LASTPROFILEUPDATE", text)) LastProfileUpdate = QString::fromStdString(text);
    text.clear();
    if (engine.getData("\\INSTALLTIME", text)) InstallTime = QString::fromStdString(text);
}

// Returns 0 on success and 1 on an exception or when GuiSigProfile is empty at the end;
// migrateOldSettings treats 1 as a failed load. Values that are absent or refused leave their
// members as they were, except those reset just before their read.
int GuiConfig::readSettings() {
    try {
        const SettingsReader in(*optionTree);
        in.number("Timestamp", Timestamp);
        in.number("SealTimestamp", SealTimestamp);
        in.flag("NoDefaultProfile", NoDefaultProfile);
        readMappings(kSignatureMappings, signatureMappings);
        readMappings(kSealMappings, jPeltMappings);
        readFolders();
        in.flag("GuiCheckUpdate", GuiCheckUpdate);
        in.numberIn("GuiCommitmentType", GuiCommitmentType, 0, 6);
        in.numberIn("GuiCadesExtenstion", GuiCadesExtenstion, 0, 1);
        in.flag("GuiEnvelopeXmlDocAsBinary", GuiEnvelopeXmlDocAsBinary);
        in.flag("GuiCheckSgnCert", checkSigningCertificate);
        in.flag("SigningCertificateV2", SigningCertificateV2);
        // Reset to on first, so an absent value means on even when an earlier load had turned it
        // off; the seal flag below follows the same rule.
        GuiAddGraphSign = true;
        in.flag("GuiAddGraphSign", GuiAddGraphSign);
        GuiAddGraphSeal = true;
        in.flag("GuiAddGraphSeal", GuiAddGraphSeal);
        in.text1250("GuiLastConfigUpdate", GuiLastConfigUpdate);
        in.text1250("GuiLastVersionLabel", GuiLastVersionLabel);
        in.text1250("FileChooserDirectory", FileChooserDirectory);
        // The file dialogs' folder lives in OVGuiUtils while the program runs; writeSettings
        // fetches it back from there.
        OVGuiUtils::setDocumentsDir(FileChooserDirectory);
        in.flag("DontUseNativeFileDialogs", DontUseNativeFileDialogs);
        in.textUtf8("GuiLang", language);
        in.numberIn("GuiHash", GuiHash, 4, 6);
        in.numberIn("GuiSealHash", GuiSealHash, 4, 6);
        int sym = 0;
        // Accepts 2, 4, 5 and 6. The gap at 3 is why numberIn does not fit here: a stored 3 leaves
        // GuiSym unchanged.
        if (in.number("GuiSym", sym) && (sym == 2 || (sym >= 4 && sym <= 6))) GuiSym = sym;
        in.number("CadesArchiveDigestMethod", CadesArchiveDigestMethod);
        in.number("CreateRefArchiveForm", CreateRefArchiveForm);
        in.number("GuiNetTimeout", GuiNetTimeout);
        in.number("GuiPinQueryType", pinQueryType);
        int minutes = 0;
        // Stored in minutes but held in seconds: 5 becomes 300.
        if (in.number("GuiKeepPinMinutes", minutes)) keepPinSeconds = minutes * 60;
        readInstallationValues();
        readEngineValues();
        return GuiSigProfile.isEmpty() ? 1 : 0;
    } catch (const std::exception &) {
        return 1;
    }
}

// The use flags are not stored singly. If one folder is in use, the others are written as empty
// text, which readFolders reads as not in use. If none is, the flag is 0 and the three paths are
// removed.
void GuiConfig::writeFolders() {
    const SettingsWriter out(*optionTree);
    const bool any = useProtFilesOutDirectory || useUnprotFilesOutDirectory || useSealFilesOutDirectory;
    out.flag("ProcessToDirectories", any);
    const auto folder = [&](const char *name, bool use, const QString &member) {
        if (any)
            out.text1250(name, use ? member : QString());
        else
            out.remove(name);
    };
    folder("ProtFilesOutDirectory", useProtFilesOutDirectory, ProtFilesOutDirectory);
    folder("UnprotFilesOutDirectory", useUnprotFilesOutDirectory, UnprotFilesOutDirectory);
    folder("SealFilesOutDirectory", useSealFilesOutDirectory, SealFilesOutDirectory);
}

void GuiConfig::writeMappings(const char *subkey, const SignatureMappingSet &set) {
    // Drops the whole branch first; otherwise mappings deleted from the set would stay in the tree
    // and return at the next load.
    if (optionTree->exists(subkey)) optionTree->remove(subkey);
    for (const SignatureFileExtProfile &record : set) {
        const std::string entry = std::string(subkey) + record.pattern.toStdString() + "\\";
        optionTree->setData((entry + "SignatureDetached").c_str(), std::int32_t{record.signatureType});
        optionTree->setData((entry + "SgnFormat").c_str(), std::int32_t{record.sgnFormat});
    }
}

// Copies the members into the tree, then saves it. If a step throws, false is returned without
// saving, though the tree keeps the values already put. GuiPinQueryType and GuiLastConfigUpdate
// are left out, as writePinQueryType and upgradeSettings write them.
bool GuiConfig::writeSettings() {
    try {
        const SettingsWriter out(*optionTree);
        out.number("Timestamp", Timestamp);
        out.number("SealTimestamp", SealTimestamp);
        out.flag("GuiCheckSgnCert", checkSigningCertificate);
        writeFolders();
        // Stored as 0 when off: an absent value reads as on, so deleting it
        // would turn the choice back on at the next start.
        out.number("NoDefaultProfile", NoDefaultProfile ? 1 : 0);
        out.flag("GuiCheckUpdate", GuiCheckUpdate);
        out.number("GuiCommitmentType", GuiCommitmentType);
        out.number("GuiCadesExtenstion", GuiCadesExtenstion);
        out.flag("GuiEnvelopeXmlDocAsBinary", GuiEnvelopeXmlDocAsBinary);
        out.flag("SigningCertificateV2", SigningCertificateV2);
        writeMappings(kSignatureMappings, signatureMappings);
        writeMappings(kSealMappings, jPeltMappings);
        out.text1250("GuiLastVersionLabel", GuiLastVersionLabel);
        FileChooserDirectory = OVGuiUtils::documentsDir();
        out.text1250("FileChooserDirectory", FileChooserDirectory);
        out.flag("DontUseNativeFileDialogs", DontUseNativeFileDialogs);
        out.textUtf8("GuiLang", language);
        out.number("GuiHash", GuiHash);
        out.number("GuiSealHash", GuiSealHash);
        out.number("GuiSym", GuiSym);
        out.number("CadesArchiveDigestMethod", CadesArchiveDigestMethod);
        out.number("CreateRefArchiveForm", CreateRefArchiveForm);
        out.number("GuiNetTimeout", GuiNetTimeout);
        out.flag("GuiAddGraphSign", GuiAddGraphSign);
        out.flag("GuiAddGraphSeal", GuiAddGraphSeal);
        // Integer division drops a remainder: 300 seconds are stored as 5 minutes, 90 seconds as
        // 1.
        out.number("GuiKeepPinMinutes", keepPinSeconds / 60);
    } catch (const std::exception &) {
        return false;
    }
    return save();
}

// Writes back to the source recorded by the last successful load. Anything but an option file goes
// to the registry branch of the current program key, which may differ from the key used for
// loading.
bool GuiConfig::save() {
    try {
        if (loadedSource_ == OptionFile)
            optionTree->saveToFile(QFile::encodeName(loadedFile_).constData());
        else
            optionTree->saveToRegistry(programKey().c_str(), loadedSource_ == MachineRegistry);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Runs when no label is stored or the stored one sorts before kSettingsVersion, and then overrides
// the user's graphic and timestamp choices. The labels are compared as text, character by
// character, so a new one must also sort after the old: "10" would come before "9". False means
// either nothing to do or a failure.
bool GuiConfig::upgradeSettings() {
    if (!GuiLastConfigUpdate.isEmpty() && !(GuiLastConfigUpdate < QLatin1String(kSettingsVersion))) return false;
    try {
        const SettingsWriter out(*optionTree);
        GuiAddGraphSeal = true;
        out.number("GuiAddGraphSeal", 1);
        GuiAddGraphSign = true;
        out.number("GuiAddGraphSign", 1);
        Timestamp = 5;
        out.number("Timestamp", 5);
        SealTimestamp = 5;
        out.number("SealTimestamp", 5);
        GuiLastConfigUpdate = QLatin1String(kSettingsVersion);
        out.textUtf8("GuiLastConfigUpdate", GuiLastConfigUpdate);
    } catch (const std::exception &) {
        return false;
    }
    return save();
}

// Loads a tree of its own, so the language can be read without touching optionTree or the other
// members. An empty result means that none is stored or that reading failed.
QString GuiConfig::readLanguage() {
    try {
        UniversalConfMgr tree;
        tree.loadFromRegistry(programKey().c_str(), false);
        std::string code;
        if (tree.getData(settingPath("GuiLang").c_str(), code)) return QString::fromStdString(code);
    } catch (const std::exception &) {
    }
    return QString();
}

// Works on a tree rooted at the settings key itself, hence the short path "\GuiLang", so unsaved
// changes in optionTree are not stored along with it. The member changes even if the registry
// write fails, and optionTree gets the new code at the next writeSettings.
void GuiConfig::writeLanguage(const QString &code) {
    language = code;
    const std::string key = programKey() + "\\SETTINGS";
    try {
        UniversalConfMgr tree;
        tree.loadFromRegistry(key.c_str(), false);
        tree.setData("\\GuiLang", code.toStdString().c_str());
        tree.saveToRegistry(key.c_str(), false);
    } catch (const std::exception &) {
    }
}

// Ends in writeSettings, so pending changes to the other options are saved too.
bool GuiConfig::writeZVeraConfigurationPath(const QString &path) {
    GuiZVeraConfigurationPath = path;
    try {
        SettingsWriter(*optionTree).textUtf8("GuiZVeraConfigurationPath", path);
    } catch (const std::exception &) {
        return false;
    }
    return writeSettings();
}

// Calls save directly, unlike writeZVeraConfigurationPath, so member changes not yet put into the
// tree are not stored with it.
bool GuiConfig::writePinQueryType() {
    try {
        SettingsWriter(*optionTree).number("GuiPinQueryType", pinQueryType);
    } catch (const std::exception &) {
        return false;
    }
    return save();
}

// Copies the tree as well as the values, because the tree holds entries that have no member.
// Copies of one snapshot share that tree, which is const and so stays as taken.
GuiConfig::Snapshot GuiConfig::snapshot() const {
    return {*this, std::make_shared<const UniversalConfMgr>(*optionTree)};
}

void GuiConfig::restore(const Snapshot &kept) {
    // The cast limits the assignment to the GuiConfigValues part; other members of GuiConfig keep
    // their current state.
    static_cast<GuiConfigValues &>(*this) = kept.values;
    if (kept.tree) *optionTree = *kept.tree;
}

void GuiConfig::setDefaultCertificate(const std::string &keyId) {
    defaultCertificate = keyId;
    hasDefaultCertificate = true;
}

bool GuiConfig::clearDefaultCertificate() {
    defaultCertificate.clear();
    hasDefaultCertificate = false;
    return writeSettings();
}

void GuiConfig::putSignatureMapping(const SignatureFileExtProfile &record) { putMapping(signatureMappings, record); }

void GuiConfig::putJPeltMapping(const SignatureFileExtProfile &record) { putMapping(jPeltMappings, record); }

// A record already present for a pattern stays, so the user's choice wins over the default. Call
// it after the stored mappings are read: readMappings also keeps what it finds, and defaults added
// first would block the stored records.
void GuiConfig::addMissingDefaultMappings(SignatureMappingSet &set) {
    static const SignatureFileExtProfile builtins[] = {
        {true, QStringLiteral("*.PDF"), 5, 1},
        {true, QStringLiteral("*.*"), 0, 2},
        {true, QStringLiteral("*.XML"), 0, 3},
    };
    for (const SignatureFileExtProfile &record : builtins)
        if (!set.contains(record)) set.insert(record);
}

void GuiConfig::ensureDefaultMappings() {
    addMissingDefaultMappings(signatureMappings);
    addMissingDefaultMappings(jPeltMappings);
}

namespace {
// A function-local static is initialised on first call, so the key is usable even from the
// start-up code of other source files.
std::string &programKeyValue() {
    static std::string key = GuiConfig::kProgramKey;
    return key;
}
}  // namespace

const std::string &GuiConfig::programKey() { return programKeyValue(); }

// Passes the key on to CloudTokenConfig so that both use the same one. References returned earlier
// by programKey() show the new key too.
void GuiConfig::setProgramKey(const std::string &key)
{
    programKeyValue() = key;
    CloudTokenConfig::setInstallKey(key);
}

// Sets variables in this process's environment, which child processes started later inherit. Code
// that has already read them is not affected, so logging has to be switched on before the module
// reads its settings.
void GuiConfig::enableModuleLogging() {
    moduleLoggingOn = true;
    qputenv("KALVEX_PKCS11_ENABLE_LOGGING", "1");
    qputenv("KALVEX_PKCS11_LOG_FILE_NAME", moduleLogFilePattern.toLocal8Bit());
    qputenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x3000");
}

// Removes the same three variables that enableModuleLogging sets; a variable added there must be
// added here too.
void GuiConfig::disableModuleLogging() {
    moduleLoggingOn = false;
    qunsetenv("KALVEX_PKCS11_ENABLE_LOGGING");
    qunsetenv("KALVEX_PKCS11_LOG_FILE_NAME");
    qunsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
}
