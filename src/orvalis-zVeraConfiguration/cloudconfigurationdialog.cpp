/*
 * Builds a main window whose start page holds four tiles, two leading to form pages in the same
 * stacked widget, one to a separate window and one to another program. The constructor lays out
 * the widgets, sets the language and settles the path of the configuration file, in that order,
 * since the later steps show translated messages. The tile handlers for the form pages load the
 * configuration through the shared cloudManager only while its services are not ready, and create
 * their page on first use. Finishing, cancelling or going back all end in one slot that clears the
 * key ids and returns to the tiles. The chosen path lives in configurationPath and is also written
 * to the registry under CLOUDININAME.
 */
#include "src/orvalis-zVeraConfiguration/cloudconfigurationdialog.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <spawn.h>
#include <sys/wait.h>

#include <exception>
#include <thread>

#include "file/fileio.h"
#include "libutils/src/regularfile.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystring.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/orvalis-zVeraConfiguration/cloudactivationwidget.h"
#include "src/orvalis-zVeraConfiguration/deletecloudtokenmainwindow.h"
#include "src/orvalis-zVeraConfiguration/menubutton.h"
#include "src/orvalis-zVeraConfiguration/unreadablefile.h"
#include "src/orvalis-zVeraConfiguration/zverainstallcertwidget.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "src/qtgui/carddiagnosticactionsmodel.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"

// POSIX leaves the declaration of environ to the program; startDetached passes it on so that the
// child gets this process's environment.
extern char **environ;

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

// The context used for lookups at run time. It has to equal the context given to QT_TRANSLATE_NOOP
// below, or translate() finds no entry and returns the Polish source text.
constexpr const char *kFormContext = "CloudConfigurationDialogClass";
// Marked under QObject rather than the form's context, so showBox looks it up there and not
// through formText.
constexpr const char *kProgramTitle = QT_TRANSLATE_NOOP("QObject", "Orvalis Konfiguracja zVera / kLoma");
constexpr const char *kWindowTitle =
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Dalmoro - Konfiguracja podpisu kwalifikowanego");
// Shared by the choice at start and by the fallback in setCloudIniPath, so both arrive at the same
// default file.
constexpr const char *kConfigurationFileName = "quenzelCloud.ini";
constexpr const char *kConfigurationFolder = "orvalis_signer";
constexpr const char *kRecertProgram = "orvalis_recert";
constexpr std::size_t kInstDirBytes = 256;

QString formText(const char *text) { return QCoreApplication::translate(kFormContext, text); }

// Holds untranslated source texts. They are looked up each time retranslateForm runs, so a change
// of language needs no new tiles.
struct TileText {
    const char *title;
    const char *description;
};
constexpr TileText kActivateTile{
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Aktywacja podpisu / pieczęci zdalnej"),
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass",
                      "Skonfiguruj i aktywuj nośnik zdalny dla wybranego certyfikatu.")};
