/*
 * Runs one blocking operation on a worker thread while a dialog with a dot animation keeps the GUI
 * event loop going. buildForm makes the widgets with plain texts, applyKindTexts overwrites some
 * of them by kind, and startDots starts the animation timer. execWhileWaiting starts the worker
 * and enters exec(); the end of the thread accepts the dialog through a queued slot, while the
 * cancel button sets a shared atomic flag and rejects it. Then finishWorker waits for the thread,
 * so cancelling is cooperative: the operation has to look at its flag, or the wait lasts until it
 * ends by itself.
 */
#include "src/qtgui/cloudacceptondevicedialog.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "src/qtgui/remotedialogstyle.h"

namespace {
constexpr char kZVeraPicture[] = ":/images/images/ic_phone_zvera_waiting.svg";
constexpr char kKLomaPicture[] = ":/images/images/ic_phone_kloma_waiting.svg";
constexpr qreal kDimOpacity = 0.3;
// The animation has four states, so one full round takes 4 * 200 = 800 ms.
constexpr int kDotIntervalMs = 200;

QLabel *formLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

CloudAcceptOnDeviceDialog::CloudAcceptOnDeviceDialog(QWidget *parent, int kind, bool showCancel)
    : QDialog(parent, Qt::WindowFlags()), kind(kind)
{
    setAccessibleName(tr("Uruchom aplikację zVera na swoim telefonie i zatwierdź operację."));
    buildForm();
    setWindowIcon(QIcon(":/images/images/app_icon.png"));
    // Replaces the plain sentence from buildForm with one in rich text. It stays for a kind that
    // applyKindTexts does not know; for kinds 0 and 1 it is overwritten below.
    subtitleLabel->setText(tr("Aby kontynuować, otwórz aplikację <b>zVera</b> na swoim telefonie i zatwierdź operację."));
    connect(cancelButton, &QPushButton::clicked, this, &CloudAcceptOnDeviceDialog::onCancelClicked);
    cancelButton->setVisible(showCancel);
    // With this constraint the window takes the layout's size hint and the user cannot resize it,
    // so the size set in buildForm is a starting value.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setModal(true);
    applyKindTexts();
    // This step reads the same for each kind, so it is set here and not in applyKindTexts. It has
    // to follow buildForm, which creates the label and fills in the version without bold.
    stepText3->setText(tr("Naciśnij <b>Zatwierdź</b>, aby potwierdzić operację."));
    // This replaces the whole flag set given to the base class, so a flag that is to stay must be
    // listed here. Qt hides a visible window when its flags change, which is why this happens
    // before the dialog is shown.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    if (parent) {
        // Centres the dialog on the parent: with a parent at x 100 that is 1000 wide and a dialog
        // 720 wide, the left edge is 100 + (1000 - 720) / 2 = 240. Without a parent the position
        // is left to Qt and the window system.
        const QRect area = parent->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    versionLabel->setText(remoteDialogVersionText());
    startDots();
}

CloudAcceptOnDeviceDialog::~CloudAcceptOnDeviceDialog()
{
    // The thread uses the cancellation flag and the error slot and emits a signal of this object,
    // so it must have ended before the members are destroyed. This blocks if an operation is still
    // running.
    finishWorker();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QCoreApplication::processEvents();
}

// Lays the window out as a grid of three rows: the content with picture and steps, a separator
// line, and the version footer. The constructor's later steps use the labels and the button made
// here, so it must run first.
void CloudAcceptOnDeviceDialog::buildForm()
{
    setObjectName("CloudAcceptOnDeviceDialogClass");
    resize(720, 372);
    setMinimumSize(700, 372);
    setModal(true);
    setStyleSheet(remoteDialogStyleSheet());

    auto *gridLayout2 = new QGridLayout(this);
    gridLayout2->setObjectName("gridLayout_2");
    gridLayout2->setContentsMargins(0, 0, 0, 0);

    auto *contentLayout = new QHBoxLayout;
    contentLayout->setObjectName("contentLayout");
    contentLayout->setSpacing(30);
    contentLayout->setContentsMargins(30, 32, 42, 28);
    auto *phoneInnerLayout = new QVBoxLayout;
    phoneInnerLayout->setObjectName("phoneInnerLayout");
    phoneInnerLayout->setContentsMargins(10, 20, 10, 20);
    phoneImageLabel = formLabel(this, "phoneImageLabel");
    phoneImageLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    phoneImageLabel->setMinimumSize(104, 185);
    phoneImageLabel->setPixmap(QPixmap(kZVeraPicture));
    phoneImageLabel->setScaledContents(false);
    phoneImageLabel->setAlignment(Qt::AlignCenter);
    phoneInnerLayout->addWidget(phoneImageLabel);
    contentLayout->addLayout(phoneInnerLayout);

    auto *rightLayout = new QVBoxLayout;
    rightLayout->setObjectName("rightLayout");
    rightLayout->setSpacing(12);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *titleLabel = formLabel(this, "titleLabel");
    rightLayout->addWidget(titleLabel);
    subtitleLabel = formLabel(this, "subtitleLabel");
    subtitleLabel->setTextFormat(Qt::RichText);
    subtitleLabel->setWordWrap(true);
    rightLayout->addWidget(subtitleLabel);

    auto *stepsFrame = new QFrame(this);
    stepsFrame->setObjectName("stepsFrame");
    stepsFrame->setMinimumHeight(115);
    auto *gridLayout = new QGridLayout(stepsFrame);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setContentsMargins(18, 14, 18, 14);
    static const char *const numNames[] = {"stepNum1", "stepNum2", "stepNum3"};
    static const char *const textNames[] = {"stepText1", "stepText2", "stepText3"};
    // The loop numbers the rows 1 to 3 from indexes 0 to 2. The first and third text labels are
    // kept as members because their texts are changed after the form is built; the second keeps
    // the text it gets here.
    QLabel *stepTexts[3];
    for (int row = 0; row < 3; ++row) {
        QLabel *number = formLabel(stepsFrame, numNames[row]);
        number->setFixedSize(20, 20);
        number->setAlignment(Qt::AlignCenter);
        number->setText(QString::number(row + 1));
        gridLayout->addWidget(number, row, 0);
        stepTexts[row] = formLabel(stepsFrame, textNames[row]);
        stepTexts[row]->setFrameShape(QFrame::NoFrame);
        stepTexts[row]->setTextFormat(Qt::RichText);
        stepTexts[row]->setWordWrap(true);
        gridLayout->addWidget(stepTexts[row], row, 1);
    }
    stepText1 = stepTexts[0];
    stepText3 = stepTexts[2];
    rightLayout->addWidget(stepsFrame);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(0, 10, 0, 0);
    auto *waitingFrame = new QFrame(this);
    waitingFrame->setObjectName("waitingFrame");
    waitingFrame->setMinimumWidth(320);
    auto *bottomLayout = new QHBoxLayout(waitingFrame);
    bottomLayout->setObjectName("bottomLayout");
    bottomLayout->setSpacing(12);
    static const char *const dotNames[] = {"dot1", "dot2", "dot3"};
    for (int i = 0; i < 3; ++i) {
        dots[i] = formLabel(waitingFrame, dotNames[i]);
        bottomLayout->addWidget(dots[i]);
    }
    QLabel *bannerText = formLabel(waitingFrame, "bannerText");
    bannerText->setMinimumWidth(260);
    bannerText->setWordWrap(true);
    bottomLayout->addWidget(bannerText);
    horizontalLayout->addWidget(waitingFrame);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setMinimumSize(40, 38);
    cancelButton->setMaximumWidth(100);
    cancelButton->setCursor(Qt::PointingHandCursor);
    horizontalLayout->addWidget(cancelButton);
    rightLayout->addLayout(horizontalLayout);
    contentLayout->addLayout(rightLayout);
    gridLayout2->addLayout(contentLayout, 0, 0);

    auto *line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMaximumHeight(1);
    gridLayout2->addWidget(line, 1, 0);

    auto *footerLayout = new QHBoxLayout;
    footerLayout->setObjectName("footerLayout");
    footerLayout->setContentsMargins(28, 0, 28, 15);
    footerLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    versionLabel = formLabel(this, "versionLabel");
    versionLabel->setStyleSheet("color: #1a3a6e;");
    footerLayout->addWidget(versionLabel);
    gridLayout2->addLayout(footerLayout, 2, 0);

    // These texts are looked up in the context CloudAcceptOnDeviceDialogClass, whereas tr() in the
    // other methods uses the class's own context. A sentence used in both places needs a
    // translation in each.
    setWindowTitle(QCoreApplication::translate("CloudAcceptOnDeviceDialogClass", "Oczekiwanie na potwierdzenie."));
    titleLabel->setText(QCoreApplication::translate("CloudAcceptOnDeviceDialogClass", "Oczekiwanie na potwierdzenie."));
    subtitleLabel->setText(QCoreApplication::translate(
        "CloudAcceptOnDeviceDialogClass",
        "Aby kontynuować, otwórz aplikację zVera na swoim telefonie i zatwierdź operację."));
    stepText1->setText(QCoreApplication::translate("CloudAcceptOnDeviceDialogClass",
                                                   "Otwórz aplikację zVera lub kLoma na swoim urządzeniu mobilnym."));
    stepTexts[1]->setText(QCoreApplication::translate("CloudAcceptOnDeviceDialogClass",
                                                      "Odszukaj powiadomienie o oczekującej operacji."));
    stepText3->setText(
        QCoreApplication::translate("CloudAcceptOnDeviceDialogClass", "Naciśnij Zatwierdź, aby potwierdzić operację."));
    bannerText->setText(QCoreApplication::translate("CloudAcceptOnDeviceDialogClass",
                                                    "Oczekiwanie na odpowiedź z aplikacji mobilnej…"));
    cancelButton->setText(QCoreApplication::translate("CloudAcceptOnDeviceDialogClass", "Anuluj"));
}

void CloudAcceptOnDeviceDialog::applyKindTexts()
{
    // Another kind is not an error: the texts and the picture set earlier stay as they are.
    if (kind != 0 && kind != 1)
        return;
    const bool seal = kind == 1;
    subtitleLabel->setText(
        seal ? tr("Aby kontynuować, otwórz aplikację <b>kLoma</b> na swoim telefonie i zatwierdź operację.")
             : tr("Aby kontynuować, otwórz aplikację <b>zVera</b> na swoim telefonie i zatwierdź operację."));
    stepText1->setText(seal ? tr("Otwórz aplikację <b>kLoma</b> na swoim urządzeniu mobilnym.")
                            : tr("Otwórz aplikację <b>zVera</b> na swoim urządzeniu mobilnym."));
    // Going through QIcon gives a pixmap made for the label's size, whose minimum is 104 by 185,
    // while the QPixmap in buildForm has the size of the picture itself. setScaledContents is off
    // there, so the label would not scale it.
    const QIcon picture(QString::fromLatin1(seal ? kKLomaPicture : kZVeraPicture));
    phoneImageLabel->setPixmap(picture.pixmap(phoneImageLabel->size()));
}

void CloudAcceptOnDeviceDialog::startDots()
{
    for (int i = 0; i < 3; ++i) {
        // Each label takes ownership of its effect, so the effects go with the labels and need no
        // delete here. They must all exist before the timer starts, because a tick sets the
        // opacity of the three together.
        dotEffects[i] = new QGraphicsOpacityEffect(dots[i]);
        dotEffects[i]->setOpacity(kDimOpacity);
        dots[i]->setGraphicsEffect(dotEffects[i]);
    }
    dotTimer = new QTimer(this);
    dotTimer->setInterval(kDotIntervalMs);
    connect(dotTimer, &QTimer::timeout, this, &CloudAcceptOnDeviceDialog::onDotTimerTick);
    dotTimer->start();
}

void CloudAcceptOnDeviceDialog::onDotTimerTick()
{
    for (QGraphicsOpacityEffect *effect : dotEffects)
        if (!effect)
            return;
    // The index runs through 0 to 3 for three dots, and at 3 no dot matches, which gives a pause
    // with all of them dim. From the initial 0 the first tick gives 1, so the second dot lights
    // first, then the third, then none, then the first.
    animationIndex = (animationIndex + 1) % 4;
    for (int i = 0; i < 3; ++i)
        dotEffects[i]->setOpacity(animationIndex == i ? 1.0 : kDimOpacity);
}

void CloudAcceptOnDeviceDialog::execWhileWaiting(const std::function<void(std::atomic_bool *)> &operation)
{
    // An earlier worker has to be gone before the flag and the error are reset, since it uses
    // both.
    finishWorker();
    cancelled = false;
    operationError = nullptr;
    // The lambda holds its own copy of the operation but reaches the flag and the error through
    // this, so the dialog must outlive the thread.
    worker = QThread::create([this, operation] {
        // Whatever the operation throws goes to the caller, not through the thread.
        try {
            operation(&cancelled);
        } catch (...) {
            operationError = std::current_exception();
        }
        emit callbackFinished();
    });
    // Connected before start() so that the end of a very short operation is not missed. The queued
    // call waits for the event loop of exec(); an accept() made before exec() began would not end
    // it.
    connect(worker, &QThread::finished, this, &CloudAcceptOnDeviceDialog::onCallbackFinished, Qt::QueuedConnection);
    worker->start(QThread::InheritPriority);
    show();
    exec();
    // After a cancel the operation may still be running here. Its end must come before
    // operationError is read: waiting for the thread is what makes that member readable without a
    // lock.
    finishWorker();
    close();
    // The exchange empties the member, so the dialog does not keep the exception after it has been
    // passed on.
    if (std::exception_ptr error = std::exchange(operationError, nullptr))
        std::rethrow_exception(error);
}

void CloudAcceptOnDeviceDialog::finishWorker()
{
    if (!worker)
        return;
    // A thread made by QThread::create runs its function without an event loop, so quit() does not
    // interrupt the operation; wait() is what holds until it returns. The GUI thread is blocked
    // meanwhile and the dots stand still.
    worker->quit();
    worker->wait();
    delete worker;
    worker = nullptr;
}

void CloudAcceptOnDeviceDialog::onCallbackFinished()
{
    // After a cancel the dialog is already rejected, and the thread's finish can still arrive
    // later. Accepting then would turn the result into a success.
    if (!cancelled)
        accept();
}

void CloudAcceptOnDeviceDialog::onCancelClicked()
{
    // The flag goes first because reject() ends exec(), after which execWhileWaiting waits for the
    // operation, and the flag is how the operation learns that it should stop.
    cancelled = true;
    reject();
    close();
}
