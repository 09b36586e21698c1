#include "src/qtgui/orvalismaingbox.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QSpacerItem>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/registry/registrystring.h"
#include "src/base/api/orvapi.h"
#include "src/messages/timestampservice.h"
#include "src/qtgui/changepindialog.h"
#include "src/qtgui/changetokenpinwindow.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/menucustombutton.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/secretwipe.h"

namespace {

constexpr int kPkcs11Profile = 5;
constexpr int kAuthError = 209;  // EORV_AUTH_ERROR: the authentication reported itself
constexpr std::size_t kInstDirBytes = 256;
// The certification authority's software download page of the link texts.

const char kGroupStyle[] =
    "QGroupBox {\n  background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #004f87, stop: 1 #709ccf);\n"
    "  border: none;\n}\n"
    "QPushButton {\n  background-color: transparent;\n  border: none;\n  color: white;\n  font-weight: bold;\n"
    "  margin: 0px;\n}\n"
    "QPushButton:hover {\n  border: 1px solid #004080;\n  border-radius: 6px;\n  background-color: #004f87;\n}\n"
    "QPushButton:focus {\n  border: 1px dotted white;\n  border-radius: 6px;\n}\n";
const char kScrollStyle[] =
    "QScrollBar:vertical {\n  width: 15px;\n  border: 2px solid #004f87;\n  margin: 20px 0 20px 0;\n}\n"
    "QScrollBar::handle:vertical {\n  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #004f87,"
    " stop: 0.5 #709ccf, stop: 1 #004f87);\n  min-height: 20px;\n}\n"
    "QScrollBar::add-line:vertical {\n  height: 20px;\n  background: #004f87;\n  subcontrol-position: bottom;\n"
    "  subcontrol-origin: margin;\n}\n"
    "QScrollBar::sub-line:vertical {\n  height: 20px;\n  background: #004f87;\n  subcontrol-position: top;\n"
    "  subcontrol-origin: margin;\n}\n"
    "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical {\n  width: 3px;\n  height: 3px;\n}\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {\n  background: none;\n}\n"
    "QScrollArea, #scrollAreaWidgetContents {\n  background: transparent;\n}\n";

MenuCustomButton *makeButton(QWidget *parent, const char *name)
{
    auto *button = new MenuCustomButton(parent);
    button->setObjectName(name);
    button->setMinimumWidth(150);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::white);
    button->setPalette(palette);
    QFont font = button->font();
    font.setPointSize(8);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet("padding-top: 70px;");
    button->setAutoDefault(false);
    button->setFlat(false);
    return button;
}

// The card buttons of a profile without a PKCS#11 device.
QString cardOptionsText()
{
    return QObject::tr("Opcje karty są dostępne tylko dla profilu używającego urządzenia PKCS#11.");
}

}  // namespace

OrvalisMainGBox::OrvalisMainGBox(QWidget *parent) : QGroupBox(parent), parentWidget(parent)
{
    buildForm();
    const std::pair<MenuCustomButton *, const char *> pictures[] = {
        {ui.SignatureButton, "Podpisz.svg"},
        {ui.SealButton, "Pieczetuj.svg"},
        {ui.VerifySignatureButton, "Weryfikuj.svg"},
        {ui.ContrSignatureButton, "Kontrasygnata.svg"},
        {ui.TimestampButton, "Znakuj czasem.svg"},
        {ui.ChangePinButton, "Zmien pin.svg"},
        {ui.UnlockCardButton, "Odblokuj.svg"},
        {ui.TimeStampLoginButton, "Znacznik Login.svg"},
        {ui.XmlSignatureButton, "Podpisz z zalacznikiem.svg"},
        {ui.CardDiagnosticButton, "Diagnostyka.svg"},
        {ui.RecertButton, "Odnowienie certyfikatu.svg"},
        {ui.ZVeraActivationButton, "mobile.svg"},
    };
    for (const auto &[button, file] : pictures)
        button->setPicture(QStringLiteral(":/images/images/") + QString::fromUtf8(file));

    ui.SealButton->setVisible(remoteSealConfigured());
    for (MenuCustomButton *button :
         {ui.ContrSignatureButton, ui.TimestampButton, ui.TimeStampLoginButton, ui.XmlSignatureButton,
          ui.ChangePinButton, ui.UnlockCardButton, ui.CardDiagnosticButton, ui.ZVeraActivationButton,
          ui.RecertButton, ui.ProtectButton, ui.UnprotectButton})
        button->hide();
    foreignLibraryWarningShown = false;

    connect(this, &OrvalisMainGBox::showCritical, this, &OrvalisMainGBox::on_showCritical);
    connect(this, &OrvalisMainGBox::showWarning, this, &OrvalisMainGBox::on_showWarning);
    connect(this, &OrvalisMainGBox::showOrvalisMessageBox, this, &OrvalisMainGBox::on_showOrvalisMessageBox);
    connect(this, &OrvalisMainGBox::showWait, this, &OrvalisMainGBox::on_showWait);
    connect(this, &OrvalisMainGBox::hideWait, this, &OrvalisMainGBox::on_hideWait);
    view = 1;
}

