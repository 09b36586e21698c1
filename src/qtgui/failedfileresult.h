#pragma once

// The result of a file for which no task could be prepared: a file entry
// with the error text of its code under it, as the next page lists it.

#include <QString>

#include "src/qtgui/ovevents.h"

// `statusIcon`: the entry shows the yellow document for 208, the red one
// for any other code; without it the entry has no icon.
OVResultEvent failedFileResult(const QString &path, int code, int action, bool statusIcon);
