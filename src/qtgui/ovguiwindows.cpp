// Windows, the remembered folder of file dialogs, translators and the help document.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTranslator>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/userfiles.h"

namespace {

// Holds the folder in a function-local static, created with the home folder on the first call. The
// returned reference is the one shared state that documentsDir reads and setDocumentsDir replaces;
// it lasts only as long as the process.
QDir &rememberedFolder()
{
    static QDir folder(QDir::homePath());
    return folder;
}

QString documentsLocation() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// Blocks until the user closes the box, so callers such as findHelpFile go on with their work only
// afterwards.
void showInformation(const QString &text)
{
    OrvalisMessageBox box(QMessageBox::Information, kApplicationTitle, text, QMessageBox::Ok, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.exec();
}

// The numbers are those helpLanguageNumber returns; its 1 has no case of its own and gets the
// English guide through the default. The paths are relative, and findHelpFile resolves them
// against the program folder.
QString defaultHelpFile(int language)
{
    switch (language) {
    case 0: return "Help/OV Signature Users Guide PL.pdf";
    case 2: return "Help/OV Signature Users Guide UKR.pdf";
    case 3: return "Help/OV Signature Users Guide RU.pdf";
    default: return "Help/OV Signature Users Guide EN.pdf";
    }
}

}  // namespace

namespace OVGuiUtils {

// Works with the frame's size, title bar included, because move() places the frame and not the
// inner area. On a screen 1920 wide, a frame 800 wide goes to x = 960 - 400 = 560.
void centerOnScreen(QWidget *widget)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = widget->frameGeometry();
    widget->move(screen.width() / 2 - frame.width() / 2, screen.height() / 2 - frame.height() / 2);
}

// Shrinks the frame before moving it: only a frame no larger than the area keeps the upper bound
// of each clamp from falling below the lower one, which std::clamp requires. With an area from 0
// to 1920, a frame 400 wide at left 1800 moves to 1520.
QRect frameInsideArea(QRect frame, const QRect &area)
{
    // Without a usable area, as when availableAreaAt finds no screen, the frame stays as it was
    // asked for.
    if (!area.isValid())
        return frame;
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.left() + area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.top() + area.height() - frame.height()));
    return frame;
}