OrvalisMainGBox::~OrvalisMainGBox()
{
    // The check's task emits this group's signals: it ends first.
    checkRunning.acquire();
    checkRunning.release();
    delete waitDialog;
}

void OrvalisMainGBox::buildForm()
{
    setObjectName("OrvalisMainGBox");
    resize(167, 1176);
    QFont groupFont("Segoe UI", 8);
    groupFont.setWeight(QFont::Normal);
    groupFont.setStyleStrategy(QFont::PreferAntialias);
    setFont(groupFont);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(kGroupStyle);

    ui.verticalLayout_2 = new QVBoxLayout(this);
    ui.verticalLayout_2->setObjectName("verticalLayout_2");
    ui.verticalLayout_2->setSpacing(0);
    ui.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    ui.scrollArea = new QScrollArea(this);
    ui.scrollArea->setObjectName("scrollArea");
    ui.scrollArea->setFrameShape(QFrame::NoFrame);
    ui.scrollArea->setLineWidth(0);
    ui.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.scrollArea->setWidgetResizable(true);
    ui.scrollArea->setStyleSheet(kScrollStyle);
    ui.scrollAreaWidgetContents = new QWidget();
    ui.scrollAreaWidgetContents->setObjectName("scrollAreaWidgetContents");
    ui.scrollAreaWidgetContents->setGeometry(0, 0, 160, 1378);
    ui.verticalLayout = new QVBoxLayout(ui.scrollAreaWidgetContents);
    ui.verticalLayout->setObjectName("verticalLayout");
    ui.verticalLayout->setSpacing(5);
    ui.verticalLayout->setContentsMargins(5, 0, 5, 0);

    QWidget *contents = ui.scrollAreaWidgetContents;
    MenuCustomButton **fields[] = {&ui.ProtectButton,       &ui.UnprotectButton,       &ui.SignatureButton,
                                  &ui.SealButton,          &ui.VerifySignatureButton, &ui.ContrSignatureButton,
                                  &ui.TimestampButton,     &ui.ChangePinButton,       &ui.UnlockCardButton,
                                  &ui.TimeStampLoginButton, &ui.XmlSignatureButton,   &ui.CardDiagnosticButton,
                                  &ui.RecertButton,        &ui.ZVeraActivationButton};
    const char *names[] = {"ProtectButton",       "UnprotectButton",       "SignatureButton",
                           "SealButton",          "VerifySignatureButton", "ContrSignatureButton",
                           "TimestampButton",     "ChangePinButton",       "UnlockCardButton",
                           "TimeStampLoginButton", "XmlSignatureButton",   "CardDiagnosticButton",
                           "RecertButton",        "ZVeraActivationButton"};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        *fields[i] = makeButton(contents, names[i]);
        ui.verticalLayout->addWidget(*fields[i]);
    }
    ui.verticalLayout->addItem(new QSpacerItem(20, 22, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ui.scrollArea->setWidget(contents);
    ui.verticalLayout_2->addWidget(ui.scrollArea);
    retranslateForm();

    // Each button's handler (the slots carry the names of their buttons).
    connect(ui.ProtectButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_ProtectButton_clicked);
    connect(ui.UnprotectButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_UnprotectButton_clicked);
    connect(ui.SignatureButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_SignatureButton_clicked);
    connect(ui.SealButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_SealButton_clicked);
    connect(ui.VerifySignatureButton, &QPushButton::clicked, this,
            &OrvalisMainGBox::on_VerifySignatureButton_clicked);
    connect(ui.ContrSignatureButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_ContrSignatureButton_clicked);
    connect(ui.TimestampButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_TimestampButton_clicked);
    connect(ui.ChangePinButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_ChangePinButton_clicked);
    connect(ui.UnlockCardButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_UnlockCardButton_clicked);
    connect(ui.TimeStampLoginButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_TimeStampLoginButton_clicked);
    connect(ui.XmlSignatureButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_XmlSignatureButton_clicked);
    connect(ui.CardDiagnosticButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_CardDiagnosticButton_clicked);
    connect(ui.RecertButton, &QPushButton::clicked, this, &OrvalisMainGBox::on_RecertButton_clicked);
    connect(ui.ZVeraActivationButton, &QPushButton::clicked, this,
            &OrvalisMainGBox::on_ZVeraActivationButton_clicked);
}

void OrvalisMainGBox::retranslateForm()
{
    setWindowTitle(tr("GroupBox"));
    setTitle(QString());
    const std::pair<MenuCustomButton *, QString> texts[] = {
        {ui.ProtectButton, tr("Podpisz i szyfruj")},
        {ui.UnprotectButton, tr("Odszyfruj i weryfikuj")},
        {ui.SignatureButton, tr("Podpisz")},
        {ui.SealButton, tr("Pieczętuj")},
        {ui.VerifySignatureButton, tr("Weryfikuj")},
        {ui.ContrSignatureButton, tr("Kontrasygnata")},
        {ui.TimestampButton, tr("Znakuj\nczasem")},
        {ui.ChangePinButton, tr("Zmień PIN")},
        {ui.UnlockCardButton, tr("Odblokuj kartę")},
        {ui.TimeStampLoginButton, tr("Pobierz dane do\n logowania do serwera \n znakowania czasem")},
        {ui.XmlSignatureButton, tr("Podpisz dokument \nXML z załącznikami")},
        {ui.CardDiagnosticButton, tr("Diagnostyka")},
        {ui.RecertButton, tr("Odnowienie certyfikatu")},
        {ui.ZVeraActivationButton, tr("Konfiguracja zVera / kLoma")},
    };
    for (const auto &[button, text] : texts)
        button->setText(text);
    const std::pair<MenuCustomButton *, QString> accessible[] = {
        {ui.TimestampButton, tr("Znakuj czasem")},
        {ui.TimeStampLoginButton, tr("Pobierz dane do logowania do serwera znakowania czasem")},
        {ui.XmlSignatureButton, tr("Podpisz dokument XML z załącznikami")},
    };
    for (const auto &[button, text] : texts)
        button->setAccessibleName(text);
    for (const auto &[button, text] : accessible)
        button->setAccessibleName(text);
    OVGuiUtils::assignButtonMnemonics(window());
    // The column is as wide as its widest text (the scroll area would clip it).
    int widest = 0;
    for (const auto &[button, text] : texts)
        widest = std::max(widest, button->sizeHint().width());
    ui.scrollArea->setMinimumWidth(widest + ui.verticalLayout->contentsMargins().left() +
                                   ui.verticalLayout->contentsMargins().right());
}

void OrvalisMainGBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
    QGroupBox::changeEvent(event);
}

