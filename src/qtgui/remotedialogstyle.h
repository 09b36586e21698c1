#pragma once

// Look shared by the remote signature and remote seal windows: their style
// sheet and the version line under their content.

#include <QString>

// Rules for every widget of the remote-service windows; each window takes
// those that name its widgets.
const QString &remoteDialogStyleSheet();

// "Orvalis Signature 3.9.28.9 © 2026 Dalmoro".
QString remoteDialogVersionText();
