#pragma once

// Placing the provider's windows: brought to the front (top-most when the
// setting DisplayWindowsTopMost asks for it) and centred on their owner or,
// without one, on the screen.

class QWidget;

namespace csp {

void cspBringWindowToFront(QWidget *window, bool topMost);
void cspCenterWindow(QWidget *window, const QWidget *owner);

}  // namespace csp
