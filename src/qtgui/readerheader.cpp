/*
 * Chooses a caption and a picture by searching the slot description for known marks, then puts
 * both on the caller's labels.
 */
#include "src/qtgui/readerheader.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>

void setReaderHeader(QLabel &caption, QLabel &graphic, const QString &description, const char *context)
{
    QString image = QStringLiteral(":/images/images/reader.png");
    QString title = QCoreApplication::translate(context, "Czytnik");
    // The search is case-sensitive and zVera is tested first, so a description with both marks
    // counts as zVera.
    if (description.contains(QLatin1String("zVera"))) {
        title = QCoreApplication::translate(context, "Nośnik klucza");
        image = QStringLiteral(":/images/images/zVera.svg");
    } else if (description.contains(QLatin1String("kLoma"))) {
        title = QCoreApplication::translate(context, "Nośnik klucza");
        image = QStringLiteral(":/images/images/kLoma.svg");
    }
    caption.setText(title);
    graphic.setPixmap(QIcon(image).pixmap(graphic.size()));
    graphic.setFixedSize(24, 24);
}
