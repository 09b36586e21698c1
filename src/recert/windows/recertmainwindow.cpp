/*
 * Drives the renewal program from its start window: the constructor builds the form, starts the
 * update check, asks the renewal service about the program version off the GUI thread and then
 * applies the language. The two button handlers hide the start controls, run dialogs and calls on
 * manager_, and come back through setViewState(0), which also resets the manager. view_ holds the
 * view shown, so that a language change can set the right button texts again. Failures arrive as
 * RecertificationException; an empty text means that the user closed the window, and no box
 * follows.
 */
#include "src/recert/windows/recertmainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QTranslator>
#include <QVariant>

#include <algorithm>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/programinfo.h"
#include "src/qtgui/updatecheck.h"
#include "src/recert/connector/recertificationexception.h"
#include "src/recert/windows/informationdialog.h"
#include "src/recert/windows/recertificationcodedialog.h"

namespace {

// Shared by the OrvalisMessageBox boxes below; on Windows the hint gives them the thin frame of a
// fixed-size dialog.
constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

// Set on the window and inherited by its child widgets, so dialogs that have the window as parent
// take these colours too. The QDialog selector also matches classes derived from QDialog.
const char kStyleSheet[] =
    "QDialog { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 #004f87, stop:1 #709ccf); }\n"
    "QGroupBox, QGridLayout, QLabel, QToolButton, QComboBox { background: transparent; border: none; color: white; "
    "font-weight: bold; margin: 0px; }\n"
    "QToolButton:hover { border: 1px solid #004080; border-radius: 6px; background-color: #004f87; }\n"
    "QToolButton:focus, QComboBox:focus { border: 2px solid white; border-radius: 6px; }\n"
    "QComboBox QAbstractItemView { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
    "stop:0 #004f87, stop:1 #709ccf); color: white; }\n";

// The program's translators, from the start's first box to the end.
struct ProgramTranslators {
    // QCoreApplication keeps only pointers to installed translators and does not own them, so
    // these objects must outlive their use.
    QTranslator program;
    QTranslator qt;
};

// The pair is built on the first call, not at program load, and later calls return the same two
// objects, so a change of language reuses them.
ProgramTranslators &programTranslators()
{
    static ProgramTranslators translators;
    return translators;
}

// The two buttons' minimum widths of the form.
constexpr int kRecertButtonWidth = 250;
constexpr int kInstallButtonWidth = 270;

// Sets the text and widens the button's minimum so that every line of the
// text fits beside the button's margins: the window shrinks to its minimum
// after every view change, and a tool button elides what does not fit.
void setWholeText(QToolButton *button, const QString &text, int formWidth)
{
    // Works out the width much as QToolButton does for its own size hint, from the text alone. The
    // minimum height set in buildForm stays as it is.
    button->setText(text);
    // The style sheet may change the font, and it is applied when the widget is polished. Measured
    // before that, the text could come out narrower than it is drawn.
    button->ensurePolished();
    const QFontMetrics metrics(button->font());
    // size() takes the widest line of a text with line breaks, and TextShowMnemonic leaves a
    // mnemonic's ampersand out of the count. Two spaces are added as side room.
    const int textWidth =
        metrics.size(Qt::TextShowMnemonic, text).width() + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.toolButtonStyle = button->toolButtonStyle();
    option.text = text;
    option.features = QStyleOptionToolButton::None;
    // The style adds its own frame and margins to the text width. The height passed is 0 because
    // only the width of the result is used.
    const int width =
        button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(textWidth, 0), button).width();
    // The form's width is the floor: with 250, a needed width of 310 gives 310 and one of 180
    // gives 250. Starting from the form's width and not from the present minimum lets the button
    // become narrow again after a long text.
    button->setMinimumWidth(std::max(formWidth, width));
}

// Starts from the application's default font, so the family set at the program's start is kept and
// only size and weight change.
QFont boldFont(int points)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

}  // namespace

