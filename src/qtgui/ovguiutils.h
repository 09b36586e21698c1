#pragma once

// Helpers of the signing program's windows (the remembered folder of the
// file dialogs).

#include <QString>

class OVGuiUtils {
public:
    // The remembered folder for file dialogs; Documents when none is set or
    // it no longer exists.
    static QString documentsDir();
    // Remembers a folder for the next file dialog (Documents when empty or missing).
    static void setDocumentsDir(const QString &folder);
};
