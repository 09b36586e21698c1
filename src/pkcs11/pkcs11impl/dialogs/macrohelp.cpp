#include "src/pkcs11/pkcs11impl/dialogs/macrohelp.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgqtunits.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgqtimage.h"
#include "src/pkcs11/pkcs11impl/dialogs/optionsmodel.h"

namespace {

void Place(QWidget *widget, int x, int y, int w, int h)
{
    PlaceInUnits(widget, x, y, w, h);
}

}  // namespace

MacroHelpWindow::MacroHelpWindow(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("203");
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont helpFont("MS Sans Serif");
    helpFont.setPointSize(8);
    setFont(helpFont);
    resize(DlgUnitsOf(font()).X(274), DlgUnitsOf(font()).Y(189));
    QPalette palette = this->palette();
    const QColor text = palette.color(QPalette::ToolTipText), back = palette.color(QPalette::ToolTipBase);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, back);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    setPalette(palette);
    setAutoFillBackground(true);

    auto *icon = new QLabel(this);
    icon->setObjectName("1032");
    Place(icon, 5, 5, 21, 20);
    QPixmap pixmap = CreateIconFromImage(ScreenDepth() > 8 ? 101 : 102, DlgRegion{0, 0, 32, 32},
                                         SysColorWithAlpha(kSysColourInfoBackground), false);
    icon->setPixmap(pixmap);

    auto *title = new QLabel(QString::fromUtf8("Dodatkowe makra dla pliku logowania"), this);
    title->setObjectName("1028");
    QFont titleFont("Arial");
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setPointSizeF(font().pointSizeF() * 3 / 2);
    title->setFont(titleFont);
    Place(title, 38, 5, 231, 20);

    auto *list = new QLabel(QString::fromUtf8(MacroHelpText().c_str()), this);
    list->setObjectName("1029");
    list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    list->setTextFormat(Qt::PlainText);
    Place(list, 5, 29, 264, 128);

    auto *label = new QLabel(QString::fromUtf8("Przykład:"), this);
    label->setObjectName("1033");
    QFont labelFont = font();
    labelFont.setWeight(QFont::DemiBold);
    labelFont.setPointSizeF(font().pointSizeF() * 8 / 7);
    label->setFont(labelFont);
    Place(label, 5, 159, 41, 8);

    example_ = new QLineEdit(this);
    example_->setObjectName("1031");
    example_->setReadOnly(true);
    example_->setFrame(false);
    Place(example_, 5, 171, 264, 13);
}

void MacroHelpWindow::SetExample(const QString &example)
{
    example_->setText(example);
}

void MacroHelpWindow::mousePressEvent(QMouseEvent *)
{
    emit dismissed();
}

void MacroHelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit dismissed();
    else
        QWidget::keyPressEvent(event);
}
