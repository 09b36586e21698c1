#pragma once

// The first page of the verification and countersignature wizards: the
// user fills the file list, the Verify button runs one verification task
// per file.

#include <QStringList>

#include "src/qtgui/basictypewizardpage.h"

class SelectFilesWizardPage : public BasicTypeWizardPage {
    Q_OBJECT
public:
    explicit SelectFilesWizardPage(QWidget *parent = nullptr);

    void addFiles(QStringList files);
    void setFileFilter(QStringList filters);
    // The file dialog's filters: signed files (with or without PDF), then
    // every file.
    static QStringList fileFilters(bool signedFiles, bool withPdf);
    // Options and toolbar for the running action; repeated after a wizard
    // has changed it.
    void prepareAsFileSelection();

    // 1 in the verification wizard, 2 in the countersignature wizard.
    int wizardKind = 1;
    // Decrypt and verify: the PIN is always asked.
    bool decryptMode = false;

public slots:
    void startVerify();
};
