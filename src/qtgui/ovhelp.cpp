/*
 * Deletes the held help window when it is replaced, reported closed, or its owner dies.
 */
#include "src/qtgui/ovhelp.h"

#include <QWidget>

OVHelp::~OVHelp() { delete window; }

void OVHelp::setHelpWindow(QWidget *newWindow)
{
    if (newWindow == window)
        return;
    delete window;
    window = newWindow;
}

void OVHelp::onOrvalisHelpClosed()
{
    delete window;
    // Cleared so that the destructor does not delete the window again.
    window = nullptr;
}
