/*
 * Turns the picture numbers used by the dialogs and their models into icons and pixmaps. Tree and
 * property pictures come from the standard icons of the current application style, while the
 * banners are painted on the spot, so a QApplication must exist before a call.
 */
#include "csp/dialogs/dialogimages.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace csp {
namespace {

QIcon standard(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

QPixmap banner(const QSize &size, const QString &title) {
    // A default QSize() is -1 by -1 and so invalid; it gives a 390 by 94 banner, the minimum size
    // that both dialogs set.
    QPixmap pixmap(size.isValid() ? size : QSize(390, 94));
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, pixmap.width(), 0);
    gradient.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    gradient.setColorAt(1, QColor(0x6f, 0x9a, 0xd8));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(pixmap.rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    return pixmap;
}

}  // namespace

QIcon treeImage(int image) {
    switch (image) {
    case 0: return standard(QStyle::SP_DriveHDIcon);
    case 1: return standard(QStyle::SP_DriveFDIcon);
    case 2: return standard(QStyle::SP_MessageBoxCritical);
    default: return QIcon();
    }
}

QPixmap propertiesIcon(int number) {
    QIcon icon;
    switch (number) {
    case 100: icon = standard(QStyle::SP_DriveHDIcon); break;
    case 101: icon = standard(QStyle::SP_DriveFDIcon); break;
    case 102: icon = standard(QStyle::SP_MessageBoxCritical); break;
    case 2: icon = standard(QStyle::SP_MessageBoxWarning); break;
    // Numbers without a picture, such as the -1 of empty properties, give a null pixmap, which
    // leaves the label blank.
    default: return QPixmap();
    }
    return icon.pixmap(32, 32);
}

QPixmap selectCardBanner(const QSize &size) { return banner(size, "KALVEX CSP"); }
QPixmap pinBanner(const QSize &size) { return banner(size, QString::fromUtf8("KALVEX CSP - podpis")); }

}  // namespace csp