constexpr TileText kInstallTile{
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Instalacja certyfikatu"),
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Zainstaluj certyfikat kwalifikowany na zdalnym nośniku.")};
constexpr TileText kDeleteTile{
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Usuwanie konfiguracji"),
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Usuń istniejącą konfigurację nośnika i danych podpisujących.")};
constexpr TileText kRecertTile{
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass", "Odnowienie certyfikatu"),
    QT_TRANSLATE_NOOP("CloudConfigurationDialogClass",
                      "Przedłuż ważność certyfikatu kwalifikowanego osoby fizycznej przed jego wygaśnięciem.")};

// The # selectors match object names set in buildForm. Renaming a widget there without changing
// its selector here silently drops its style.
const char *const kStyle = R"(
QMainWindow, QDialog { background-color: #f4f6f9; font-family: "Segoe UI", Arial, sans-serif; font-size: 13px; }
QFrame#headerFrame { background-color: #1a3a6e; min-height: 85px; max-height: 85px; }
QLabel#titleLabel { color: #1a3a6e; font-size: 20px; font-weight: bold; background: transparent; }
QToolButton#languageToolButton, QToolButton#backButton { background: transparent; border: 1px solid #cccccc;
  border-radius: 15px; padding: 6px 28px 6px 12px; color: white; }
QToolButton#languageToolButton:hover, QToolButton#backButton:hover { background-color: #e8f4fd; border-color: #5aabf0; }
QToolButton#languageToolButton:focus, QToolButton#backButton:focus { border: 2px solid #5aabf0; }
QToolButton#languageToolButton::menu-indicator { subcontrol-position: right center; width: 10px; height: 10px; }
QFrame#headerLine { background-color: #5aabf0; color: #5aabf0; min-height: 2px; max-height: 2px; }
QLabel#footerLabel { color: #1a3a6e; }
QFrame#line_2 { background-color: #1a3a6e; }
QMenu { background-color: white; border: 1px solid #dce8f5; border-radius: 8px; padding: 4px; }
QMenu::item { color: #1a3a6e; font-size: 13px; font-weight: 500; padding: 8px 24px; border-radius: 6px; }
QMenu::item:selected { background-color: #e6f0ff; }
)";

// Starts `path` with no arguments and does not wait for it; a thread of its
// own collects its exit so that it leaves no zombie behind.
bool startDetached(const std::string &path) {
    // posix_spawn wants an array of non-const pointers closed by a null one. It does not write to
    // the strings, which is why the cast is acceptable; the single entry is the program's own
    // path.
    char *const argv[] = {const_cast<char *>(path.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns an error number instead of setting errno, so any non-zero result is a
    // failure. A true result from this function says only that a child was started; its exit
    // status is not examined.
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The pid is captured by value because the thread outlives this call. Waiting here instead
    // would block the window until the child ends.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

// Returns an empty string when Qt knows no writable data location, and callers test for that. The
// folder is only named here, not created.
QString configurationFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QLatin1Char('/') + QLatin1String(kConfigurationFolder);
}

}  // namespace

CloudConfigurationDialog::CloudConfigurationDialog(QWidget *parent, const std::string &configurationPath_,
                                                   const std::string &caCertPath_, const std::string &subCaCertPath_,
                                                   const std::string &pkcs11LibraryPath_, const std::string &language)
    : QMainWindow(parent) {
    // Has to come first: the lines below use the widgets in form, which do not exist until it
    // returns.
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    form.activateButton->setIcon(QIcon(QStringLiteral(":/images/images/ic_activate.svg")));
    form.installCertButton->setIcon(QIcon(QStringLiteral(":/images/images/ic_install.svg")));
    form.deleteTokenButton->setIcon(QIcon(QStringLiteral(":/images/images/ic_remove.svg")));
    form.recertButton->setIcon(QIcon(QStringLiteral(":/images/images/ic_renew.svg")));
    connect(form.activateButton, &MenuButton::clicked, this, &CloudConfigurationDialog::on_activateButton_clicked);
    connect(form.installCertButton, &MenuButton::clicked, this, &CloudConfigurationDialog::installCertBtn_clicked);
    connect(form.deleteTokenButton, &MenuButton::clicked, this, &CloudConfigurationDialog::deleteTokenBtn_clicked);
    connect(form.recertButton, &MenuButton::clicked, this, &CloudConfigurationDialog::recertBtn_clicked);
    connect(form.backButton, &QToolButton::clicked, this, &CloudConfigurationDialog::backToMenuBtn_clicked);

    // Centres the window on its own screen. On a 1920x1080 screen at 0,0 a 930x700 window goes to
    // 960-465=495 and 540-350=190; adding the screen's left and top keeps this right for a second
    // monitor, whose area does not start at 0.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        const QRect frame = frameGeometry();
        move(area.left() + area.width() / 2 - frame.width() / 2, area.top() + area.height() / 2 - frame.height() / 2);
    }

    // The paths must be stored before chooseConfigurationPathAtStart, which tests
    // configurationPath and loads the library named by pkcs11LibraryPath.
    configurationPath = configurationPath_;
    caCertPath = caCertPath_;
    subCaCertPath = subCaCertPath_;
    pkcs11LibraryPath = pkcs11LibraryPath_;

    const QString code = QString::fromStdString(language);
    buildLanguageMenu(code);
    form.backButton->hide();
    // Runs before the path is chosen so that any message box shown there already appears in the
    // user's language. It also stores the code in the GUI configuration, if there is one.
    setLanguage(QString::fromStdString(usableLanguageCode(language)));
    // Kept last because it can open modal dialogs, which run an event loop while the constructor
    // is still active; by now the form and the paths are complete.
    chooseConfigurationPathAtStart();
}

// The application keeps only pointers to installed translators, so they are taken out before the
// objects behind them go away.
CloudConfigurationDialog::~CloudConfigurationDialog() {
    QCoreApplication::removeTranslator(&appTranslator);
    QCoreApplication::removeTranslator(&qtTranslator);
}

// Creates the widgets without most of their texts and lets retranslateForm fill them in at the
// end. The order in which pages enter the stacked widget fixes their indexes: 0 for the tiles, 1
// for activation, 2 for the certificate installation.
void CloudConfigurationDialog::buildForm() {
    setObjectName(QStringLiteral("CloudConfigurationDialogClass"));
    resize(930, 700);
    setMinimumSize(930, 700);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setStyleSheet(QString::fromLatin1(kStyle));

    form.centralwidget = new QWidget(this);
    form.centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto *grid = new QGridLayout(form.centralwidget);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setVerticalSpacing(0);
    // Keeps the style's default bottom margin while the other three go to 0, so that the header
    // reaches the window's edges.
    const int bottom = grid->contentsMargins().bottom();
    grid->setContentsMargins(0, 0, 0, bottom);

    form.headerFrame = new QFrame(form.centralwidget);
    form.headerFrame->setObjectName(QStringLiteral("headerFrame"));
    // A sheet without a selector applies to the frame's children as well, so the logo label gets
    // the same background.
    form.headerFrame->setStyleSheet(QStringLiteral("background-color: #1a3a6e;"));
    auto *header = new QGridLayout(form.headerFrame);
    header->setObjectName(QStringLiteral("headerLayout"));
    header->setContentsMargins(20, 10, 20, 5);
    form.logoLabel = new QLabel(form.headerFrame);
    form.logoLabel->setObjectName(QStringLiteral("logoLabel"));
    form.logoLabel->setPixmap(QPixmap(QStringLiteral(":/images/images/dalmoro_logo_white.png")));
    // The pixmap is stretched to the label, so the size limits below, at most 94 by 40, decide how
    // large the logo is drawn.
    form.logoLabel->setScaledContents(true);
    form.logoLabel->setMinimumSize(0, 40);
    form.logoLabel->setMaximumSize(94, 40);
    form.logoLabel->setAlignment(Qt::AlignCenter);
    header->addWidget(form.logoLabel, 0, 0);
    header->addItem(new QSpacerItem(40, 5, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    form.languageToolButton = new QToolButton(form.headerFrame);
    form.languageToolButton->setObjectName(QStringLiteral("languageToolButton"));
    form.languageToolButton->setIcon(QIcon(QStringLiteral(":/images/images/ic_lang.svg")));
    form.languageToolButton->setIconSize(QSize(24, 24));
    form.languageToolButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    form.languageToolButton->setPopupMode(QToolButton::InstantPopup);
    form.languageToolButton->setMinimumSize(100, 40);
    form.languageToolButton->setMaximumSize(200, 40);
    // Only a first value; buildLanguageMenu and then setLanguage replace it during construction.
    form.languageToolButton->setText(QStringLiteral("  Polski"));
    header->addWidget(form.languageToolButton, 0, 2);
    form.backButton = new QToolButton(form.headerFrame);
    form.backButton->setObjectName(QStringLiteral("backButton"));
    QFont bold = form.backButton->font();
    bold.setBold(true);
    form.backButton->setFont(bold);
    form.backButton->setIcon(QIcon(QStringLiteral(":/images/images/ic_back.svg")));
    form.backButton->setIconSize(QSize(24, 24));
    form.backButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    form.backButton->setMinimumSize(100, 40);
    form.backButton->setMaximumSize(150, 40);
    header->addWidget(form.backButton, 0, 3);
    grid->addWidget(form.headerFrame, 0, 0);

    form.headerLine = new QFrame(form.centralwidget);
    form.headerLine->setObjectName(QStringLiteral("headerLine"));
    form.headerLine->setFrameShape(QFrame::HLine);
    form.headerLine->setFrameShadow(QFrame::Plain);
    form.headerLine->setLineWidth(2);
    grid->addWidget(form.headerLine, 1, 0);

    form.contentStackedWidget = new QStackedWidget(form.centralwidget);
    form.contentStackedWidget->setObjectName(QStringLiteral("contentStackedWidget"));
    form.contentStackedWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);

    // Created without a parent; addWidget on the stacked widget takes ownership further down.
    form.buttonsWidget = new QWidget;
    form.buttonsWidget->setObjectName(QStringLiteral("buttonsWidget"));
    auto *menu = new QGridLayout(form.buttonsWidget);
    menu->setObjectName(QStringLiteral("gridLayout"));
    menu->setHorizontalSpacing(25);
    menu->setVerticalSpacing(0);
    menu->setContentsMargins(50, 35, 45, 40);
    form.titleLabel = new QLabel(form.buttonsWidget);
    form.titleLabel->setObjectName(QStringLiteral("titleLabel"));
    menu->addWidget(form.titleLabel, 0, 0, 1, 2);
    auto *tiles = new QGridLayout;
    tiles->setObjectName(QStringLiteral("bbttonsGridLayout"));
    tiles->setHorizontalSpacing(25);
    tiles->setVerticalSpacing(20);
    // Only top and bottom are changed; left and right stay as the style gives them.
    const QMargins tileMargins = tiles->contentsMargins();
    tiles->setContentsMargins(tileMargins.left(), 0, tileMargins.right(), 25);
    // Takes the form's pointer by reference and fills it in, so a single call both creates a tile
    // and stores it. Row and column give a two by two grid, for example 1, 0 for the lower left
    // tile.
    const auto tile = [&](MenuButton *&button, const char *name, int row, int column) {
        button = new MenuButton(form.buttonsWidget);
        button->setObjectName(QLatin1String(name));
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        button->setMinimumSize(335, 180);
        tiles->addWidget(button, row, column);
    };
    tile(form.activateButton, "activateButton", 0, 0);
    tile(form.installCertButton, "installCertButton", 0, 1);
    tile(form.deleteTokenButton, "deleteTokenButton", 1, 0);
    tile(form.recertButton, "recertButton", 1, 1);
    menu->addLayout(tiles, 1, 0, 1, 2);
    menu->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
    menu->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);
    form.contentStackedWidget->addWidget(form.buttonsWidget);

    // Builds one form page: an outer widget in the stack and, inside it, a container with an empty
    // layout. The layout pointer is handed back because the actual page widget is added only when
    // its tile is first clicked.
    const auto page = [&](QWidget *&pageWidget, QWidget *&container, QVBoxLayout *&containerLayout,
                          const char *pageName, const char *layoutName, const char *containerName,
                          const char *containerLayoutName) {
        pageWidget = new QWidget;
        pageWidget->setObjectName(QLatin1String(pageName));
        auto *layout = new QGridLayout(pageWidget);
        layout->setObjectName(QLatin1String(layoutName));
        layout->setContentsMargins(0, 0, 0, 0);
        container = new QWidget(pageWidget);
        container->setObjectName(QLatin1String(containerName));
        container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(container, 1, 0);
        containerLayout = new QVBoxLayout(container);
        containerLayout->setObjectName(QLatin1String(containerLayoutName));
        containerLayout->setSpacing(0);
        containerLayout->setContentsMargins(0, 0, 0, 0);
        form.contentStackedWidget->addWidget(pageWidget);
    };
    // These two calls must keep their order, as on_activateButton_clicked shows index 1 and
    // installCertBtn_clicked index 2.
    page(form.activationPage, form.activationWidgetContainer, form.activationContainerLayout, "activationPage",
         "activationLayout", "activationWidgetContainer", "verticalLayout_activationWidgetContainer");
    page(form.installCertPage, form.installCertWidgetContainer, form.installCertContainerLayout, "installCertPage",
         "installCertLayout", "installCertWidgetContainer", "verticalLayout_installCertWidgetContainer");
    form.contentStackedWidget->setCurrentIndex(0);
    grid->addWidget(form.contentStackedWidget, 3, 0);

    form.line_2 = new QFrame(form.centralwidget);
    form.line_2->setObjectName(QStringLiteral("line_2"));
    form.line_2->setFrameShape(QFrame::HLine);
    form.line_2->setFrameShadow(QFrame::Sunken);
    grid->addWidget(form.line_2, 4, 0);

    auto *footer = new QHBoxLayout;
    footer->setObjectName(QStringLiteral("footerLayout"));
    const QMargins footerMargins = footer->contentsMargins();
    footer->setContentsMargins(footerMargins.left(), 0, 15, 5);
    footer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form.footerLabel = new QLabel(form.centralwidget);
    form.footerLabel->setObjectName(QStringLiteral("footerLabel"));
    footer->addWidget(form.footerLabel);
    grid->addLayout(footer, 5, 0);

    setCentralWidget(form.centralwidget);
    retranslateForm();
}

// Sets texts and nothing else, so it may run any number of times. It does so at the end of
// buildForm, from setLanguage and on each LanguageChange event, and needs the widgets to exist.
void CloudConfigurationDialog::retranslateForm() {
    setWindowTitle(formText(kWindowTitle));
    form.backButton->setText(QCoreApplication::translate("CloudConfigurationDialogClass", " Cofnij"));
    form.titleLabel->setText(formText(kWindowTitle));
    form.activateButton->setText(formText(kActivateTile.title), formText(kActivateTile.description));
    form.installCertButton->setText(formText(kInstallTile.title), formText(kInstallTile.description));
    form.deleteTokenButton->setText(formText(kDeleteTile.title), formText(kDeleteTile.description));
    form.recertButton->setText(formText(kRecertTile.title), formText(kRecertTile.description));
    // tr() does not look in kFormContext, so this text belongs to another translation context than
    // the ones above it.
    form.footerLabel->setText(tr("Wersja %1 © %2").arg(QLatin1String(kZVeraVersion), QLatin1String(kZVeraYear)));
}

// Qt sends LanguageChange when a translator is installed or removed. The event is still passed to
// the base class, which has its own handling of change events.
void CloudConfigurationDialog::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslateForm();
    QMainWindow::changeEvent(event);
}

// Adds one entry for each shipped language and labels the button with the current one. The list
// must not be empty, since the last statement indexes into it.
void CloudConfigurationDialog::buildLanguageMenu(const QString &language) {
    form.languageMenu = new QMenu(this);
    form.languageMenu->setObjectName(QStringLiteral("languageMenu"));
    // Frameless and translucent together let the rounded corners from the style sheet show without
    // a square background behind them. The flags are added to the existing ones so that the menu
    // stays a popup.
    form.languageMenu->setWindowFlags(form.languageMenu->windowFlags() | Qt::FramelessWindowHint |
                                      Qt::NoDropShadowWindowHint);
    form.languageMenu->setAttribute(Qt::WA_TranslucentBackground);
    const std::vector<LanguageEntry> languages = shippedLanguages();
    for (const LanguageEntry &entry : languages) {
        QAction *action = form.languageMenu->addAction(QLatin1Char(' ') + QString::fromStdString(entry.nativeName));
        action->setShortcut(QKeySequence());
        const QString code = QString::fromStdString(entry.code);
        // Action and code are captured by value because the loop's variables are gone when the
        // lambda runs. The action belongs to the menu, a child of this window, and so lives long
        // enough.
        connect(action, &QAction::triggered, this, [this, action, code] {
            setLanguage(code);
            form.languageToolButton->setText(action->text());
        });
    }
    form.languageToolButton->setMenu(form.languageMenu);
    form.languageToolButton->setPopupMode(QToolButton::InstantPopup);
    // An unknown code gives a negative index, which max turns into 0: with -1 the button shows the
    // first language in the list.
    const int index = std::max(0, languageIndexByCode(usableLanguageCode(language.toStdString())));
    form.languageToolButton->setText(QLatin1Char(' ') +
                                     QString::fromStdString(languages[static_cast<std::size_t>(index)].nativeName));
}

// Switches the whole window to a language and remembers it. The catalogues must be installed
// before the retranslate calls, which would otherwise read the texts of the previous language.
void CloudConfigurationDialog::setLanguage(const QString &language) {
    QString code = language.trimmed();
    // A blank code, also one made up of spaces only, means the system's language.
    if (code.isEmpty()) code = QString::fromStdString(systemLanguageCode());
    QLocale::setDefault(QLocale(code));
    OVGuiUtils::installCatalogues(appTranslator, qtTranslator, code);
    retranslateForm();
    if (guiCtx().guiConfig) guiCtx().guiConfig->writeLanguage(code);
    // Both pages are null until their tile has been used. One created later reads its texts with
    // the catalogues then installed, so it misses nothing.
    if (activationPage) activationPage->retranslate();
    if (installPage) installPage->retranslate();
    const int index = languageIndexByCode(code.toStdString());
    // With a code that is not in the shipped list the button keeps its present label.
    if (index >= 0)
        form.languageToolButton->setText(
            QLatin1Char(' ') + QString::fromStdString(shippedLanguages()[static_cast<std::size_t>(index)].nativeName));
}

// Blocks in the box's own event loop until the user closes it, so callers can return or go on
// knowing the message was seen.
void CloudConfigurationDialog::showBox(int icon, const QString &text) {
    OrvalisMessageBox box(static_cast<QMessageBox::Icon>(icon), QCoreApplication::translate("QObject", kProgramTitle),
                          text, QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
    box.exec();
}

// Writes configurationPath to the registry, so the caller must set that first. The flag decides
// what a missing key means: with true the key is created and failure to do so returns false; with
// false nothing is written and the result is true.
bool CloudConfigurationDialog::writeCloudIniName(bool createKey) {
    RegistryKey key;
    int opened = RegistryKey::open(RegistryHive::CurrentUser, CardDiagnosticActions::kModuleOptionsKey, key);
    if (opened != 0 && createKey) {
        RegistryKey parent;
        // The outer key is created before the options key, and the || skips the second creation
        // once the first has failed.
        if (RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\KALVEX", parent) != 0 ||
            RegistryKey::create(RegistryHive::CurrentUser, CardDiagnosticActions::kModuleOptionsKey, key) != 0)
            return false;
        opened = RegistryKey::open(RegistryHive::CurrentUser, CardDiagnosticActions::kModuleOptionsKey, key);
    }
    // With createKey false this returns true, as a missing key is no error then; with true the key
    // still could not be opened after creation, and the result is false.
    if (opened != 0) return !createKey;
    return key.setValue("CLOUDININAME", orvalis::platform::registryString(configurationPath)) == 0;
}

// Settles which configuration file to use: the given one if it exists, else the default file, else
// one picked by the user. The last two cases also update the registry and reload the device
// library; the first leaves both alone.
void CloudConfigurationDialog::chooseConfigurationPathAtStart() {
    if (!configurationPath.empty() && QFileInfo(QString::fromStdString(configurationPath)).isFile()) return;
    const QString folder = configurationFolder();
    bool opened = false;
    // mkpath also succeeds when the folder is already there, so a second start takes the same way
    // as the first.
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        const QString candidate =
            QDir::toNativeSeparators(QDir(folder).absolutePath()) + QDir::separator() + QLatin1String(kConfigurationFileName);
        namespace platform = orvalis::platform;
        // Opened for reading and writing only to learn whether the file can be used; the handle is
        // closed at once. The path is taken over only if that worked, otherwise the user is asked.
        const platform::FileHandle file = platform::openOrCreateRegularFile(
            QFile::encodeName(candidate).constData(), platform::kFileRead | platform::kFileWrite, false);
        opened = file != platform::kInvalidFileHandle;
        if (opened) {
            platform::closeFile(file);
            configurationPath = candidate.toLocal8Bit().toStdString();
        }
    }
    if (!opened) {
        showBox(QMessageBox::Information, tr("Proszę wskazać plik z konfiguracją"));
        // Cancelling gives an empty path, which skips the readability test and leaves
        // configurationPath empty. setCloudIniPath then treats it as not configured and turns to
        // the default file.
        const QString chosen =
            QFileDialog::getOpenFileName(this, tr("Wybierz plik z konfiguracją"), QStringLiteral("/home/"),
                                         QStringLiteral("ini (*.ini)"), nullptr, OVGuiUtils::fileDialogOptions());
        const std::string path = chosen.toLocal8Bit().toStdString();
        // What the module could not read is not handed to it.
        const std::string unreadable = path.empty() ? std::string() : unreadableFileReason(path, kMaxConfigFileBytes);
        // Returns before configurationPath or the registry is changed, so a refused file leaves
        // the earlier settings in place.
        if (!unreadable.empty()) {
            showBox(QMessageBox::Critical, tr("Nie można odczytać wybranego pliku z konfiguracją %1: %2")
                                               .arg(chosen, QString::fromStdString(unreadable)));
            return;
        }
        configurationPath = path;
    }
    if (!writeCloudIniName(true)) {
        showBox(QMessageBox::Critical,
                tr("Wystąpił błąd podczas konfiguracji. Nie można ustawić ścieżki do pliku z konfiguracją"));
        return;
    }
    // Unloaded and loaded again only after the registry holds the new name, so that a library
    // reading it while loading finds the new value.
    Pkcs11Utils &utilities = Pkcs11Utils::instance();
    utilities.unloadDevice();
    utilities.loadDevice(QString::fromStdString(pkcs11LibraryPath));
}

// Loads the configuration and then the signing address; false means the user has been told and the
// caller should not open its page. If the current path is empty or does not load, the default file
// is tried once.
bool CloudConfigurationDialog::setCloudIniPath() {
    // The || matters: with an empty path loadConfiguration is not called at all.
    if (configurationPath.empty() ||
        !cloudManager.loadConfiguration(configurationPath, caCertPath, subCaCertPath, serverCertPath)) {
        const QString folder = configurationFolder();
        if (folder.isEmpty()) {
            showBox(QMessageBox::Critical,
                    tr("Wystąpił błąd odczytu konfiguracji!!! ") + QString::fromStdString(configurationPath));
            return false;
        }
        // Replaces the path before the second attempt, so the message below names the default
        // file, and the member keeps this value even if loading fails.
        configurationPath = (folder + QLatin1Char('/') + QLatin1String(kConfigurationFileName)).toLocal8Bit().toStdString();
        if (!cloudManager.loadConfiguration(configurationPath, caCertPath, subCaCertPath, serverCertPath)) {
            showBox(QMessageBox::Critical,
                    tr("Wystąpił błąd odczytu konfiguracji!!! ") + QString::fromStdString(configurationPath));
            return false;
        }
        // Passing false means that a registry key that does not exist counts as success; only a
        // failed write to an existing key stops here.
        if (!writeCloudIniName(false)) {
            showBox(QMessageBox::Critical,
                    tr("Wystąpił błąd podczas konfiguracji. Nie można ustawić ścieżki do pliku z konfiguracją"));
            return false;
        }
        // Set only after the default file has loaded and the registry step has passed, not when
        // the original path worked.
        pathChanged = true;
    }
    // Reached with either file. The exception is turned into a message and a false result here,
    // since Qt does not support exceptions leaving a slot through its event loop.
    try {
        cloudManager.reloadSignUrl();
    } catch (const std::exception &error) {
        showBox(QMessageBox::Critical, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// Both flags are needed. Callers combine this with setCloudIniPath through &&, so the
// configuration is loaded again only while at least one is unset.
bool CloudConfigurationDialog::servicesReady() const {
    return cloudManager.activatorServerInited && cloudManager.keyIdServerInited;
}

void CloudConfigurationDialog::on_activateButton_clicked() {
    if (!servicesReady() && !setCloudIniPath()) return;
    if (!activationPage) {
        activationPage = new CloudActivationWidget(this, &cloudManager);
        // Must follow setCloudIniPath, which may have replaced the path. This is a copy made once,
        // when the page is created.
        activationPage->configurationPath = configurationPath;
        activationPage->setActivateButtonVisible(true);
        form.activationContainerLayout->addWidget(activationPage);
        // Finishing and cancelling lead to the same slot. The connections sit inside the creation
        // branch because repeating them on each click would run the slot several times.
        connect(activationPage, &CloudActivationWidget::activationFinished, this,
                &CloudConfigurationDialog::backToMenuBtn_clicked);
        connect(activationPage, &CloudActivationWidget::cancelClicked, this,
                &CloudConfigurationDialog::backToMenuBtn_clicked);
    }
    showFormPage(1);
}

void CloudConfigurationDialog::installCertBtn_clicked() {
    if (!servicesReady() && !setCloudIniPath()) return;
    // The page is kept after the first click and shown again later; going back clears its key id
    // instead of destroying it.
    if (!installPage) {
        installPage = new ZVeraInstallCertWidget(this, &cloudManager);
        installPage->setInstallButtonVisible(true);
        form.installCertContainerLayout->addWidget(installPage);
        connect(installPage, &ZVeraInstallCertWidget::installFinished, this,
                &CloudConfigurationDialog::backToMenuBtn_clicked);
        connect(installPage, &ZVeraInstallCertWidget::cancelClicked, this,
                &CloudConfigurationDialog::backToMenuBtn_clicked);
    }
    showFormPage(2);
}

// The index must follow the order of insertion in buildForm. The back button takes the place of
// the language button, and backToMenuBtn_clicked reverses all three steps.
void CloudConfigurationDialog::showFormPage(int index) {
    form.contentStackedWidget->setCurrentIndex(index);
    form.backButton->show();
    form.languageToolButton->hide();
}

void CloudConfigurationDialog::deleteTokenBtn_clicked() {
    try {
        // Allocated on the heap because show() returns at once; a local object would be destroyed
        // when the slot ends. Application modality blocks the other windows meanwhile.
        auto *window = new DeleteCloudTokenMainWindow(this, configurationPath);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    } catch (const std::exception &) {
    }
}

void CloudConfigurationDialog::recertBtn_clicked() {
    std::string folder;
    // Without a readable InstDir value the slot ends quietly; an empty or non-existent folder, by
    // contrast, is reported below.
    if (!orvalis::platform::readRegistryString(RegistryHive::LocalMachine, kZVeraProgramKey, "InstDir", kInstDirBytes,
                                               folder))
        return;
    const QString failed = tr("Wystąpił błąd podczas uruchamiania Orvalis Odnowienie certyfikatu!!!");
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir()) {
        showBox(QMessageBox::Critical, failed);
        return;
    }
    // back() is valid because an empty folder was ruled out above. A value of /opt/app becomes
    // /opt/app/orvalis_recert, and one already ending in a slash gets no second one.
    if (folder.back() != '/') folder += '/';
    if (!startDetached(folder + kRecertProgram)) showBox(QMessageBox::Critical, failed);
}

// The common way back to the tiles. It clears the key id on both pages, whichever was open, so the
// next visit does not start with the old one; a page not yet created is skipped.
void CloudConfigurationDialog::backToMenuBtn_clicked() {
    if (activationPage) activationPage->clearKeyId();
    if (installPage) installPage->clearKeyId();
    form.contentStackedWidget->setCurrentIndex(0);
    form.backButton->hide();
    form.languageToolButton->show();
}

void CloudConfigurationDialog::on_backButton_clicked() { backToMenuBtn_clicked(); }

void CloudConfigurationDialog::closeEvent(QCloseEvent *event) {
    emit close();
    QMainWindow::closeEvent(event);
}
