/*
 * Gives the renewal dialogs a common look, placement and way of asking or reporting. A dialog
 * calls prepareRecertDialog while building its form, then centreOverParent once it has its size.
 * askCancelRenewal is a Yes/No question built on showRecertBox, which returns the pressed button.
 * Nothing here keeps state between calls.
 */
#include "src/recert/windows/recertdialogstyle.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QIcon>
#include <QUrl>

#include "src/qtgui/orvalismessagebox.h"

namespace {

// "border: none" has to stand before "border-bottom": a later declaration wins, so in the other
// order the bottom line would vanish.
const char kHorizontalStyle[] =
    "QDialog { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #004f87, stop:1 #709ccf);"
    " border: none;"
    " border-bottom: 1px solid qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #777777, stop:0.7 #bbbbbb,"
    " stop:1 #ffffff);"
    " color: #222222; }"
    "QToolButton { background: transparent; color: white; font-weight: bold; border: none; }"
    "QToolButton:hover { border: 1px solid #004080; border-radius: 6px; background: #004f87; }"
    "QLabel { color: white; }";

// Group boxes and labels are transparent here so that the dialog's gradient shows through them.
const char kVerticalStyle[] =
    "QDialog { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #004f87, stop:1 #709ccf);"
    " border: none; color: #222222; }"
    "QToolButton { background: transparent; color: white; font-weight: bold; border: none; }"
    "QToolButton:hover { border: 1px solid #004080; border-radius: 6px; background: #004f87; }"
    "QGroupBox, QGridLayout { background: transparent; border: none; }"
    "QLabel { background: transparent; border: none; color: white; font-weight: bold; }";

}  // namespace

QString recertProgramTitle() { return QCoreApplication::translate("RecertDialogs", kRecertProgramTitle); }

QString recertStyleSheet(RecertGradient gradient) {
    return QString::fromLatin1(gradient == RecertGradient::Horizontal ? kHorizontalStyle : kVerticalStyle);
}

void prepareRecertDialog(QDialog &dialog, RecertGradient gradient) {
    dialog.setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    dialog.setWindowTitle(recertProgramTitle());
    dialog.setStyleSheet(recertStyleSheet(gradient));
    // Changing window flags hides a widget that is already visible, so this belongs in form
    // building, before the dialog is shown.
    dialog.setWindowFlags((dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Dialog);
}

void centreOverParent(QWidget &widget, const QWidget *parent) {
    if (!parent) return;
    const QRect area = parent->geometry();
    // With a parent at left 100, 1000 wide, and a widget 570 wide, x is 100 + 430 / 2 = 315. A
    // widget wider than its parent gets a negative offset and sticks out equally on both sides.
    widget.move(area.left() + (area.width() - widget.width()) / 2, area.top() + (area.height() - widget.height()) / 2);
}

void refitToContents(QWidget &widget) {
    widget.setGeometry(widget.x(), widget.y(), 100, 100);
    widget.adjustSize();
}

QFont recertFont(int points, bool bold) {
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

bool openWithSystemViewer(const QString &path) {
    // fromLocalFile is needed because a plain "C:/..." string would be parsed as a URL with the
    // scheme "c".
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int showRecertBox(QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *parent,
                  QMessageBox::StandardButtons buttons) {
    OrvalisMessageBox box(icon, title.isEmpty() ? recertProgramTitle() : title, text, buttons, parent,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    return box.exec();
}

bool askCancelRenewal(const QString &title) {
    // Any result other than Yes counts as "do not cancel", so dismissing the box keeps the renewal
    // going.
    return showRecertBox(QMessageBox::Question, title,
                         QCoreApplication::translate("RecertDialogs", "Czy chcesz anulować recertyfikację?"), nullptr,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
