/*
 * Builds, centres and paints the wait box in its constructor, so that creating the object before
 * blocking work is enough; the destructor undoes the cursor change. Override cursors form a stack
 * in Qt, so each push needs its pop.
 */
#include "src/qtgui/pleasewaitdialog.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char kStyle[] =
    "QDialog { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #004f87, stop:1 #709ccf);"
    " border: none; }\n"
    "QGroupBox, QGridLayout { background: transparent; border: none; }\n"
    "QToolButton { background: transparent; color: white; font-weight: bold; border: none; margin: 0px; }\n"
    "QToolButton:hover { border: 1px solid #004080; border-radius: 6px; background: #004f87; }\n"
    "QLabel { background: transparent; color: white; font-weight: bold; margin: 0px; }\n";

}  // namespace

PleaseWaitDialog::PleaseWaitDialog(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setObjectName("PleaseWaitDialog");
    setFixedSize(340, 150);
    setWindowTitle(tr("PleaseWaitDialog"));
    ui.verticalLayout = new QVBoxLayout(this);
    ui.verticalLayout->setObjectName("verticalLayout");
    ui.verticalLayout->setSpacing(6);
    ui.verticalLayout->setContentsMargins(11, 11, 11, 11);
    ui.label = new QLabel(this);
    ui.label->setObjectName("label");
    QFont font = ui.label->font();
    font.setPointSize(30);
    font.setBold(true);
    ui.label->setFont(font);
    ui.label->setText(tr("Proszę czekać..."));
    ui.verticalLayout->addWidget(ui.label);
    setStyleSheet(kStyle);

    // Set before show(), since changing the flags of a visible widget hides it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // From here the layout's size hint decides the size, replacing the 340 by 150 set above.
    ui.verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    // The fixed-size layout fits the dialog to the text now, so that it is
    // centred with the size it shows.
    ui.verticalLayout->activate();
    if (parent) {
        const QRect area = parent->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    show();
    // The caller's work blocks the event loop, so the box has to be painted now. Other pending
    // events are handled as well, and their slots may run inside this constructor.
    QApplication::processEvents();
}

PleaseWaitDialog::~PleaseWaitDialog()
{
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
}
