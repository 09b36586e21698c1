#pragma once

// The signing program's one GUI context: every window and worker task
// reaches the engine through it.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/qtgui/ovtaskparam.h"

class GuiConfig;
class MsgInfoXml;
class OVxmlCtx;
struct GuiSignatureStatus;
class QTreeWidgetItem;
class PinTimer;
class QIODevice;
class OVResultEvent;
class OVTaskParam;
class QEvent;
class QObject;
class QSvgRenderer;
class QStandardItem;
class QTextCodec;
class QWidget;
class SignedCertificate;

// The result of a preparation whose input file does not exist.
inline constexpr int kMissingInputFile = -23;

class OrvGuiCtx {
public:
    OrvGuiCtx();
    ~OrvGuiCtx();
    OrvGuiCtx(const OrvGuiCtx &) = delete;
    OrvGuiCtx &operator=(const OrvGuiCtx &) = delete;

    // ---- life cycle and core initialisation (orvguictx.cpp, guictxcore.cpp)
    // The registry key of the signing profiles.
    static constexpr const char *kProfileRegistryKey = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9\\Profile";
    // Settings and profile at start; shows its own messages, false when the
    // program cannot go on.
    bool load();
    // Reads `profile` from the registry; without `reload` a read profile stays.
    bool readProfile(bool reload);
    // Creates and configures `baseCtx` and `coreCtx`; true at once when done.
    bool initCore();
    // The context of the program's own TLS connections.
    bool initOrvTls();
    // (guictxengine.cpp) The renewal program's start: settings and profile
    // (load, readProfile), the engine context and its working copy
    // (initCore) and the TLS context; false after the failing step's box.
    bool initEngine();
    // Installs the configured TLS certificates as trust points of `ctx`.
    bool addTlsTrustPoints(ORVctx *ctx);
    // Releases the engine context; with `checkRemoteToken` a remote token's
    // session time becomes the PIN keep time first.
    bool deinit(bool checkRemoteToken);
    // The local database folder with a trailing separator, or empty.
    QString dataDirectory();
    bool createUserDatabase();
    void removeDatabaseFiles();
    // Appends `text` and a newline to `traceDevice` when one is set.
    void writeTrace(const QString &text);
    // The stored interface language; empty without `guiConfig`.
    QString language() const;
    // Forgets `profile`, releasing it unless the base context owns it.
    void releaseProfile();

    // ---- settings, profile writes and error texts (guictxsettings.cpp)
    // The text of an engine result or of one of the program's own negative
    // codes; safe on worker threads.
    QString errorText(int code) const;
    // Profile attribute 45: other vendors' PKCS#11 modules, ";"-separated;
    // empty for a profile kind without the attribute.
    QString externalPkcs11Modules();
    // The PKCS#11 library paths of the signing profile (attribute 45, its
    // non-empty entries); an unreadable list shows its box and gives none.
    QStringList pkcs11Libraries();
    // Keeps `path` in `pkcs11LibraryPath`, writes it as the profile's PKCS#11
    // library, makes it the engine's and reloads the signing device; 0 or the
    // first failing engine code.
    int setPkcs11Library(const QString &path);
    // Profile writes: engine results above 10 are returned as they are,
    // otherwise the profile is written and that result returned.
    int saveProxySettings(const QString &address, int port, const QString &login, const QString &password);
    void setUseSystemProxy(bool use);
    int setJPeltConfiguration(const QString &address, const QString &id, const QString &user);
    int deleteJPeltConfiguration();
    // A non-zero result leaves the outputs untouched.
    int getJPeltConfiguration(QString &address, QString &id, QString &user);
    int resetDefaultCertificate();
    // Empties the answers of the last action.
    bool resetActionState();
    int savePinSettings();
    bool saveSettings();
    // Removes the local database files and creates the database again.
    bool clearCache();
    SignedCertificate *userCertificate() const;
    int installCertificateFile(const char *path, int flags, int *out);
    // orvWriteProfile of `profile` under the program's profile key.
    int writeProfile();

