/*
 * Builds the main window and links its menu, settings, update check and closing. A view number (0,
 * 1 or 2) passes from a menu button through switchView to the button panel and the caption, and is
 * kept in currentView_ so that the caption can be restored after a language change. Language
 * choices are only passed on as a signal; the texts are renewed when Qt delivers a LanguageChange
 * event. Replies of the network manager end in on_httpDone. The Close button and the window's own
 * close both use releaseForClose, which saves the settings and unloads the card device.
 */
#include "src/qtgui/orvalismaindialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvalismaingbox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/programinfo.h"
#include "src/qtgui/settingsdialog.h"
#include "src/qtgui/updatecheck.h"

namespace {

constexpr const char kMenuButtonStyle[] =
    "QPushButton { text-align: left; margin: 0px; padding: 0px; padding-left: 10px; height: 30px; color: white;"
    " border: none; border-top: 1px solid #004f87;"
    " background: qconicalgradient(cx:0.5, cy:0.5, angle:0, stop:0 #709ccf, stop:0.40 #2769a0,"
    " stop:0.46 #2769a0, stop:1 #709ccf); }"
    "QPushButton:hover { padding-left: 12px;"
    " background: qconicalgradient(cx:0.5, cy:0.5, angle:0, stop:0 #005990, stop:0.40 #296aa1,"
    " stop:0.46 #296aa1, stop:1 #005990); }"
    "QPushButton:focus { border-left: 4px solid white; }";

constexpr const char kCaptionStyle[] =
    "QLabel { color: white; font-weight: bold; border: 1px solid #709ccf; border-radius: 0px;"
    " background: qconicalgradient(cx:0.5, cy:0.5, angle:0, stop:0 #709ccf, stop:1 #004f87); }";

// The label is created without a parent; the layout it is added to later gives it one, and with it
// an owner. The same holds for menuButton.
QLabel *picture(const char *name, const char *path)
{
    auto *label = namedWidget(new QLabel, name);
    label->setPixmap(QPixmap(QString::fromLatin1(path)));
    return label;
}

QPushButton *menuButton(const char *name)
{
    auto *button = namedWidget(new QPushButton, name);
    button->setFlat(true);
    button->setMinimumWidth(170);
    button->setStyleSheet(QString::fromLatin1(kMenuButtonStyle));
    return button;
}

// A template, so that the caller gets back the exact layout type and can go on using its own
// methods. With spacing and margins at zero, the menu column and the picture pane meet without
// gaps.
template <class L>
L *zeroLayout(L *layout, const char *name)
{
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

OrvalisMainDialog::OrvalisMainDialog(QWidget *parent) : QMainWindow(parent), form_(new Form)
{
    buildForm();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The form is 660 high, so a screen 700 high cuts it to 650, while one of 710 or more leaves
    // it alone.
    if (screen && height() > screen->geometry().height() - 50)
        resize(width(), screen->geometry().height() - 50);
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowFlags(Qt::WindowFlags());
    if (screen) {
        const QRect available = screen->availableGeometry();
        const QRect frame = frameGeometry();
        // With 1920 by 1040 available and a 780 by 660 window, x is 960 - 390 = 570 and y is 520 -
        // 330 + 10 = 200. The window has not been shown yet, so its frame does not include a title
        // bar.
        setGeometry(available.width() / 2 - frame.width() / 2, available.height() / 2 - frame.height() / 2 + 10,
                    frame.width(), frame.height());
    }

    manager_ = new QNetworkAccessManager(this);
    // Connected before the update check below can send a request, so its reply is sure to reach
    // on_httpDone.
    connect(manager_, &QNetworkAccessManager::finished, this, &OrvalisMainDialog::on_httpDone);
    connect(form_->closeButton, &QPushButton::clicked, this, &OrvalisMainDialog::closingDialog);
    connect(form_->settingsButton, &QPushButton::clicked, this, &OrvalisMainDialog::show_settings);
    connect(form_->buttonsWidget, &OrvalisMainGBox::mainWindowVisibleRequest, this,
            &OrvalisMainDialog::setMainWindowVisible);
    if (guiCtx().guiConfig && guiCtx().guiConfig->GuiCheckUpdate)
        OVGuiUtils::checkForUpdate(manager_, *guiCtx().guiConfig);

    // View 1 matches the caption set on the next line; changeEvent relies on this number even if
    // no menu button has been pressed.
    currentView_ = 1;
    form_->currentMenuLabel->setText(tr("Funkcje podstawowe"));
    applyOwnTexts();
    OVGuiUtils::assignButtonMnemonics(this);
}

OrvalisMainDialog::~OrvalisMainDialog()
{
    // Also done in releaseForClose, so one window may call unloadDevice several times; the call
    // here covers a window destroyed without having been closed.
    Pkcs11Utils::instance().unloadDevice();
    delete form_;
    // on_httpDone and changeEvent test form_, so a call arriving during the rest of the
    // destruction finds null and leaves the form alone.
    form_ = nullptr;
    // A reply still under way is no longer judged.
    disconnect(manager_, nullptr, this, nullptr);
    delete manager_;
}

// Most widgets start without a parent and come under the window when their layouts are filled, so
// they are destroyed with it. The object names are more than labels: the style sheet of the
// picture pane and the automatic slot connections look widgets up by them.
void OrvalisMainDialog::buildForm()
{
    Form &f = *form_;
    setObjectName(QStringLiteral("OrvalisMainWindow"));
    resize(780, 660);
    setMinimumSize(700, 450);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));

