/*
 * Declares the wizard and its outcome page; the wizard creates its three pages once and keeps
 * pointers to them for wiring signals and for the accessors.
 */
#pragma once

// The countersignature wizard: choose the signed files, see their
// verification, countersign every signature, see where each file went.

#include <QStringList>

#include "src/qtgui/basictypewizardpage.h"
#include "src/qtgui/orvalisabstractactionwizard.h"

// Only pointers to these pages are used here, so the full types are needed just in the source
// file.
class SelectFilesWizardPage;
class VerifyResultWizardPage;

// One line per countersigned file.
class ContrSignResultWizardPage : public BasicTypeWizardPage {
    Q_OBJECT
public:
    explicit ContrSignResultWizardPage(QWidget *parent = nullptr);

    void showStoredResults() override;

public slots:
    void validatePage() override;
};

class ContrSignatureWizard : public OrvalisAbstractActionWizard {
    Q_OBJECT
public:
    explicit ContrSignatureWizard(QWidget *parent = nullptr);
    ~ContrSignatureWizard() override;

    void addFiles(QStringList files) override;

    // The three accessors hand out the wizard's own pages; a caller must not delete them.
    SelectFilesWizardPage *selectPage() const { return selectFilePage; }
    VerifyResultWizardPage *resultPage() const { return verifyResultPage; }
    ContrSignResultWizardPage *countersignaturePage() const { return contrResultPage; }

public slots:
    void setAccepted() override;
    void setRejected() override;
    void initializePage(int idx) override;
    void showOptionsDialog();

private:
    // Set in the constructor and passed to addPage; the destructor does not delete them itself.
    SelectFilesWizardPage *selectFilePage = nullptr;
    VerifyResultWizardPage *verifyResultPage = nullptr;
    ContrSignResultWizardPage *contrResultPage = nullptr;
};