// Returns only after the service has answered, so the window is already on screen when the caller
// runs exec(). If the user closes it during a wait, the constructor throws with an empty text,
// which runRecert takes as an end without a box.
RecertMainWindow::RecertMainWindow(const QString &title, QWidget *parent) : QDialog(parent), title_(title)
{
    manager_.m_mainWindow = this;
    buildForm();
    // Takes the "?" button out of the title bar. Changing window flags hides a visible widget, so
    // this comes before show().
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Dialog);
    fitAndCentre();

    // The update check runs asynchronously: its reply reaches on_httpDone through an event loop,
    // possibly during the waits below. The signal is connected before the request starts.
    networkManager_ = new QNetworkAccessManager(parent);
    connect(networkManager_, &QNetworkAccessManager::finished, this, &RecertMainWindow::on_httpDone);
    OVGuiUtils::checkForUpdate(networkManager_, *guiCtx().guiConfig);

    const QString code = QString::fromStdString(usableLanguageCode(guiCtx().language().toStdString()));

    // The window shows at once; the service is asked off its thread, so that
    // it repaints and can be closed while the service answers or times out.
    bool accepted = false;
    titleLabel_->setText(tr("Trwa łączenie z usługą odnowienia certyfikatu..."));
    // The program's only window: shown without modality, so that the run's
    // boxes and dialogs stay above it.
    setWindowModality(Qt::NonModal);
    show();
    // The last lambda tells the wait that the window has been closed. A result other than Finished
    // leaves no answer to use, so the start is given up here.
    if (runOffGuiThread([this, &accepted] { accepted = manager_.checkApplicationVersion(); }, this,
                        [this] { return !isVisible(); }) != OffGuiThreadResult::Finished)
        throw RecertificationException(QString());
    titleLabel_->setText(tr("Co chcesz zrobić?"));

    if (accepted) {
        auto *model = new QStandardItemModel(languageComboBox_);
        buildLanguageModel(*model);
        // Filling the combo box and choosing its entry would emit currentIndexChanged and run
        // setLanguage_clicked. Blocked, the language is applied once, by the explicit call below,
        // after the box is complete.
        const bool blocked = languageComboBox_->blockSignals(true);
        languageComboBox_->setModel(model);
        const int index = languageIndexByCode(code.toStdString());
        // A code that is not in the list gives a negative index, and passing that on would clear
        // the selection, so the first entry is shown instead.
        languageComboBox_->setCurrentIndex(index < 0 ? 0 : index);
        languageComboBox_->blockSignals(blocked);
        applyLanguage(code);
        // Closed while the dictionary was asked for: the program ends.
        if (!isVisible())
            throw RecertificationException(QString());
    } else {
        // The window stays open after the warning, with the language list left empty. A click on
        // the renewal button asks for the version again.
        showVersionWarning();
    }
    // After the dictionary's wait, which took the focus with the window's enabled state.
    recertButton_->setFocus(Qt::OtherFocusReason);
}

RecertMainWindow::~RecertMainWindow()
{
    // A parent deletes the network manager itself. Without one it is deleted here, deferred to the
    // event loop.
    if (networkManager_ && !networkManager_->parent())
        networkManager_->deleteLater();
}

// The object names are part of the wiring: connectSlotsByName finds the handlers
// on_recertButton_clicked and on_installCertButton_clicked through them, so a renamed button needs
// its slot renamed too.
void RecertMainWindow::buildForm()
{
    setObjectName(QStringLiteral("RecertMainWindow"));
    resize(630, 573);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setBaseSize(600, 100);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setSizeGripEnabled(false);
    setModal(true);
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    auto *gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    auto *gridLayout2 = new QGridLayout();
    gridLayout2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout2->setSpacing(6);
    gridLayout->addLayout(gridLayout2, 0, 0);

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    auto *gridLayout5 = new QGridLayout();
    gridLayout5->setObjectName(QStringLiteral("gridLayout_5"));
    gridLayout5->setSpacing(6);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setFont(boldFont(14));
    titleLabel_->setAlignment(Qt::AlignCenter);
    gridLayout5->addWidget(titleLabel_, 0, 0);
    recertButton_ = new QToolButton(this);
    recertButton_->setObjectName(QStringLiteral("recertButton"));
    recertButton_->setMinimumSize(kRecertButtonWidth, 200);
    recertButton_->setFont(boldFont(12));
    recertButton_->setIcon(QIcon(QStringLiteral(":/images/images/recertification.png")));
    recertButton_->setIconSize(QSize(220, 128));
    recertButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    recertButton_->setCheckable(false);
    recertButton_->setFocusPolicy(Qt::StrongFocus);
    gridLayout5->addWidget(recertButton_, 1, 0);
    installCertButton_ = new QToolButton(this);
    installCertButton_->setObjectName(QStringLiteral("installCertButton"));
    installCertButton_->setMinimumSize(kInstallButtonWidth, 200);
    installCertButton_->setFont(boldFont(12));
    installCertButton_->setIcon(QIcon(QStringLiteral(":/images/images/recert-cert-time-end.png")));
    installCertButton_->setIconSize(QSize(265, 200));
    installCertButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    installCertButton_->setFocusPolicy(Qt::StrongFocus);
    gridLayout5->addWidget(installCertButton_, 2, 0);
    horizontalLayout->addLayout(gridLayout5);
    gridLayout2->addLayout(horizontalLayout, 0, 0);

    auto *gridLayout3 = new QGridLayout();
    gridLayout3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout3->setSpacing(6);
    // The expanding spacer takes the free width and pushes the language label and box to the right
    // edge.
    gridLayout3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    languageLabel_ = new QLabel(this);
    languageLabel_->setObjectName(QStringLiteral("languageLabel"));
    languageLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    languageLabel_->setMinimumHeight(30);
    languageLabel_->setFont(boldFont(11));
    languageLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout3->addWidget(languageLabel_, 0, 1);
    languageComboBox_ = new QComboBox(this);
    languageComboBox_->setObjectName(QStringLiteral("languageComboBox"));
    languageComboBox_->setMinimumSize(155, 30);
    languageComboBox_->setFont(boldFont(11));
    gridLayout3->addWidget(languageComboBox_, 0, 2);
    gridLayout2->addLayout(gridLayout3, 2, 0);

    // Needs the label and button pointers, so it comes after the widgets are created.
    retranslateUi();
    // The slot's name does not follow the on_<object>_<signal> pattern, so connecting by name
    // would pass it over.
    connect(languageComboBox_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RecertMainWindow::setLanguage_clicked);
    QMetaObject::connectSlotsByName(this);
}

