/*
 * Builds the window's header, page stack and button row and moves the user forward through the
 * pages. The first page is entered through the stack's currentChanged signal and initializeWizard,
 * later ones by nextPage; both paths call enterPage and then initializePage. Close and Cancel go
 * through setRejected to reject, which closes at once when the current page has no run; otherwise
 * it sets closingAfterRun, cancels the run and leaves the final close to closeAfterRun. Pages have
 * to be added with addPage, because it connects the runEnded signal that this delayed close
 * depends on.
 */
#include "src/qtgui/orvalisabstractactionwizard.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "src/qtgui/basictypewizardpage.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalisabstractactiondialog.h"
#include "src/qtgui/orvalisabstractactionwizardpage.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"

namespace {

const char kButtonFrameStyle[] =
    "QGroupBox{\n     background-color: transparent;\n     border: 1px solid grey;\n     border-left:0px;\n"
    "     border-right:0px;\n     border-bottom:0px;\n     border-radius: 0px;\n }";

}  // namespace

OrvalisAbstractActionWizard::OrvalisAbstractActionWizard(QWidget *parent) : QDialog(parent)
{
    buildForm();
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowFlags(Qt::WindowFlags());

    connect(buttonBox->closeButton, &QPushButton::clicked, this, &OrvalisAbstractActionWizard::setRejected);
    connect(buttonBox->cancelButton, &QPushButton::clicked, this, &OrvalisAbstractActionWizard::setRejected);
    // Connected before a subclass can add pages: the first widget put into an empty stack becomes
    // current and emits currentChanged(0), which is what enters the first page.
    connect(stackedWidget, &QStackedWidget::currentChanged, this, &OrvalisAbstractActionWizard::initializeWizard);

    if (QScreen *screen = QApplication::primaryScreen()) {
        const int desktopHeight = screen->availableGeometry().height();
        if (desktopHeight < 900) {
            const int formWidth = width();
            // On an 800-pixel desktop the minimum height becomes 680; on a 600-pixel one it drops
            // to 480, replacing the 550 set in buildForm. adjustSize() may narrow the window, so
            // the width is then raised back to formWidth, capped at the screen's available width.
            setMinimumHeight(desktopHeight - 120);
            adjustSize();
            // Only the height follows the desktop: the toolbar needs the form's width.
            resize(std::min(std::max(width(), formWidth), screen->availableGeometry().width()), height());
        }
    }
    // The remembered frame wins; centring over the parent is the fallback. With the parent's
    // centre at (500, 400), an 810 by 650 window has its own centre at (404, 324) and moves to
    // (96, 76).
    if (!OrvalisAbstractActionDialog::restoreRememberedFrame(*this) && parentWidget()) {
        const QRect over = parentWidget()->frameGeometry();
        move(over.center() - rect().center());
    }
}

OrvalisAbstractActionWizard::~OrvalisAbstractActionWizard() = default;

void OrvalisAbstractActionWizard::buildForm()
{
    setObjectName("OrvalisAbstractActionWizard");
    resize(810, 650);
    setMinimumSize(600, 550);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *logoWidget = new QWidget(this);
    logoWidget->setObjectName("logoWidget");
    logoWidget->setFixedHeight(64);
    QPalette white = logoWidget->palette();
    // Each colour group is set, so the header stays white when the window loses focus or is
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Base, Qt::white);
        white.setColor(group, QPalette::Window, Qt::white);
    }
    logoWidget->setPalette(white);
    logoWidget->setAutoFillBackground(true);
    auto *horizontalLayout = new QHBoxLayout(logoWidget);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(9);
    horizontalLayout->setContentsMargins(18, 0, 18, 0);
    iconLabel = new QLabel(logoWidget);
    iconLabel->setObjectName("iconLabel");
    iconLabel->setFixedSize(48, 48);
    horizontalLayout->addWidget(iconLabel);
    textLabel = new QLabel(logoWidget);
    textLabel->setObjectName("textLabel");
    QFont titleFont = textLabel->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    titleFont.setWeight(QFont::Bold);
    textLabel->setFont(titleFont);
    horizontalLayout->addWidget(textLabel, 1);
    logoLabel = new QLabel(logoWidget);
    logoLabel->setObjectName("logoLabel");
    logoLabel->setFixedSize(100, 29);
    logoLabel->setPixmap(QPixmap(":/images/images/quenzel-logo.png"));
    logoLabel->setScaledContents(true);
    horizontalLayout->addWidget(logoLabel);
    verticalLayout->addWidget(logoWidget);

    auto *line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName("stackedWidget");
    QFont stackFont = stackedWidget->font();
    stackFont.setPointSize(9);
    stackedWidget->setFont(stackFont);
    verticalLayout->addWidget(stackedWidget, 1);

    dynamicLayout = new QVBoxLayout();
    dynamicLayout->setObjectName("dynamicLayout");
    verticalLayout->addLayout(dynamicLayout);

    auto *verticalGroupBox = new QGroupBox(this);
    verticalGroupBox->setObjectName("verticalGroupBox");
    verticalGroupBox->setFixedHeight(60);
    verticalGroupBox->setStyleSheet(kButtonFrameStyle);
    auto *verticalLayout2 = new QVBoxLayout(verticalGroupBox);
    verticalLayout2->setObjectName("verticalLayout_2");
    buttonBox = new QtGuiSignDialogButtonBox(verticalGroupBox);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setMinimumSize(380, 45);
    buttonBox->setStyleSheet(QString());
    buttonBox->setStandardButtons(QDialogButtonBox::NoButton);
    verticalLayout2->addWidget(buttonBox);
    verticalLayout->addWidget(verticalGroupBox);

    OVGuiUtils::setRememberedText(textLabel, "OrvalisAbstractActionWizard", QT_TR_NOOP("Podpis elektroniczny"));
}