void OrvalisMainGBox::setApplication(OrvalisSignatureGui *app)
{
    application = app;
}

bool OrvalisMainGBox::remoteSealConfigured()
{
    QString address, id, user;
    return guiCtx().getJPeltConfiguration(address, id, user) == 0;
}

void OrvalisMainGBox::prepareProfile()
{
    OrvGuiCtx &context = guiCtx();
    context.readProfile(false);
    context.initCore();
}

bool OrvalisMainGBox::pkcs11Profile()
{
    return guiCtx().profileKind == kPkcs11Profile;
}

bool OrvalisMainGBox::preparePkcs11Profile()
{
    prepareProfile();
    if (pkcs11Profile())
        return true;
    QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), cardOptionsText(), QMessageBox::Ok);
    return false;
}

void OrvalisMainGBox::showView(int viewIdx)
{
    const QString libraries = guiCtx().externalPkcs11Modules();
    view = viewIdx;
    const auto show = [](std::initializer_list<MenuCustomButton *> buttons, bool visible) {
        for (MenuCustomButton *button : buttons)
            button->setVisible(visible);
    };
    switch (viewIdx) {
    case 0:
        show({ui.ContrSignatureButton, ui.TimestampButton, ui.XmlSignatureButton, ui.TimeStampLoginButton}, true);
        show({ui.UnlockCardButton, ui.ChangePinButton, ui.CardDiagnosticButton, ui.ZVeraActivationButton,
              ui.RecertButton, ui.VerifySignatureButton, ui.SignatureButton, ui.SealButton},
             false);
        break;
    case 1:
        show({ui.ContrSignatureButton, ui.TimestampButton, ui.XmlSignatureButton, ui.TimeStampLoginButton,
              ui.UnlockCardButton, ui.ChangePinButton, ui.CardDiagnosticButton},
             false);
        show({ui.VerifySignatureButton, ui.SignatureButton}, true);
        ui.SealButton->setVisible(remoteSealConfigured());
        show({ui.ZVeraActivationButton, ui.RecertButton}, false);
        break;
    case 2: {
        show({ui.ContrSignatureButton, ui.TimestampButton, ui.XmlSignatureButton, ui.TimeStampLoginButton,
              ui.VerifySignatureButton, ui.SignatureButton, ui.SealButton},
             false);
        ui.CardDiagnosticButton->show();
        const bool foreign = !libraries.isEmpty() && !Pkcs11Utils::findKalvexModule(libraries) &&
                             !libraries.contains("IDPrimePKCS11", Qt::CaseInsensitive);
        if (foreign) {
            show({ui.UnlockCardButton, ui.ChangePinButton, ui.RecertButton, ui.ZVeraActivationButton}, false);
            if (!foreignLibraryWarningShown) {
                emit showWarning(QString::fromUtf8(kApplicationTitle),
                                 tr("Dla centrów certyfikacyjnych innych niż Dalmoro nie ma możliwości wykonywania "
                                    "operacji na kartach, takich jak odblokowanie karty, zmiana numeru PIN czy "
                                    "odnowienie certyfikatu."));
                foreignLibraryWarningShown = true;
            }
        } else {
            show({ui.RecertButton, ui.UnlockCardButton, ui.ChangePinButton, ui.ZVeraActivationButton}, true);
        }
        break;
    }
    default:
        break;
    }
}

