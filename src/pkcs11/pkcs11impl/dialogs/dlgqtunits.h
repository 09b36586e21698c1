#pragma once

// The dialog units of a Qt font.

#include <QFont>
#include <QFontMetrics>

#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"

inline DlgUnits DlgUnitsOf(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return DlgUnits{(letters / 26 + 1) / 2, metrics.height()};
}

// Places a widget by dialog units of its parent's font.
inline void PlaceInUnits(QWidget *widget, int x, int y, int w, int h)
{
    const DlgUnits units = DlgUnitsOf(widget->parentWidget() ? widget->parentWidget()->font() : widget->font());
    widget->setGeometry(units.X(x), units.Y(y), units.X(w), units.Y(h));
}