// Gives the part of a screen left free by task bars and docks. A point outside the screens, for
// instance from a monitor since unplugged, falls back to the primary screen, and no screen at all
// gives an invalid rectangle.
QRect availableAreaAt(const QPoint &point)
{
    if (const QScreen *screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect();
}

QMargins frameMargins(const QWidget &window)
{
    // The window system's answer of now; the widget's copy follows it only
    // with the window's next move or resize.
    if (const QWindow *handle = window.windowHandle(); handle && handle->handle())
        return handle->frameMargins();
    // Before the native window exists the two rectangles of the widget are compared. QRect's
    // right() and bottom() lie one pixel inside the true edge, but they do so in both rectangles,
    // so the differences are exact.
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// Estimates the frame of a window that may not have one yet: its own margins if they are known,
// then the owner's, then the active window's, since top-level windows tend to be framed alike. The
// last resort is a title bar on top with no side borders, for example (0, 30, 0, 0) for a height
// of 30.
QMargins expectedFrameMargins(const QWidget &window, const QWidget *owner)
{
    const QWidget *const framedWindows[] = {&window, owner, QApplication::activeWindow()};
    for (const QWidget *framed : framedWindows) {
        if (framed && !frameMargins(*framed).isNull())
            return frameMargins(*framed);
    }
    return QMargins(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

// Built from frameMargins instead of the widget's own frame rectangle, so that it agrees with the
// window system's present answer.
QRect frameGeometry(const QWidget &window)
{
    return window.geometry().marginsAdded(frameMargins(window));
}

// The frame is fitted to the screen first and the margins are taken off last, because setGeometry
// expects the inner area. The centre picks the screen when a frame lies across two. A frame at
// (100, 100) of 800 x 600 with margins 8, 30, 8, 8 gives an inner area at (108, 130) of 784 x 562.
void setFrameGeometryOnScreen(QWidget &window, const QRect &frame, const QMargins &margins)
{
    window.setGeometry(frameInsideArea(frame, availableAreaAt(frame.center())).marginsRemoved(margins));
}

// The folder is checked on each call, since it can vanish after it was remembered. The documents
// folder then replaces it for later calls too.
QString documentsDir()
{
    if (!rememberedFolder().exists())
        rememberedFolder().setPath(documentsLocation());
    return rememberedFolder().absolutePath();
}

QWidget *whiteHeaderBand(QWidget *parent, const QString &objectName, int height)
{
    auto *band = new QWidget(parent);
    band->setObjectName(objectName);
    band->setFixedHeight(height);
    QPalette palette = band->palette();
    // All three groups are set, or the band would change colour when its window loses the focus or
    // is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, Qt::white);
    }
    band->setPalette(palette);
    // A plain child widget does not paint its palette's background by itself; without this the
    // white would not show.
    band->setAutoFillBackground(true);
    return band;
}

QFrame *greyLine(QWidget *parent, const QString &objectName)
{
    auto *line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    // A plain frame is drawn in the foreground colour, which the style sheet below sets to grey.
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setStyleSheet(QStringLiteral("color: grey;"));
    return line;
}

namespace {

// `text` without its mnemonic marks ("&&" stays a literal "&").
QString withoutMnemonic(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A single mark is dropped, while a pair is copied whole and its second half skipped, so
        // that it is not taken for a new mark. "&Save && Exit" becomes "Save && Exit", still fit
        // for setText.
        if (text[i] != QLatin1Char('&')) {
            plain += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            plain += QLatin1String("&&");
            ++i;
        }
    }
    return plain;
}

}  // namespace

// Gives the window's push buttons distinct Alt letters, starting afresh from texts without marks,
// so it can run again after the texts change. Buttons belonging to other top-level windows below
// this one are left out. With "Open" and "OK", the first takes O and the second falls through to
// K, giving "&Open" and "O&K".
void assignButtonMnemonics(QWidget *window)
{
    struct Entry {
        QPushButton *button;
        QString plain;
        int at = -1;
    };
    std::vector<Entry> entries;
    // Buttons shown first, so that the letters go to what the user sees.
    for (const bool hidden : {false, true})
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->window() == window && !button->text().isEmpty() && button->isHidden() == hidden)
                entries.push_back({button, withoutMnemonic(button->text())});
    // Holds lower-case letters, because shortcuts do not distinguish case.
    QSet<QChar> taken;
    // Success is recorded in entry.at, which stays -1 otherwise; the later loops test that and not
    // the returned value.
    const auto tryAt = [&](Entry &entry, int i) {
        const QChar letter = entry.plain[i].toLower();
        if (!entry.plain[i].isLetterOrNumber() || taken.contains(letter))
            return false;
        taken.insert(letter);
        entry.at = i;
        return true;
    };
    // The first letter of a text, then of one of its words, then any letter.
    for (Entry &entry : entries)
        tryAt(entry, 0);
    // Each pass runs over the whole list before the next one starts, so an inner letter of one
    // button never takes the first letter another could have had.
    for (Entry &entry : entries)
        for (int i = 1; entry.at < 0 && i < entry.plain.size(); ++i)
            if (entry.plain[i - 1].isSpace())
                tryAt(entry, i);
    for (Entry &entry : entries)
        for (int i = 1; entry.at < 0 && i < entry.plain.size(); ++i)
            tryAt(entry, i);
    // A button for which no letter was free gets its text without a mark, which also removes a
    // former one.
    for (const Entry &entry : entries)
        entry.button->setText(entry.at < 0 ? entry.plain
                                           : entry.plain.left(entry.at) + QLatin1Char('&') + entry.plain.mid(entry.at));
}

// With an empty name this yields just the suffix, which boxTitle uses to recognise such titles.
QString windowTitleOf(const QString &name)
{
    return name + QStringLiteral(" - ") + QString::fromUtf8(kApplicationTitle);
}

namespace {
// Names of the dynamic properties in which a widget carries its translation context, its source
// text and the text last shown from them.
constexpr char kTextContext[] = "orvalisTextContext";
constexpr char kTextSource[] = "orvalisTextSource";
constexpr char kTextShown[] = "orvalisTextShown";

// Must handle the same kinds of widget as showText: a kind written there but not read here would
// look changed to retranslateRemembered and lose its remembered text.
QString shownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    return QString();
}

void showText(QWidget *widget, const QString &text)
{
    widget->setProperty(kTextShown, text);
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
}
}  // namespace

QString boxTitle(const QWidget *owner)
{
    // Only a window titled by its name counts (a bare page or another box
    // does not).
    const QString suffix = windowTitleOf(QString());
    // The owner's window comes first, then a modal window, then the active one. Null entries are
    // passed over, and the bare application title serves when none fits.
    const QWidget *windows[] = {owner ? owner->window() : nullptr, QApplication::activeModalWidget(),
                                QApplication::activeWindow()};
    for (const QWidget *window : windows)
        if (window && window->windowTitle().endsWith(suffix) && window->windowTitle().size() > suffix.size())
            return window->windowTitle();
    return QString::fromUtf8(kApplicationTitle);
}

// The byte arrays copy both strings, so the pointers need to be valid only during the call.
void setRememberedText(QWidget *widget, const char *context, const char *source)
{
    widget->setProperty(kTextContext, QByteArray(context));
    widget->setProperty(kTextSource, QByteArray(source));
    showText(widget, QCoreApplication::translate(context, source));
}

