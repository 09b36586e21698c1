#pragma once

// The GUI settings of the signing program, read from and written to the
// program key's "Settings" subkey.
class GuiConfig {
public:
    GuiConfig();
    ~GuiConfig();

    int pinQueryType = 0;
    int keepPinSeconds = 0;
};