void OrvalisAbstractActionWizard::addFiles(QStringList) {}

int OrvalisAbstractActionWizard::addPage(OrvalisAbstractActionWizardPage *page)
{
    // Only a BasicTypeWizardPage has runs, so other pages get no connection. It is made before
    // addWidget, which may already enter the page.
    if (auto *runner = qobject_cast<BasicTypeWizardPage *>(page))
        connect(runner, &BasicTypeWizardPage::runEnded, this, &OrvalisAbstractActionWizard::closeAfterRun);
    return stackedWidget->addWidget(page);
}

int OrvalisAbstractActionWizard::pageCount() const
{
    return stackedWidget->count();
}

int OrvalisAbstractActionWizard::currentIndex() const
{
    return stackedWidget->currentIndex();
}

OrvalisAbstractActionWizardPage *OrvalisAbstractActionWizard::page(int idx) const
{
    // dynamic_cast, because the page class has no Q_OBJECT and qobject_cast needs one. An index
    // outside the stack gives null, so callers test the result.
    return dynamic_cast<OrvalisAbstractActionWizardPage *>(stackedWidget->widget(idx));
}

void OrvalisAbstractActionWizard::setActionTitle(QString actionName)
{
    textLabel->setText(actionName);
    setWindowTitle(OVGuiUtils::windowTitleOf(actionName));
}

void OrvalisAbstractActionWizard::setRememberedActionTitle(const char *context, const char *source)
{
    OVGuiUtils::setRememberedText(textLabel, context, source);
    setWindowTitle(OVGuiUtils::windowTitleOf(textLabel->text()));
}

void OrvalisAbstractActionWizard::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The label is null until buildForm has made it, and a change event may come earlier.
    if (event->type() != QEvent::LanguageChange || !textLabel)
        return;
    OVGuiUtils::retranslateRemembered(textLabel);
    // A window still carrying the application title has had no action title set, so it keeps that
    // one.
    if (windowTitle() != QString::fromUtf8(kApplicationTitle))
        setWindowTitle(OVGuiUtils::windowTitleOf(textLabel->text()));
}

void OrvalisAbstractActionWizard::setActionIcon(QString iconPath)
{
    iconLabel->setPixmap(QPixmap(iconPath).scaled(42, 42, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void OrvalisAbstractActionWizard::nextPage()
{
    if (closingAfterRun)
        return;
    // The answer of leavePage is ignored, and it is called before the range check, so the last
    // page receives it too.
    if (OrvalisAbstractActionWizardPage *current = page(stackedWidget->currentIndex()))
        current->leavePage();
    const int next = stackedWidget->currentIndex() + 1;
    if (next >= stackedWidget->count())
        return;
    stackedWidget->setCurrentIndex(next);
    // initializeWizard ignores every index but 0, so the signal from setCurrentIndex does not
    // enter this page; it has to be done here, and happens once.
    if (OrvalisAbstractActionWizardPage *entered = page(next))
        entered->enterPage();
    initializePage(next);
}

void OrvalisAbstractActionWizard::initializeWizard(int idx)
{
    if (idx != 0)
        return;
    if (OrvalisAbstractActionWizardPage *current = page(stackedWidget->currentIndex()))
        current->enterPage();
    initializePage(0);
}

void OrvalisAbstractActionWizard::setAccepted()
{
    done(1);
}

void OrvalisAbstractActionWizard::setRejected()
{
    reject();
}

// Only the page on show is asked; a page of another type counts as not running.
BasicTypeWizardPage *OrvalisAbstractActionWizard::runningPage() const
{
    auto *current = qobject_cast<BasicTypeWizardPage *>(stackedWidget->currentWidget());
    return current && current->isRunning() ? current : nullptr;
}

void OrvalisAbstractActionWizard::reject()
{
    BasicTypeWizardPage *running = runningPage();
    if (!running) {
        QDialog::reject();
        return;
    }
    // Set before cancelForClose, since a runEnded emitted inside that call would otherwise find
    // the flag false and leave the wizard open. It is not cleared again, so nextPage stays
    // refused.
    closingAfterRun = true;
    running->cancelForClose();
    if (!running->taskInFlight())
        hide();
}

// After an ordinary run the flag is false and the wizard stays open. The base reject is called
// directly, so runningPage() is not consulted again from within the page's own signal. It also
// gives the rejected result, which the plain hide() in reject does not.
void OrvalisAbstractActionWizard::closeAfterRun()
{
    if (closingAfterRun)
        QDialog::reject();
}

void OrvalisAbstractActionWizard::initializePage(int) {}

void OrvalisAbstractActionWizard::hideEvent(QHideEvent *event)
{
    // Any way of hiding the wizard comes through here, including the early hide() in reject, so
    // the next action window can open at the same place.
    OrvalisAbstractActionDialog::rememberFrame(*this);
    QDialog::hideEvent(event);
}