    // ---- PIN prompts, PIN cache and remote-token sessions (guictxpin.cpp)
    // GUI thread: makes sure the engine holds a secret of `kind`; false when
    // the user cancelled or the secret was refused (a message was shown).
    bool askPin(int kind);
    // Worker threads: 0 when nothing was needed or all needed secrets were
    // stored, -1 when the user cancelled, else the failing engine code.
    int askPinFromWorker();
    // Worker threads: posts `event` (owned by Qt from here) to `actionWindow`
    // and sleeps until the window has answered and woken the waiters.
    void postEventAndWait(QEvent *event);
    // The cached PIN of a remote token stays while its session lasts, with
    // the rest of the session as keep time; any other cache is wiped.
    void checkRemoteTokenSession();
    // Wipes the cached signing PIN and decryption password.
    void forgetSessionSecrets();
    void stopPinTimer();
    // Empties the profile's signing-token attribute; the engine's code.
    int forgetSigningToken();

    // ---- authentication before an action and certificate services (guictxauth.cpp)
    // GUI thread, before an action's tasks: matches the card against the
    // profile, lets the user choose the signing certificate, asks the
    // secrets the engine still needs and logs in. True when the engine is
    // ready (and at once once `authenticated`); false after a message or
    // when the user cancelled.
    bool auth(bool askPin, bool verification, bool selectCertificate, bool checkCard, bool checkValidityOfCert,
              bool seal);
    // With the GUI setting on: the signing certificate and its path are
    // verified; false (after a message, `authenticated` cleared) when it is
    // revoked, outside its validity or cannot be checked. The verification,
    // which may wait for revocation services, runs off the GUI thread while
    // `window` (may be null) waits, disabled unless `abandoned` is given;
    // closed meanwhile, or once `abandoned` says so, the check ends false at
    // once without a message, the verification left to run on unheard.
    bool checkUserCertificate(QWidget *window = nullptr, const std::function<bool()> &abandoned = {});
    // Authenticates, then appends copies of the user's certificates that
    // are no CA certificates (the caller releases them with orvDeleteObject);
    // the engine's code, 0 when the authentication failed.
    int getUserCertificates(QList<SignedCertificate *> &certificates);
    // The user's signing (or encryption) certificate as a new engine object
    // in `certificate` (null when none is given): 0, 72 when the PKCS#11
    // libraries cannot be loaded, 209 when the authentication failed, else
    // the engine's code.
    int loadUserCertificate(SignedCertificate **certificate, bool signingCertificate, bool selectCertificate,
                            bool askPin);
    // The signer's display name: the common name, else the given name, else
    // a blank and the surname.
    QString signerName(bool sealCertificate);
    // The subject's common name, given name and surname under
    // "OID_DN_COMMON", "OID_DN_GIVEN_NAME" and "OID_DN_SURNAME".
    QMap<QString, QString> subjectNameParts(bool sealCertificate);
    // Makes the certificate of `keyId` the profile's signing certificate and
    // writes the profile; the first failing engine code.
    int setDefaultCertificate(const std::string &keyId);
    // The text of a remote signature service's error code.
    QString serviceErrorText(int code) const;
    // A non-empty text goes to `resultDetail`; an empty one appends the
    // engine's processing report (indented XML) to `reportText`. On a
    // thread whose task report is in use, both go into that report.
    void appendReport(const QString &text);
    // The collected texts of the last operation: `reportText`, a line
    // break, `resultDetail` (of the thread's task report when in use).
    QString resultText();
    // The engine context of the calling thread's work: on a task's thread
    // the one the task was made with (its report in use), else coreCtx.
    // Every engine call of the operations a task runs goes to it, so that a
    // task left behind by its window never enters the next window's context.
    ORVctx *workCtx() const;