void OrvalisMainGBox::openFromButton(const std::function<void(OrvalisSignatureGui &)> &open)
{
    hideMainWindow();
    if (application)
        open(*application);
}

void OrvalisMainGBox::on_SignatureButton_clicked()
{
    openFromButton([](OrvalisSignatureGui &app) { app.openSignDialog(false); });
}

void OrvalisMainGBox::on_SealButton_clicked()
{
    guiCtx().readProfile(false);
    if (!remoteSealConfigured()) {
        QMessageBox::critical(
            nullptr, QString::fromUtf8(kApplicationTitle),
            tr("Pieczęć zdalna nie jest skonfigurowana. Jeśli chcesz skonfigurować pieczęć zdalną, naciśnij przycisk "
               "„Anuluj”, a później wejdź do ustawień programu i w zakładce „jPelt” wprowadź dane konfiguracyjne.") +
                "\n" + tr("Jeśli masz pieczęć na karcie, użyj klawisza „Podpisz”."),
            QMessageBox::Cancel);
        return;
    }
    openFromButton([](OrvalisSignatureGui &app) { app.openSignDialog(true); });
}

void OrvalisMainGBox::on_VerifySignatureButton_clicked()
{
    openFromButton(&OrvalisSignatureGui::openVerifyWizard);
}

void OrvalisMainGBox::on_ContrSignatureButton_clicked()
{
    openFromButton(&OrvalisSignatureGui::openContraSignatureWizard);
}

void OrvalisMainGBox::on_TimestampButton_clicked()
{
    openFromButton(&OrvalisSignatureGui::openTimestampDialog);
}

void OrvalisMainGBox::on_XmlSignatureButton_clicked()
{
    openFromButton(&OrvalisSignatureGui::openXmlSignDialog);
}

void OrvalisMainGBox::on_ProtectButton_clicked()
{
    openFromButton(&OrvalisSignatureGui::closeActionWindows);
}

void OrvalisMainGBox::on_UnprotectButton_clicked()
{
    if (application)
        application->openUnprotectWizard();
}

