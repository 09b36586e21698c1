#include "src/pkcs11/pkcs11impl/dialogs/pindialog.h"

#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "libalispp/labasic/lasecure.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgqtunits.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgqtimage.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgtexts.h"
#include "src/pkcs11/pkcs11impl/dialogs/lockkeys.h"

namespace {

QString U(const char *text) { return QString::fromUtf8(text); }

template <class W>
W *Control(QWidget *parent, const char *id, int x, int y, int w, int h)
{
    W *widget = new W(parent);
    widget->setObjectName(id);
    PlaceInUnits(widget, x, y, w, h);
    return widget;
}

}  // namespace

QString ProcessCommandLine()
{
    QFile file("/proc/self/cmdline");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    bytes.replace('\0', ' ');
    return QString::fromLocal8Bit(bytes);
}

P11PinDialog::P11PinDialog(const P11PinRequest &request, CK_ULONG maxLength, QWidget *owner)
    : QDialog(owner), model_(request, maxLength)
{
    setObjectName("202");
    if (!owner)
        setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    setWindowTitle(U(kTextPinCaption));
    QFont dialogFont("MS Sans Serif");
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    auto *frame = Control<QFrame>(this, "1005", 7, 7, 288, 60);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    banner_ = Control<QLabel>(this, "1010", 7, 7, 288, 60);
    banner_->setGeometry(frame->geometry().adjusted(2, 2, -2, -2));
    banner_->setScaledContents(true);

    auto *explanation = Control<QLabel>(this, "1019", 7, 71, 288, 20);
    explanation->setWordWrap(true);
    explanation->setText(model_.HasExplanation()
                             ? U(request.explanation)
                             : U("Komentarz, zazwyczaj dosyć krótki, co najwyżej na dwa wiersze"));
    auto *prompt = Control<QLabel>(this, "1018", 19, 95, 128, 17);
    prompt->setWordWrap(true);
    prompt->setText(model_.HasPrompt() ? U(request.prompt)
                                       : U("Podaj PIN do \"bezpiecznego podpisu elektronicznego\":"));
    pin_ = Control<QLineEdit>(this, "1016", 149, 97, 68, 12);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setMaxLength(model_.MaxLength());
    auto *group = Control<QGroupBox>(this, "1027", 7, 119, 288, 28);
    group->setTitle(U("Aplikacja:"));
    auto *commandLine = Control<QLineEdit>(this, "1034", 12, 130, 276, 12);
    commandLine->setReadOnly(true);
    commandLine->setText(ProcessCommandLine());

    auto *ok = Control<QPushButton>(this, "1", 192, 157, 50, 14);
    ok->setText(U("OK"));
    ok->setDefault(true);
    auto *cancel = Control<QPushButton>(this, "2", 245, 157, 50, 14);
    cancel->setText(U("Anuluj"));
    connect(ok, &QPushButton::clicked, this, &P11PinDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &P11PinDialog::reject);

    const DlgUnits units = DlgUnitsOf(font());
    int height = units.Y(177);
    if (!model_.HasExplanation()) {
        explanation->hide();
        const int shift = explanation->height();
        for (QWidget *widget : std::initializer_list<QWidget *>{prompt, pin_, ok, cancel, group, commandLine})
            widget->move(widget->x(), widget->y() - shift);
        height -= shift;
    }

    // The two warning pairs, beside the buttons' row.
    const int left = frame->x();
    for (const char *id : {"1023", "1026"}) {
        auto *icon = Control<QLabel>(this, id, 0, 0, 0, 0);
        icon->setGeometry(left, ok->y() + (ok->height() - 20) / 2, 20, 20);
        icon->hide();
    }
    for (const char *id : {"1024", "1025"}) {
        auto *text = Control<QLabel>(this, id, 0, 0, 0, 0);
        text->setGeometry(left + 24, ok->y(), ok->x() - 5 - (left + 24), ok->height());
        text->hide();
    }
    findChild<QLabel *>("1024")->setText(U("CAPS LOCK jest włączony"));
    findChild<QLabel *>("1025")->setText(model_.HasWarning() ? U(request.warning) : U("UWAGA !!!"));
    if (model_.HasWarning()) {
        findChild<QLabel *>("1026")->show();
        findChild<QLabel *>("1025")->show();
    }
    setFixedSize(units.X(301), height);
    LoadImages();

    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        const QRect over = owner ? owner->frameGeometry() : screen->geometry();
        std::int32_t x = 0, y = 0;
        CentreOver(DlgRect{over.x(), over.y(), over.width(), over.height()}, width(), this->height(),
                   DlgRect{work.x(), work.y(), work.width(), work.height()}, x, y);
        move(x, y);
    }
    pin_->setFocus();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &P11PinDialog::CheckCapsLock);
    timer_->start(500);
}

P11PinDialog::~P11PinDialog()
{
    timer_->stop();
    WipeTyped();
}

void P11PinDialog::LoadImages()
{
    const std::uint32_t face = SysColorWithAlpha(kSysColourButtonFace);
    banner_->setPixmap(LoadBanner(banner_->size(), face));
    const bool deep = ScreenDepth() > 8;
    const struct {
        const char *id;
        int left;
        QStyle::StandardPixmap fallback;
    } icons[] = {{"1023", 60, QStyle::SP_MessageBoxInformation}, {"1026", 80, QStyle::SP_MessageBoxWarning}};
    for (const auto &icon : icons) {
        QPixmap pixmap = CreateIconFromImage(deep ? 103 : 104, DlgRegion{icon.left, 0, icon.left + 20, 20}, face, false);
        if (pixmap.isNull())
            pixmap = style()->standardIcon(icon.fallback).pixmap(20, 20);
        findChild<QLabel *>(icon.id)->setPixmap(pixmap);
    }
}

void P11PinDialog::CheckCapsLock()
{
    if (!model_.CapsLockChanged(LockKeyOn(LockKey::CapsLock)))
        return;
    findChild<QLabel *>("1026")->setVisible(model_.WarningVisible());
    findChild<QLabel *>("1025")->setVisible(model_.WarningVisible());
    findChild<QLabel *>("1023")->setVisible(model_.CapsLockVisible());
    findChild<QLabel *>("1024")->setVisible(model_.CapsLockVisible());
}

void P11PinDialog::accept()
{
    if (pin_->text().isEmpty()) {
        QMessageBox::critical(this, windowTitle(), U(kTextPinMissing));
        pin_->setFocus();
        return;
    }
    QString text = pin_->text().left(kPinMaxTypedChars);
    WipeTyped();
    typed_ = text.toUtf8();
    text.fill(QChar(0));
    pin_->clear();
    QDialog::accept();
}

void P11PinDialog::TakePin(CK_BYTE *buffer, CK_ULONG *length)
{
    PinPromptModel::HandOver(typed_.constData(), std::size_t(typed_.size()), buffer, length);
    WipeTyped();
}

void P11PinDialog::WipeTyped()
{
    if (!typed_.isEmpty())
        laSecureZero(typed_.data(), std::size_t(typed_.size()));
    typed_.clear();
}

void P11PinDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void P11PinDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        LoadImages();
}
