/*
 * Builds a frameless window around one centred, word-wrapped label, using the default text when
 * given none; it has no button, so closing it is left to its opener.
 */
#include "csp/dialogs/waitwindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "csp/dialogs/windowfront.h"

namespace csp {

WaitWindowView::WaitWindowView(const std::string &text, bool topMost, QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("WaitDlg");
    label_ = new QLabel(QString::fromUtf8(text.empty() ? kDefaultText : text.c_str()), this);
    label_->setObjectName("text");
    QFont font("Arial");
    font.setPixelSize(20);
    font.setBold(true);
    label_->setFont(font);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(label_);
    setMinimumWidth(360);
    // Done before the window is shown, since changing window flags hides a visible widget in Qt.
    if (topMost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    cspCenterWindow(this, owner);
}

QString WaitWindowView::text() const { return label_->text(); }

}  // namespace csp