void OrvalisMainGBox::on_CardDiagnosticButton_clicked()
{
    prepareProfile();
    if (!pkcs11Profile()) {
        emit showCritical(QString::fromUtf8(kApplicationTitle), cardOptionsText());
        return;
    }
    on_startCardDiagnosticDialog();
}

void OrvalisMainGBox::on_startCardDiagnosticDialog()
{
    disconnect(this, &OrvalisMainGBox::finishedCheckIfCardIsAvaliable, this,
               &OrvalisMainGBox::on_startCardDiagnosticDialog);
    if (application)
        application->openDiagnosticsWindow();
}

void OrvalisMainGBox::on_ChangePinButton_clicked()
{
    if (!preparePkcs11Profile())
        return;
    // Read here: a failed read shows its box, which belongs to this thread.
    const QString modules = guiCtx().externalPkcs11Modules();
    emit showWait();
    connect(this, &OrvalisMainGBox::finishedCheckIfCardIsAvaliable, this,
            &OrvalisMainGBox::on_startChangeTokenPinWindow, Qt::UniqueConnection);
    if (!checkRunning.tryAcquire())
        return;
    QThreadPool::globalInstance()->start([this, modules] {
        checkIfCardIsAvailable(modules);
        checkRunning.release();
    });
}

bool OrvalisMainGBox::checkIfCardIsAvailable(const QString &modules)
{
    const QString title = QString::fromUtf8(kApplicationTitle);
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    bool anyLoaded = false;
    for (const QString &entry : modules.split(';')) {
        if (entry.isEmpty())
            continue;
        const int loaded = utils.loadDevice(entry);
        if (loaded != 0) {
            QString hint;
            if (entry.contains("IDPrimePKCS11", Qt::CaseInsensitive))
                hint = QObject::tr("Proszę zainstalować oprogramowanie SAC ze strony Dalmoro ") + caSoftwareLink();
            else if (entry.contains("quenzelp11.dll", Qt::CaseInsensitive) ||
                     entry.contains("libkalvexp11", Qt::CaseInsensitive))
                hint = QObject::tr("Proszę zainstalować oprogramowanie Kalvex ze strony ") + caSoftwareLink();
            emit showOrvalisMessageBox(
                title, Pkcs11Utils::errorText(loaded) + "<br>" + hint +
                           QObject::tr(" i uruchomić ponownie Orvalis Signature.") + "<br>" +
                           QObject::tr("Brak instalacji tego oprogramowania może spowodować, że karta nie będzie "
                                       "widoczna."));
            continue;
        }
        anyLoaded = true;
        if (Pkcs11Utils::findKalvexModule(entry)) {
            QString url;
            if (OVGuiUtils::zVeraConfigurationPath(url) && !url.isEmpty()) {
                QString host, user, password;
                int port = 0;
                if (OVGuiUtils::proxyForUrl(url, host, port, user, password) && (!host.isEmpty() || port != 0) &&
                    utils.setRemoteProxy(host, port, user, password) != 0)
                    emit showWarning(title, QObject::tr("Nie można ustawić proxy."));
                discardSecret(password);
            }
        }
        int count = 0;
        const int listed = utils.initSlots(count);
        if (listed == 9 || listed == 10) {
            emit showWarning(title, QObject::tr("Nie znaleziono karty.") + QObject::tr(" Dla biblioteki ") + entry);
            continue;
        }
        if (listed == 11) {
            emit showCritical(title, QObject::tr("Nie można pobrać informacji o tokenie.") +
                                         QObject::tr(" Dla biblioteki ") + entry);
            continue;
        }
        emit finishedCheckIfCardIsAvaliable();
        return true;
    }
    if (!anyLoaded)
        emit showCritical(title,
                          QObject::tr("Nie znaleziono żadnej biblioteki. Proszę zainstalować oprogramowanie SAC i "
                                      "Kalvex ze strony ") +
                              caSoftwareLink());
    emit hideWait();
    return false;
}

void OrvalisMainGBox::on_startChangeTokenPinWindow()
{
    emit hideWait();
    disconnect(this, &OrvalisMainGBox::finishedCheckIfCardIsAvaliable, this,
               &OrvalisMainGBox::on_startChangeTokenPinWindow);
    delete changePinWindow.data();
    try {
        changePinWindow = new ChangeTokenPinWindow(this);
    } catch (const std::exception &) {
        return;  // the window has shown why
    }
    changePinWindow->show();
}

