#pragma once

// The verification result page of the verification and countersignature
// wizards: the result tree, the choice of a long-term extension, and the
// countersignature run.

#include <QStringList>

#include "src/qtgui/basictypewizardpage.h"

class VerifyResultWizardPage : public BasicTypeWizardPage {
    Q_OBJECT
public:
    explicit VerifyResultWizardPage(QWidget *parent = nullptr);

    // Keeps the icon a failed file's entry brought along.
    void showStoredResults() override;

    // The eligible files of the top-level entries; releases their message
    // information. Returns the number of entries visited.
    int collectConversionFiles(QStringList &files);
    // True when a top-level entry carries a file's task (the others are files
    // that failed or were skipped before their verification).
    bool hasFileTasks() const;

    // 1 in the verification wizard, 2 in the countersignature wizard.
    int wizardKind = 0;
    bool longFormPossible = false;
    bool archiveFormPossible = false;

signals:
    void verifiedFilesListSet(QStringList &verFileList);

public slots:
    void deleteUserData();
    void initializePage() override;
    void startCountersing();
    void startSelectConversionFiles();
    void onCreatePdfRaportAction();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts of the time-stamp warning, once it is shown.
    void showWarningTexts();

    bool warningShown = false;
};
