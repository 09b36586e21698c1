// STAND-IN (removed at merge): an empty action column that only keeps its
// view; the real column with its buttons replaces it.

#include "src/qtgui/orvalismaingbox.h"

OrvalisMainGBox::OrvalisMainGBox(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("OrvalisMainGBox"));
    setStyleSheet(QStringLiteral("QGroupBox { border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #004f87, stop:1 #709ccf); }"));
}

void OrvalisMainGBox::showView(int viewIdx)
{
    currentView_ = viewIdx;
}