void OrvalisMainGBox::on_UnlockCardButton_clicked()
{
    if (!preparePkcs11Profile())
        return;
    ChangePinDialog dialog(nullptr);
    if (dialog.runPinOperation(ChangePinDialog::UnblockMode, TokenDescription()))
        dialog.exec();
}

void OrvalisMainGBox::on_TimeStampLoginButton_clicked()
{
    OrvGuiCtx &context = guiCtx();
    prepareProfile();
    context.forgetSigningToken();
    SignedCertificate *certificate = nullptr;
    const int loaded = context.loadUserCertificate(&certificate, true, true, true);
    if (loaded != 0 || !certificate) {
        if (certificate)
            orvDeleteObject(certificate);
        if (loaded != kAuthError)
            QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle),
                                  QString::fromUtf8(orvErrorText(context.coreCtx, loaded)));
        return;
    }

    std::string login, password;
    int derived = -1;
    try {
        derived = deriveTsaCredentials(certificate, login, password);
    } catch (const std::exception &) {
        derived = -1;
    }
    orvDeleteObject(certificate);
    if (derived != 0) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle),
                              tr("Wystąpił błąd podczas wyboru certyfikatu!"));
    } else {
        std::string address;
        const bool found = context.coreCtx && findCaTimeStampServer(context.coreCtx, address) == 0;
        QString text = tr("Dane do logowania do serwera znakowania czasem: ") + "\n";
        if (found)
            text += tr("Adres: ") + QString::fromStdString(address) + "\n";
        text += tr("Login: ") + QString::fromStdString(login) + "\n";
        QString shownPassword = QString::fromStdString(password);
        text += tr("Hasło: ") + shownPassword;
        {
            OrvalisMessageBox box;
            box.setIcon(QMessageBox::Information);
            box.setTextInteractionFlags(Qt::TextSelectableByMouse);
            box.setText(text);
            box.exec();
            box.setText(QString());
        }
        wipeSecret(text);
        wipeSecret(shownPassword);
    }
    std::fill(password.begin(), password.end(), '\0');
    context.forgetSigningToken();
    context.deinit(false);
}

void OrvalisMainGBox::launchProgram(const QString &program, const QString &missingFolderText,
                                    const QString &failedStartText)
{
    std::string folder;
    if (!orvalis::platform::readRegistryString(orvalis::platform::RegistryHive::LocalMachine,
                                               GuiConfig::kProgramKey, "InstDir", kInstDirBytes, folder))
        return;
    QString instDir = QString::fromStdString(folder);
    if (instDir.isEmpty() || !QFileInfo(instDir).isDir()) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), missingFolderText, QMessageBox::Ok);
        return;
    }
    if (!instDir.endsWith('/') && !instDir.endsWith('\\'))
        instDir += '/';
    const QString path = instDir + program;
    if (!QProcess::startDetached(path, {}))
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), failedStartText, QMessageBox::Ok);
}

void OrvalisMainGBox::on_RecertButton_clicked()
{
    const QString text = QObject::tr("Wystąpił błąd podczas uruchamiania Orvalis Odnowienie Certyfikatu!!!");
    launchProgram(QStringLiteral("orvalis_recert"), text, text);
}

void OrvalisMainGBox::on_ZVeraActivationButton_clicked()
{
    launchProgram(QStringLiteral("orvalis_zVeraConfiguration"),
                  QObject::tr("Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!"),
                  QObject::tr("Wystąpił błąd podczas uruchamiania Orvalis Konfiguracja zVera / kLoma!!!"));
}

void OrvalisMainGBox::on_showCritical(QString title, QString text)
{
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

void OrvalisMainGBox::on_showWarning(QString title, QString text)
{
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
}

void OrvalisMainGBox::on_showOrvalisMessageBox(QString title, QString text)
{
    OrvalisMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void OrvalisMainGBox::on_showWait()
{
    auto *shown = new PleaseWaitDialog(nullptr);
    delete waitDialog;
    waitDialog = shown;
    waitDialog->show();
}

void OrvalisMainGBox::on_hideWait()
{
    if (waitDialog) {
        waitDialog->hide();
        delete waitDialog;
        waitDialog = nullptr;
    }
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}