void retranslateRemembered(QWidget *widget)
{
    const QByteArray source = widget->property(kTextSource).toByteArray();
    if (source.isEmpty())
        return;
    // A text set since by other means is that code's to translate.
    if (shownText(widget) != widget->property(kTextShown).toString()) {
        // An invalid QVariant removes a dynamic property, so later calls leave at the empty source
        // above.
        for (const char *name : {kTextContext, kTextSource, kTextShown})
            widget->setProperty(name, QVariant());
        return;
    }
    const QByteArray context = widget->property(kTextContext).toByteArray();
    showText(widget, QCoreApplication::translate(context.constData(), source.constData()));
}

QFileDialog::Options fileDialogOptions()
{
    QFileDialog::Options options = QFileDialog::DontResolveSymlinks;
    const OrvGuiCtx &context = guiCtx();
    // Without a configuration the native dialog stays in use.
    if (context.guiConfig && context.guiConfig->DontUseNativeFileDialogs)
        options |= QFileDialog::DontUseNativeDialog;
    return options;
}

QString fileOpenErrorText(const QString &path)
{
    QString text = QObject::tr("Wystapił błąd podczas otwierania pliku:\n") + path;
    if (!(QFileInfo(path).permissions() & QFileDevice::WriteOwner))
        text += QObject::tr("\nBrak praw do zapisu");
    return text;
}

// True means that the user has been told and the caller should not report again. Empty paths,
// missing files and regular files give false without a message.
bool toldNotRegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isFile())
        return false;
    showOrvalisMessage(QMessageBox::Warning, QObject::tr("Wskazana ścieżka nie jest zwykłym plikiem: ") + path);
    return true;
}

// True means that the write failed and one message was shown. The more specific message is tried
// first, and the general open or write error follows only if it did not apply.
bool toldWriteFailure(FileWrite written, const QString &path)
{
    if (written == FileWrite::Written)
        return false;
    // A FIFO, device or folder in the file's place is refused before it is opened.
    if (written == FileWrite::NotOpened && toldNotRegularFile(path))
        return true;
    showOrvalisMessage(QMessageBox::Critical, written == FileWrite::NotOpened
                                                  ? fileOpenErrorText(path)
                                                  : QObject::tr("Wystapił błąd podczas zapisywania pliku:\n") + path);
    return true;
}

// An empty or missing folder selects the documents folder, so a stale setting does not reach the
// file dialogs.
void setDocumentsDir(const QString &folder)
{
    QDir chosen(folder.isEmpty() ? documentsLocation() : folder);
    if (!chosen.exists())
        chosen.setPath(documentsLocation());
    rememberedFolder() = chosen;
}

void installTranslator(QTranslator &translator, const QString &fileName)
{
    // Taken out before loading, so that a failed load leaves the translator uninstalled and its
    // former language does not linger.
    QCoreApplication::removeTranslator(&translator);
    if (translator.load(":/trans/" + fileName))
        QCoreApplication::installTranslator(&translator);
}

// Qt asks the translator installed last first, so the toolkit's catalogue is searched before the
// program's. The code "pl" loads orvalis_pl.qm and qt_pl.qm.
void installCatalogues(QTranslator &program, QTranslator &toolkit, const QString &code)
{
    installTranslator(program, QStringLiteral("orvalis_%1.qm").arg(code));
    installTranslator(toolkit, QStringLiteral("qt_%1.qm").arg(code));
}

// Returns the first existing entry of a list separated by semicolons, or an empty string; an empty
// list stands for the default guide of the language.
QString findHelpFile(const QString &locations, int language)
{
    const QStringList list = locations.isEmpty() ? QStringList{defaultHelpFile(language)} : locations.split(';');
    // Asks for the keys held at this moment, not those of the last event handled. Ctrl and Shift
    // together show the searched locations before the search goes on.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if ((held & Qt::ControlModifier) && (held & Qt::ShiftModifier))
        showInformation(QCoreApplication::translate("OVGuiUtils", "Lista wyszukiwanych lokalizacji z plikiem pomocy:") +
                        "\n\n" + list.join("\n"));
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString &location : list) {
        // Relative entries start from the program's folder, so the result does not depend on the
        // working directory.
        const QString path = QDir::isRelativePath(location) ? programFolder.filePath(location) : location;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// Returns 1 only when no file was found. A file that could not be launched is reported to the
// user, yet the result is 0.
int openHelp(int language)
{
    const QString path = findHelpFile(QString(), language);
    if (path.isEmpty()) {
        showInformation(QCoreApplication::translate("OVGuiUtils", "Plik z pomocą nie został odnaleziony."));
        return 1;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        showInformation(QCoreApplication::translate("OVGuiUtils", "Nie udało się uruchomić pliku z pomocą"));
    return 0;
}

// The comparison is exact: "uk" gives 2, while "en" and any code not listed give 1, the English
// guide.
int helpLanguageNumber(const QString &languageCode)
{
    if (languageCode == "pl")
        return 0;
    if (languageCode == "uk")
        return 2;
    if (languageCode == "ru")
        return 3;
    return 1;
}

int openHelpForLanguage() { return openHelp(helpLanguageNumber(guiCtx().guiLanguage())); }

}  // namespace OVGuiUtils