// Sets texts only, chosen from view_, so it can run several times for one language change. It also
// overwrites titleLabel_, which is why the constructor writes its connecting text after buildForm.
void RecertMainWindow::retranslateUi()
{
    setWindowTitle(tr("Orvalis Odnowienie certyfikatu"));
    languageLabel_->setText(tr("Język:"));
    titleLabel_->setText(tr("Co chcesz zrobić?"));
    setViewTexts();
}

void RecertMainWindow::changeEvent(QEvent *event)
{
    // Change events can arrive while buildForm is still creating widgets. languageLabel_ is
    // created after the title label and both buttons, so once it is set, all that retranslateUi
    // touches exists.
    if (event->type() == QEvent::LanguageChange && languageLabel_)
        retranslateUi();
    QDialog::changeEvent(event);
}

// In views 1 and 2 only the visible button gets a text; the hidden one gets its own back from
// setStartTexts when the start view returns.
void RecertMainWindow::setViewTexts()
{
    if (view_ == 1)
        setWholeText(recertButton_, tr("Trwa procedura odnowienia certyfikatu"), kRecertButtonWidth);
    else if (view_ == 2)
        setWholeText(installCertButton_, tr("Trwa procedura instalacji certyfikatu"), kInstallButtonWidth);
    else
        setStartTexts();
}

void RecertMainWindow::setStartTexts()
{
    setWholeText(recertButton_, tr("Chcę odnowić mój certyfikat"), kRecertButtonWidth);
    setWholeText(installCertButton_, tr("Mój nowy certyfikat czeka na mnie na serwerze,\nchcę go zapisać na karcie"),
                 kInstallButtonWidth);
}