    // ---- signing and sealing a file (guictxsign.cpp)
    // Worker thread: the signature of the record's input in its format, type
    // and form into its temporaryOutputPath, then for forms 9 and 12 the
    // long-term or archive step with its own entry in `event`. The code of
    // the signature.
    int sign(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    // Worker thread: the seal of the record's input from the remote seal
    // service into its temporaryOutputPath, which a failure removes.
    int seal(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    // The formats of sign. `ended` tells a failure that ends the call before
    // the engine's report is taken.
    int signPdf(OVTaskParam &task, int flags, bool &ended);
    int signAsic(OVTaskParam &task, int addTimestamp, bool &ended);
    int signXml(OVTaskParam &task, int addTimestamp, bool &ended);
    int signMessage(OVTaskParam &task, int flags, int addTimestamp);
    // The document's pages into `visible` (its page, rotation and rectangle
    // in page coordinates); 56 when the file does not open.
    int loadVisibleSignaturePages(const QString &path, PdfSigAppCtx &visible);
    // (graphicalsignature.cpp) The picture of a visible signature or seal
    // into `visible`: JPEG bytes and pixel size, three pixels a point, turned
    // back against the page's rotation for a seal.
    void renderVisibleSignature(PdfSigAppCtx &visible, bool seal);
    // The user's graphic (options file) and the caption lines in a picture
    // for `width` by `height` pixels, scaled up for sharp text.
    QImage renderAppearanceImage(int width, int height, const QString &name, bool seal);
    // The signer's certificate (index 1 of the engine context) is a seal
    // certificate; false when it cannot be fetched or read.
    bool signingCertificateIsSeal();
    // The four lines on white, with `frameWidth` nested frames.
    static QImage renderTextImage(double width, double height, int frameWidth, const QString &caption,
                                  const QString &name, const QString &date, const QString &time);
    // (graphicalsignaturesvg.cpp) The four lines as SVG text, the font made
    // smaller (down to 2 points) until the name and caption fit; and that
    // text loaded into `renderer`.
    static QString graphicalSignatureText(const QString &caption, const QString &name, const QString &date,
                                          const QString &time);
    static void graphicalSignatureSvg(const QString &caption, const QString &name, const QString &date,
                                      const QString &time, QSvgRenderer &renderer);
    // Today as "dd.MM.yyyy".
    static QString currentDateText();

    // ---- signatures added, countersignatures, timestamps, extraction, long-term forms (guictxoperations.cpp)
    // A parallel signature on the task's signed file, into its temporary
    // output; with form 9 the result also gets the long-term form. The code
    // of the signature.
    int addSignature(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    // A signature timestamp on every signature of the task's file.
    int timestamp(QSharedPointer<OVTaskParam> param);
    // A countersignature of every signature the task's verification found
    // (messageInfo); the result root goes into event->resultItem. -22 for
    // long-term and archive signatures the configured form would not keep.
    int counterSign(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    // The long-term and archive forms of the task's signatures.
    int convertToLong(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    int addArchiveForm(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    // GUI thread: the signed content of the task's file into its
    // temporaryOutputPath; an existing output is replaced only once the
    // extraction succeeded.
    int extractDocument(QSharedPointer<OVTaskParam> param);
    // `source`, a signature of `existingProtectionType` and `signatureType`
    // over `documents` (detached and XML forms), in the long-term or archive
    // form at `target`.
    int convertToLongWorker(const QStringList &documents, const QString &source, const QString &target,
                            int existingProtectionType, int signatureType);
    int addArchiveFormWorker(const QStringList &documents, const QString &source, const QString &target,
                             int existingProtectionType, int signatureType);
    // After a signature was written to the task's temporaryOutputPath: that
    // signature in the long-term (action 8) or archive (action 9) form, made
    // beside it (".001") and put in its place on success; the step's own
    // result entry goes to `event`. The step's code.
    int convertSignedOutput(const QSharedPointer<OVTaskParam> &param, const QStringList &documents, int action,
                            OVResultEvent *event);

    // ---- verifying a signed file and the result tree (guictxverify.cpp)
    // Verifies the task's file and builds its result tree, whose root goes
    // into event->resultItem before any engine call. The last engine code;
    // above 10 a failure with the tree as far as it was built.
    int verifySignature(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    // The task's XML signature file (with its detached documents) read and
    // verified: `info` owns the XML context `xml`. The engine code; on a
    // failure, with its report appended, both are null.
    int readXmlMessage(const OVTaskParam &task, OVxmlCtx *&xml, MsgInfoXml *&info);
    // Hands verifyTime (when verifyAtTime is set) or the current time to the
    // engine; false after an engine error, which is shown.
    bool setVerifyTime();
    // "Status weryfikacji podpisu: ..." of a signature or countersignature.
    void signatureStatusLine(const GuiSignatureStatus &status, bool countersignature, QString &line);
    // The text of a verification reason.
    QString signatureStatusText(int reason);
    // The timestamp group of `signature` under `item`; `best` is the highest
    // timestamp status (1 without timestamps). The code of the last query.
    int addTimestampItems(SigInfo *signature, QTreeWidgetItem *item, int &count, int &best);
    int addArchiveTimestampItems(SigInfo *signature, QTreeWidgetItem *item, int &count);
    // The countersignatures of `signature` under `item`, recursively,
    // lowering `lowestStatus` and `signatureForm`; 0 or the failing code.
    int addCountersignatureItems(SigInfo *signature, QTreeWidgetItem *item, int &lowestStatus,
                                 bool &conditionalResult, int &signatureForm);
    // The SHA-256 line of the task's input into both reports.
    void addDocumentDigest(const QSharedPointer<OVTaskParam> &param);
    // The signature summary into both reports; sets signatureFormat.
    void addSignatureSummary(const QSharedPointer<OVTaskParam> &param);
    QString signatureSummaryText(const QSharedPointer<OVTaskParam> &param);

    // ---- per-file task parameters and output files (guictxfiles.cpp)
    // A path as the engine takes it: bytes of `utf8Codec`.
    QByteArray enginePath(const QString &path) const;
    // One record per file of the signing dialog, in order; records whose
    // preparation fails, or whose file is a document of another record's
    // signature (208), go to `failed`. Always true.
    bool prepareSignTasks(const OVTaskList &params, OVTaskList &tasks, FailedFileList &failed, bool seal);
    // Records for the files of actions 2, 3 and 5 to 9; false for actions it
    // does not handle.
    bool prepareFileTasks(int action, const QStringList &files, OVTaskList &tasks, FailedFileList &failed);
    // GUI thread: lets the user point to the detached documents of the
    // records that were not found (-16); the chosen paths go into the records.
    void chooseDetachedDocuments(const OVTaskList &records);
    int prepareSealTask(const QSharedPointer<OVTaskParam> &task);
    int prepareSignTask(const QSharedPointer<OVTaskParam> &task);
    // A file whose signature is changed in place; 0 or -16.
    int prepareSignatureUpdateTask(const QString &path, QStringList &pending, QStringList &notSigned,
                                   const QSharedPointer<OVTaskParam> &task, const QStringList &documentNames);
    // A file whose signed content is read; 0, -15 or -16.
    int prepareSignedFileTask(const QString &path, QStringList &pending, QStringList &notSigned,
                              const QSharedPointer<OVTaskParam> &task, const QStringList &documentNames);
    // `name` inside `folder`, taken off `pending` or `notSigned` when listed
    // there; false when it is missing or not a plain file name.
    bool resolveDetachedDocument(const QString &folder, const QString &name, QStringList &pending,
                                 QStringList &notSigned, QString &path);
    // The signatureFormat the extension mapping gives the file.
    int formatForFileExtension(const QString &path);
    // A private copy of `path` (always named ".pdf"); 0 or 58.
    int makeTemporaryCopy(const QString &path, QString &copy);
    // Before the action, on the worker thread: the overwrite and rename
    // questions, documents copied beside the output.
    int prepareOutputFile(const QSharedPointer<OVTaskParam> &task);
    // After a successful action, on the worker thread: the new file moved
    // over its target, the temporary copy removed, file times refreshed.
    int finishOutputFile(const QSharedPointer<OVTaskParam> &task);
    // (source, target) for every document copied, or asked about, into the
    // output folder.
    QList<QPair<QString, QString>> copyDocumentsToOutputFolder(const QStringList &documents);
    // Copies `source` to `target`, asking when it exists; false when the run
    // was stopped or the copy failed.
    bool copyFileAsking(const QString &source, QString &target);

    // ---- signature information (guictxsiginfo.cpp)
    // The kind of signature `path` holds and the documents it refers to
    // (detached documents into `documents`, container entries into the
    // record's containedDocuments); the engine's code, 89 for a file without
    // a usable signature.
    int getReferences(const QString &path, const QSharedPointer<OVTaskParam> &task, QStringList &documents);
    int getSenderCertificate(SigInfo *signature, SignedCertificate **certificate);
    // Appends (display name, value) of every signed attribute.
    int describeSignedAttributes(SigInfo *signature, QList<QPair<QString, QString>> &attributes);
    // The tree of the signature information window under `root`; the last
    // engine code.
    int buildSignatureInfoModel(const QString &path, QStandardItem *root);
    // The extension-mapping key of the file: "*." and its upper-case suffix
    // when mapped, else "*.*".
    void documentTypeKey(const QString &path, QString &key);
    // Turns the signing of an already signed XML or ASiC file into adding a
    // signature.
    int prepareAddSignatureTask(const QSharedPointer<OVTaskParam> &task);
    int prepareCountersignatureOutput(const QSharedPointer<OVTaskParam> &task);

    // ---- interface language (guictxlanguage.cpp)
    // The GUI configuration's language; empty without a configuration.
    QString guiLanguage() const;
    // The engine's language number of the GUI language: 0 for a code holding
    // "pl", 1 "en", 2 "uk", 3 "ru"; 1 for any other code or no configuration.
    int languageIndex() const;

    // Fields, in this order.
    QString reportText;
    QString resultDetail;
    bool timestampServerDone = false;
    bool xmlDocumentsMode = false;
    ORVctx *baseCtx = nullptr;
    ORVctx *coreCtx = nullptr;
    ORVctx *tlsCtx = nullptr;
    OrvProfile *profile = nullptr;
    QString profileName;
    int currentAction = 4;
    bool wizardVerifyStep = false;
    bool pinAskedInAuth = false;
    bool tlsReady = false;
    QString pkcs11LibraryPath;
    std::unique_ptr<GuiConfig> guiConfig;
    int profileKind = 0;
    int profileStorage = 0;
    QObject *actionWindow = nullptr;
    QMutex mutex;
    QWaitCondition waitCondition;
    bool cancelAll = false;
    bool overwriteAll = false;
    bool authenticated = false;
    int lastResult = 0;
    QIODevice *traceDevice = nullptr;
    QTextCodec *utf8Codec = nullptr;
    QString cachedSignPin;
    QString cachedDecryptPassword;
    QString cachedSealPassword;
    QString cachedPinToken;
    QDateTime verifyTime;
    bool verifyAtTime = false;
    SignedCertificate *cachedUserCertificate = nullptr;
    PinTimer *pinTimer = nullptr;
    bool addGraphSign = false;
    bool addGraphSeal = false;
    bool remotePinEntered = false;
    int remotePinIsSeal = 0;
    QWidget *acceptOnPhoneWindow = nullptr;
};

// The process's one context, built during static initialisation.
OrvGuiCtx &guiCtx();

// Now as "H:mm:ss" and the UTC offset, " +hh'mm'" (" -00'00'" for none).
QString currentTimeText();
