#pragma once

// The module's options: which exist, where they are read from, and how they
// are applied to the card-token layer and the application object.

#include <cstdint>
#include <string>

#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"

class CfgIniFile;

class CfgPkcs11ApiConfig : public CfgManager {
public:
    // The one object of the process.
    static CfgPkcs11ApiConfig &Instance();

    CfgPkcs11ApiConfig() = default;
    ~CfgPkcs11ApiConfig() override;

    bool Read() override;
    // Sets the registry key, declares the options and sections and builds
    // the source list: the module configuration file beside the program or
    // the module with the sources it names, else (or when it asks for them)
    // the machine's and the user's registry keys.
    bool DeclareOptions() override;

    // Applies the options; always 1.
    int Configure();
    // Undoes Configure.
    void Release();

    // Empty while logging is off.
    const std::string &GetExpandedLogFileName() const { return expandedLogFileName_; }
    // The VididMsgBox switch as last configured.
    bool GetAssertMessageBox() const { return assertMessageBox_; }

private:
    // The module configuration file, loaded and marked admin, or none.
    CfgIniFile *FindModuleConfigFile();
    // Appends the sources the file's AddConfig entries name; false when one
    // cannot be made. `named` tells whether there was an entry.
    bool AddNamedSources(CfgIniFile &file, bool &named);
    bool AddNamedSource(const char *text, const CfgParamAndValue *adminOverride);
    bool AddStandardSources();
    // The Apps subsection matching the program path best, or none.
    const char *ChooseApplicationSection() const;
    void ConfigureReaders(const char *appSection);

    std::string expandedLogFileName_;
    CfgIniFile *moduleFile_ = nullptr;
    bool ownsModuleFile_ = false;
    bool assertMessageBox_ = false;
};
