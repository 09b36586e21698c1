#pragma once

// Free functions of the signing program's windows and GUI context: texts of
// certificate and signature data, registry copies made at start-up, files and
// folders, translators and the user's help document.

#include <QFileDialog>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string>

class AttributeValue;
class DistinguishedName;
class LockedFiles;
class OVTaskParam;
class QFrame;
class QTranslator;
class QWidget;
class SignedCertificate;
enum class FileWrite;

namespace OVGuiUtils {

// ---- texts of certificate and signature data (ovguitexts.cpp)

// The whole name as text, appended to `out`; `lineBreaks` one attribute per
// line, `shortNames` the short attribute names. A null name is a programming
// error (assertion).
bool dnText(DistinguishedName *name, QString &out, int lineBreaks, int shortNames);
// The name's attribute texts ("CN=..."), one per entry of `parts` (cleared
// first), in encoded order; false for a null name or one without text.
bool dnTextParts(DistinguishedName *name, QStringList &parts, int lineBreaks, int shortNames);
// The value of the name's first attribute of `attributeType` (the attribute
// table's code), appended to `out`; empty when the name has none.
bool dnAttributeText(DistinguishedName *name, int attributeType, QString &out);
// One attribute's value text appended to `out` (an empty value clears it)
// and its one-letter code into `code`; false when the value has no text.
bool dnAttributeText(AttributeValue *attribute, int *code, QString &out);

// Upper-case hex of `octets`, `width` digits at most: 1, or 0 for an odd width
// or one too small for the string. Padded: right-aligned in zeros; else an
// empty string gives "00" and one leading zero byte of a longer one is dropped.
int octetStringText(const std::string &octets, int width, QString &out, bool padded);
// "name\n\tvalue\n" per pair, both trimmed, appended to `out`.
bool attributeListText(const QList<QPair<QString, QString>> &pairs, QString &out);
void toHexString(const unsigned char *bytes, int length, std::string &out);
void toHex(const unsigned char *bytes, int length, QString &out);

// "XAdES-BES", "PAdES-X-L", ...: the format's base name and the form level's suffix.
QString signatureFormName(int protectionType, int formLevel, int format);
// The protection type's format name; `out` left empty for an unknown type.
void signatureFormatName(int protectionType, QString &out);
bool formLevelDescription(int formLevel, QString &out);
bool extensionFormatName(int format, QString &out);
bool signatureTypeName(int type, QString &out);
// A QcType statement of the certificate names the electronic seal.
bool isSealCertificate(SignedCertificate *certificate);
// Its qcStatements decode and hold QcCompliance.
bool hasQcCompliance(SignedCertificate &certificate);
// The one type its QcType statement lists: kQcTypeSignature, kQcTypeSeal or
// kQcTypeWeb; 0 for none, several, another type or statements that do not decode.
inline constexpr int kQcTypeSignature = 1;
inline constexpr int kQcTypeSeal = 2;
inline constexpr int kQcTypeWeb = 3;
int qcTypeOf(SignedCertificate *certificate);

bool containsNonAscii(const QString &text);
bool containsWhitespace(const QString &text);

// ---- windows, folders, translators and help (ovguiwindows.cpp)

void centerOnScreen(QWidget *widget);
// `frame` moved into `area`, shrunk first where it is larger, so that the
// title bar and the buttons at the bottom stay within reach.
QRect frameInsideArea(QRect frame, const QRect &area);
// The available area of the screen that holds `point`, else of the primary screen.
QRect availableAreaAt(const QPoint &point);
// Between the frame of the top-level `window` and the window; none while
// the window system has not framed it.
QMargins frameMargins(const QWidget &window);
// The frame margins `window` has or will have: its own once framed, else
// those of `owner` or of another framed window, else a title bar.
QMargins expectedFrameMargins(const QWidget &window, const QWidget *owner);
// The frame of the top-level `window` as the window system has it now.
QRect frameGeometry(const QWidget &window);
// Gives the top-level `window` the frame `frame`, kept inside the available
// area of the screen under it, `margins` being its frame's. The window's
// own rectangle is set (never a frame position), as window managers place
// that one alike before and after they have framed the window.
void setFrameGeometryOnScreen(QWidget &window, const QRect &frame, const QMargins &margins);
// The folder file dialogs open in (the Documents folder once it is gone).
QString documentsDir();
void setDocumentsDir(const QString &folder);
// The white band across the top of a window (icon and title go into it),
// `height` pixels high.
QWidget *whiteHeaderBand(QWidget *parent, const QString &objectName, int height = 64);
// A one-pixel grey horizontal line between a window's parts.
QFrame *greyLine(QWidget *parent, const QString &objectName);
// Gives the push buttons of `window` distinct mnemonics: each text loses the
// ones it had and gets the first letter not yet taken, word initials first.
void assignButtonMnemonics(QWidget *window);
// The title of a window named `name`: the name, then the application title.
QString windowTitleOf(const QString &name);
// The title of a box or question that belongs to the window of `owner`, or
// to the modal or active window of the moment: the first of them titled by
// its name (windowTitleOf), else the application title.
QString boxTitle(const QWidget *owner = nullptr);
// Shows the translation of `source` in `context` as the text of a label or
// button, or the title of a group box, and keeps both with the widget for
// retranslateRemembered. A button's mnemonic marks are part of `source`.
void setRememberedText(QWidget *widget, const char *context, const char *source);
// A widget's text kept by setRememberedText, in the current language;
// nothing for a widget without one, or whose text was set since by other
// means (it is then forgotten).
void retranslateRemembered(QWidget *widget);
// Options of the program's file dialogs: links not resolved, and Qt's own
// dialog when the setting DontUseNativeFileDialogs is on.
QFileDialog::Options fileDialogOptions();
// "Wystapił błąd podczas otwierania pliku:\n" + path, and "\nBrak praw do
// zapisu" when the file lacks the owner's write permission (as one that does
// not exist does).
QString fileOpenErrorText(const QString &path);
// Warns "Wskazana ścieżka nie jest zwykłym plikiem: " + path in a box and
// returns true when `path` names a FIFO, a device, a socket or a folder
// (asking what it is never waits); false when it is a regular file or
// nothing.
bool toldNotRegularFile(const QString &path);
// Tells in a box a write of the user's file `path` that failed (a path that
// is no regular file as toldNotRegularFile does, fileOpenErrorText when it
// could not be opened, else the write error) and returns true; false,
// without a box, when it was written.
bool toldWriteFailure(FileWrite written, const QString &path);
// Loads ":/trans/" + fileName into the translator and installs it only when that loaded.
void installTranslator(QTranslator &translator, const QString &fileName);
// The catalogues of language `code`: the program's "orvalis_<code>.qm" into
// `program` and Qt's "qt_<code>.qm" into `toolkit`, each as installTranslator.
void installCatalogues(QTranslator &program, QTranslator &toolkit, const QString &code);

// The first existing location of the ";"-separated list (relative ones to the
// program's folder; empty list: the user's guide of the language); empty when none.
QString findHelpFile(const QString &locations, int language);
// 1 when there is no help file, else 0 (a box tells when it cannot be opened).
int openHelp(int language);
// Help numbers of interface languages: "pl" 0, "uk" 2, "ru" 3, any other 1.
int helpLanguageNumber(const QString &languageCode);
// The help of the stored interface language.
int openHelpForLanguage();

// ---- the system viewer (ovguiopendocument.cpp)

// Shows the document in the application associated with its type: 0 started
// (and ended, when waiting), 1 no associated application, 2 it could not be
// started, 3 the document could not be made read-only, 4 a program, library
// or desktop entry, 5 cancelled at the warning, 6 associated with this
// program. With `lockedFiles` the document stays read-only while a waited
// viewer runs.
int openDocument(const QString &path, LockedFiles *lockedFiles, bool setReadOnly, bool wait, bool showWarning);

// ---- registry copies at start-up and configuration reads (ovguiregistry.cpp)

// `programKey` null: the signing program's key.
int readCommonProfilesFlag(const char *programKey = nullptr);
void machineProfilesUpdated(bool &updated);
bool writeProfileUpdateStamp();
// The machine's settings copied to the user: 0, or 1 when it failed.
int copyMachineSettings(bool stamp);
// The machine's profiles (all, or the one named) copied to the user: 0 or 2.
int copyMachineProfiles(const QString &name);
bool zVeraConfigurationPath(QString &out);
bool proxyForUrl(const QString &url, QString &host, int &port, QString &user, QString &password);

// ---- files (ovguifiles.cpp)

// The Windows file attributes of `path`; -1 when unreadable.
int fileAttributes(const QString &path);
// The input's creation, access and write times into the task record: 0, or
// 56 when they cannot be read.
int readFileTimes(OVTaskParam &task);
// With the input's times read: the output's access and write times become
// now (its creation time is kept); 0, or 57 when that fails.
int touchOutputFile(OVTaskParam &task);

// 0 copied, 1 target kept, 2 no source, 3 an empty path, 5 copy failed.
int copyFile(const QString &source, const QString &target, bool keepExisting);
void removeFiles(const QString &folder, const QString &patterns);
bool removeDirectory(const QString &folder);

}  // namespace OVGuiUtils
