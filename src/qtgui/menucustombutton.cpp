#include "src/qtgui/menucustombutton.h"

#include <QPainter>

namespace {

constexpr int kPictureSide = 64;

}  // namespace

MenuCustomButton::MenuCustomButton(QWidget *parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // Reached by Tab; a click leaves no focus frame on the picture.
    setFocusPolicy(Qt::TabFocus);
}

void MenuCustomButton::setPicture(const QString &path)
{
    try {
        QPixmap loaded(path);
        if (loaded.isNull()) {
            picture = QPixmap();
            picturePresent = false;
            return;
        }
        const int w = loaded.width();
        const int h = loaded.height();
        const QSize target = h < w ? QSize(w / h * kPictureSide, kPictureSide)
                                   : QSize(kPictureSide, h / w * kPictureSide);
        picture = loaded.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        picturePresent = true;
    } catch (...) {
        picture = QPixmap();
        picturePresent = false;
    }
}

void MenuCustomButton::enterEvent(QEvent *event)
{
    hovered = true;
    repaint();
    QPushButton::enterEvent(event);
}

void MenuCustomButton::leaveEvent(QEvent *event)
{
    hovered = false;
    repaint();
    QPushButton::leaveEvent(event);
}

void MenuCustomButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (picturePresent)
        painter.drawPixmap(width() / 2 - (hovered ? 30 : 32), 4, picture);
    if (!caption.isEmpty())
        painter.drawText(10, hovered ? 60 : 68, caption);
}