// Called after widgets were shown or hidden: the size is first cut to a small one, then adjustSize
// takes what the visible contents need. Centring comes last because it depends on the final size.
void RecertMainWindow::fitAndCentre()
{
    setGeometry(QRect(pos(), QSize(300, 200)));
    adjustSize();
    // Centres the frame, title bar included, in the area the taskbar leaves free: on 1920x1040 a
    // frame of 400x300 gets its top left corner at (760, 370). Without a screen the window stays
    // where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void RecertMainWindow::showVersionWarning()
{
    OrvalisMessageBox box(QMessageBox::Warning, title_,
                          tr("Aby móc odnowić swój certyfikat zainstaluj najnowszą wersję Orvalis Signature ze strony ") +
                              QString::fromLatin1(kMakerDownloadAddress),
                          QMessageBox::NoButton, nullptr, kBoxFlags, QMessageBox::NoButton);
    box.exec();
}

void RecertMainWindow::installLanguage(const QString &code)
{
    QLocale::setDefault(QLocale(code));
    ProgramTranslators &translators = programTranslators();
    OVGuiUtils::installCatalogues(translators.program, translators.qt, code);
}

// The translators come first, since retranslateUi reads its texts through them. The code is stored
// last, so an exception from an earlier step leaves the stored language unchanged; the next start
// reads it in runRecert.
void RecertMainWindow::applyLanguage(const QString &code)
{
    installLanguage(code);
    manager_.setLanguage(code);
    retranslateUi();
    guiCtx().guiConfig->writeLanguage(code);
}

// The combo box row serves directly as the index into the language table, so the model must keep
// the table's order.
void RecertMainWindow::setLanguage_clicked(int index)
{
    applyLanguage(QString::fromStdString(languageCodeAt(index)));
}

void RecertMainWindow::on_httpDone(QNetworkReply *reply)
{
    // upToDate has three outcomes: invalid when the reply gave no verdict, true when nothing is
    // newer, and false, the only one that shows a box.
    QString text;
    QVariant upToDate;
    OVGuiUtils::evaluateUpdateReply(networkManager_, reply, text, upToDate);
    if (upToDate.isValid() && !upToDate.toBool())
        QMessageBox::information(nullptr, tr("Orvalis Odnowienie certyfikatu"), text, QMessageBox::Ok);
}

void RecertMainWindow::setViewState(int state)
{
    // view_ must change before setViewTexts reads it below. A state outside 0 to 2 leaves view and
    // widgets alone, and the window is only fitted and centred again.
    if (state >= 0 && state <= 2)
        view_ = state;
    switch (state) {
    case 0:
        languageLabel_->show();
        languageComboBox_->show();
        titleLabel_->show();
        recertButton_->show();
        installCertButton_->show();
        setStartTexts();
        // Returning to the start view ends the run in the manager as well, so state 0 must not be
        // set while a run still needs its data.
        manager_.reset();
        break;
    case 1:
    case 2: {
        languageLabel_->hide();
        languageComboBox_->hide();
        titleLabel_->hide();
        // State 1 keeps the renewal button and hides the installation button; state 2 does the
        // reverse.
        QToolButton *running = state == 1 ? recertButton_ : installCertButton_;
        (state == 1 ? installCertButton_ : recertButton_)->hide();
        running->show();
        setViewTexts();
        break;
    }
    default:
        break;
    }
    fitAndCentre();
}

// Each pass checks the version, asks for the code in a new dialog and has it checked; a refused
// code starts the next pass. Cancelling, a refused version, a finished renewal or an exception
// ends the loop.
void RecertMainWindow::on_recertButton_clicked()
{
    // Exceptions must be caught inside the slot, because Qt does not support them passing through
    // its event loop.
    try {
        for (;;) {
            if (!manager_.checkApplicationVersion()) {
                showVersionWarning();
                return;
            }
            RecertificationCodeDialog dialog(this);
            dialog.setPokVisible(manager_.m_isQualified);
            // View 1 without the reset of the start view.
            languageLabel_->hide();
            languageComboBox_->hide();
            titleLabel_->hide();
            installCertButton_->hide();
            recertButton_->show();
            view_ = 1;
            setViewTexts();
            fitAndCentre();
            // Closing the dialog or pressing Escape counts as cancelling too, as any result but
            // Accepted does.
            if (dialog.exec() != QDialog::Accepted) {
                OrvalisMessageBox box(QMessageBox::Warning, title_, tr("Anulowano operację."), QMessageBox::NoButton,
                                      nullptr, kBoxFlags, QMessageBox::NoButton);
                box.exec();
                setViewState(0);
                return;
            }
            if (manager_.checkRecertificationCode(dialog.recertificationCode(), dialog.pokCode())) {
                manager_.recertify();
                setViewState(0);
                return;
            }
        }
    } catch (const RecertificationException &e) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const QString text = QString::fromUtf8(e.what());
        // An empty text means that the window was closed during a service call, so only the view
        // is restored.
        if (!text.isEmpty()) {
            OrvalisMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::NoButton, nullptr, kBoxFlags,
                                  QMessageBox::NoButton);
            box.exec();
        }
        setViewState(0);
    }
}

void RecertMainWindow::on_installCertButton_clicked()
{
    setViewState(2);
    InformationDialog insert(title_, tr("Proszę włożyć kartę."), Next, Card, this, false);
    // Leaving the prompt in any other way skips the installation and returns to the start view
    // without a message.
    if (insert.exec() == QDialog::Accepted) {
        bool installed = false;
        try {
            // The second call is made only when the first returns false; an exception from the
            // first skips it.
            installed = manager_.installCertificateFromServer(true) || manager_.installCertificateFromServer(false);
        } catch (const RecertificationException &e) {
            // A failure shows its text; closed during a service call, the
            // installation ends without a message.
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            const QString text = QString::fromUtf8(e.what());
            if (!text.isEmpty()) {
                OrvalisMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::NoButton, nullptr, kBoxFlags,
                                      QMessageBox::NoButton);
                box.exec();
            }
            setViewState(0);
            return;
        }
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        // Finding no certificate is an ordinary result and not an exception, so it is reported
        // here. After a success this method shows no box of its own.
        if (!installed) {
            OrvalisMessageBox box(QMessageBox::Critical, title_,
                                  tr("Nie znaleziono żadnego certyfikatu dla obecnych kluczy publicznych. Włóż kartę, na "
                                     "którą chcesz nagrać certyfikat!"),
                                  QMessageBox::NoButton, nullptr, kBoxFlags, QMessageBox::NoButton);
            box.exec();
        }
        // Reached whether or not a certificate was found; the failure path above returns before
        // it.
        manager_.m_serviceConnector.init(true);
    }
    setViewState(0);
}