    f.centralwidget = namedWidget(new QWidget(this), "centralwidget");
    auto *frame = zeroLayout(new QVBoxLayout(f.centralwidget), "verticalLayout");

    auto *upper = namedWidget(new QWidget, "horizontalWidget");
    auto *upperRow = zeroLayout(new QHBoxLayout(upper), "horizontalLayout_2");
    auto *column = namedWidget(new QWidget, "verticalWidget");
    column->setMinimumWidth(185);
    auto *columnLayout = zeroLayout(new QVBoxLayout(column), "verticalLayout_3");
    f.currentMenuLabel = namedWidget(new QLabel, "currentMenuLabel");
    f.currentMenuLabel->setMinimumSize(150, 40);
    QFont captionFont = f.currentMenuLabel->font();
    captionFont.setPointSize(8);
    captionFont.setBold(true);
    f.currentMenuLabel->setFont(captionFont);
    f.currentMenuLabel->setWordWrap(true);
    f.currentMenuLabel->setAlignment(Qt::AlignCenter);
    f.currentMenuLabel->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    f.buttonsWidget = namedWidget(new OrvalisMainGBox(column), "buttonsWidget");
    f.normalViewButton = menuButton("normalViewButton");
    f.advancedViewButton = menuButton("advancedViewButton");
    f.cardsOperationsButton = menuButton("cardsOperationsButton");
    columnLayout->addWidget(f.currentMenuLabel);
    // The panel takes all spare height through its stretch of 1, which keeps the three view
    // buttons at the bottom of the column.
    columnLayout->addWidget(f.buttonsWidget, 1);
    columnLayout->addWidget(f.normalViewButton);
    columnLayout->addWidget(f.advancedViewButton);
    columnLayout->addWidget(f.cardsOperationsButton);

