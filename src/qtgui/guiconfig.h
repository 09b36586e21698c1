#pragma once

#include <QString>

// The GUI settings of the signing program, read from and written to the
// program key's "Settings" subkey.
class GuiConfig {
public:
    GuiConfig();
    ~GuiConfig();

    // "GuiLang": the interface language, e.g. "pl".
    QString language;
};
