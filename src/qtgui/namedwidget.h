#pragma once

// Forms built in code name their widgets as designer forms do: style sheets
// select them, and tests find them, by these names.

#include <QString>

template <class W>
W *namedWidget(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