    // Not to be confused with centralwidget, which differs only in case and holds the whole
    // window. This one is the picture pane right of the menu. The #centralWidget selector is
    // case-sensitive, so the gradient is drawn here alone and is not inherited by the labels
    // inside.
    f.centralWidget = namedWidget(new QWidget, "centralWidget");
    f.centralWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.centralWidget->setAttribute(Qt::WA_StyledBackground);
    f.centralWidget->setStyleSheet(QStringLiteral(
        "#centralWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #cccccc, stop:0.5 #ffffff); }"));
    auto *grid = new QGridLayout(f.centralWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *pictures = new QVBoxLayout;
    pictures->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *pictureRow = new QHBoxLayout;
    pictureRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    f.label_2 = picture("label_2", ":/images/images/karta.png");
    f.orvalisLabel = picture("orvalisLabel", ":/images/images/orvalis.png");
    f.orvalisLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    f.orvalisLabel->setScaledContents(false);
    pictureRow->addWidget(f.label_2);
    pictureRow->addWidget(f.orvalisLabel);
    f.label_4 = picture("label_4", ":/images/images/ovsig.png");
    f.label_4->setAlignment(Qt::AlignCenter);
    f.label_4->setStyleSheet(QStringLiteral("padding-left: 435px;"));
    auto *filling = new QHBoxLayout;
    filling->setObjectName(QStringLiteral("horizontalLayout_4"));
    filling->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    filling->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pictures->addLayout(pictureRow);
    pictures->addWidget(f.label_4);
    pictures->addLayout(filling);
    grid->addLayout(pictures, 0, 0);
    auto *logoColumn = new QVBoxLayout;
    logoColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    f.labelDalmoroLogo = picture("labelDalmoroLogo", ":/images/images/dalmoro_logo.png");
    f.labelDalmoroLogo->setAlignment(Qt::AlignCenter);
    f.versionLabel_3 = namedWidget(new QLabel, "versionLabel_3");
    f.versionLabel_3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The expanding spacer pushes the logo and version to the bottom of the pane; the fixed one
    // below keeps 85 pixels between them.
    logoColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    logoColumn->addWidget(f.labelDalmoroLogo);
    logoColumn->addItem(new QSpacerItem(20, 85, QSizePolicy::Minimum, QSizePolicy::Fixed));
    logoColumn->addWidget(f.versionLabel_3);
    grid->addLayout(logoColumn, 1, 0);

    upperRow->addWidget(column);
    upperRow->addWidget(f.centralWidget);

    auto *strip = namedWidget(new QWidget, "verticalWidget2");
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setObjectName(QStringLiteral("horizontalLayout"));
    stripRow->setContentsMargins(9, 0, 9, 0);
    f.label = picture("label", ":/images/images/quenzel-logo.png");
    f.label->setFixedSize(100, 29);
    f.label->setScaledContents(true);
    auto *buttons = namedWidget(new QWidget, "widget");
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.settingsButton = namedWidget(new QPushButton, "settingsButton");
    f.closeButton = namedWidget(new QPushButton, "closeButton");
    buttonRow->addWidget(f.settingsButton);
    buttonRow->addWidget(f.closeButton);
    stripRow->addWidget(f.label);
    stripRow->addWidget(buttons, 1);

    frame->addWidget(upper, 1);
    frame->addWidget(strip);
    setCentralWidget(f.centralwidget);
    retranslateForm();
    // This connects the three view buttons, which have no connect() of their own:
    // on_normalViewButton_clicked is matched to the child named normalViewButton. It searches the
    // window's descendants, so it must follow the layout work above, and renaming a button or its
    // slot breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// Sets the caption to the basic view whatever view is on show, so a caller that runs later than
// construction must call setCurrentMenuLabel afterwards.
void OrvalisMainDialog::retranslateForm()
{
    Form &f = *form_;
    f.currentMenuLabel->setText(tr("Funkcje podstawowe"));
    f.normalViewButton->setText(tr("Funkcje podstawowe"));
    f.advancedViewButton->setText(tr("Funkcje zaawansowane"));
    f.cardsOperationsButton->setText(tr("Karta"));
    f.versionLabel_3->setText(tr("Wersja:"));
    f.settingsButton->setText(tr("Ustawienia.."));
    f.closeButton->setText(tr("Zamknij"));
    for (QLabel *label : {f.label_2, f.orvalisLabel, f.label_4, f.labelDalmoroLogo, f.label})
        label->setText(QString());
}

// Replaces some texts just set by retranslateForm, for instance adding the program version to the
// bare "Wersja:", so it has to run after that method.
void OrvalisMainDialog::applyOwnTexts()
{
    form_->closeButton->setText(tr("Zamknij"));
    form_->settingsButton->setText(tr("Ustawienia..."));
    form_->versionLabel_3->setText(tr("Wersja: ") + QString::fromLatin1(kProgramVersion));
}

// The pointer is kept and handed to the button panel; the destructor here does not delete the
// application.
void OrvalisMainDialog::setApplication(OrvalisSignatureGui *application)
{
    application_ = application;
    form_->buttonsWidget->setApplication(application);
}

// Changes the caption only, not the panel. 0 is the advanced view, 1 the basic one and 2 the card;
// any other number is stored but leaves the caption as it was.
void OrvalisMainDialog::setCurrentMenuLabel(int labelId)
{
    currentView_ = labelId;
    switch (labelId) {
    case 0: form_->currentMenuLabel->setText(tr("Funkcje zaawansowane")); break;
    case 1: form_->currentMenuLabel->setText(tr("Funkcje podstawowe")); break;
    case 2: form_->currentMenuLabel->setText(tr("Karta")); break;
    default: break;
    }
}

// Panel and caption get the same number here, which keeps them in step; change views through this
// method.
void OrvalisMainDialog::switchView(int view)
{
    form_->buttonsWidget->showView(view);
    setCurrentMenuLabel(view);
}

void OrvalisMainDialog::on_normalViewButton_clicked() { switchView(1); }
void OrvalisMainDialog::on_advancedViewButton_clicked() { switchView(0); }
void OrvalisMainDialog::on_cardsOperationsButton_clicked() { switchView(2); }

void OrvalisMainDialog::show_settings()
{
    setCursor(Qt::WaitCursor);
    SettingsDialog dialog(this);
    // Connected before run(), so a language picked while the dialog is working is passed on at
    // once.
    connect(&dialog, &SettingsDialog::languageChanged, this, &OrvalisMainDialog::onLanguageChanged);
    dialog.run();
    setCursor(Qt::ArrowCursor);
    // The panel shows its present view again with the settings as the dialog left them. The view
    // number does not change, so the caption needs no update.
    form_->buttonsWidget->showView(form_->buttonsWidget->currentView());
}

// Lets the button panel hide and show the window. Hiding is not closing: closeEvent does not run,
// so no settings are saved and the device is not unloaded.
void OrvalisMainDialog::setMainWindowVisible(bool visible)
{
    setVisible(visible);
}

void OrvalisMainDialog::releaseForClose()
{
    guiCtx().saveSettings();
    Pkcs11Utils::instance().unloadDevice();
}

// Does not close the window itself; whoever receives dialogFinished decides that. The release
// comes first, so receivers find the settings already saved. If a receiver then closes the window,
// closeEvent releases once more.
void OrvalisMainDialog::closingDialog()
{
    releaseForClose();
    emit dialogFinished();
}

void OrvalisMainDialog::onLanguageChanged(QString lang)
{
    emit languageChanged(lang);
}

void OrvalisMainDialog::setLanguage_clicked(int index)
{
    // Qt's selection widgets use -1 for no selection, which is no language to switch to.
    if (index < 0)
        return;
    emit languageChanged(QString::fromStdString(languageCodeAt(index)));
}

void OrvalisMainDialog::on_httpDone(QNetworkReply *reply)
{
    if (form_) {
        QString message;
        QVariant result;
        OVGuiUtils::evaluateUpdateReply(manager_, reply, message, result);
        // Silent when up to date and for a reply that only redirected.
        const bool upToDate = result.canConvert<bool>() && result.toBool();
        // An invalid result or one that reads as true shows nothing; false, or a value that cannot
        // be turned into a bool, brings up the message.
        if (result.isValid() && !upToDate)
            QMessageBox::information(nullptr, QString::fromUtf8(kApplicationTitle), message, QMessageBox::Ok);
    }
    // The receiver of finished must dispose of the reply. It is deferred because this slot runs
    // inside the manager's signal, where deleting at once could pull the object from under Qt.
    reply->deleteLater();
}

void OrvalisMainDialog::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !form_)
        return;
    // The order matters. With the card view open, retranslateForm first writes the basic caption,
    // applyOwnTexts then corrects the button and version texts, and setCurrentMenuLabel(2) finally
    // puts "Karta" back.
    retranslateForm();
    applyOwnTexts();
    setCurrentMenuLabel(currentView_);
}

// Reached by the window's own close; unlike closingDialog it does not emit dialogFinished.
void OrvalisMainDialog::closeEvent(QCloseEvent *event)
{
    releaseForClose();
    QMainWindow::closeEvent(event);
}
