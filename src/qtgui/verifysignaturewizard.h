#pragma once

// The verification wizard (verify, decrypt and verify): choose the files,
// see the results, optionally extend the verified signatures to the LONG or
// the archive form.

#include <QStringList>

#include "src/qtgui/orvalisabstractactionwizard.h"

class ConvertLongEndWizardPage;
class ConvertLongStartWizardPage;
class SelectFilesWizardPage;
class VerifyResultWizardPage;

class VerifySignatureWizard : public OrvalisAbstractActionWizard {
    Q_OBJECT
public:
    // `action`: 2 verify, 3 decrypt and verify.
    explicit VerifySignatureWizard(int action, QWidget *parent = nullptr);
    ~VerifySignatureWizard() override;

    void addFiles(QStringList files) override;
    void setDecryptMode(bool on);

    SelectFilesWizardPage *selectPage() const { return selectFilePage; }
    VerifyResultWizardPage *resultPage() const { return verifyResultPage; }
    ConvertLongStartWizardPage *conversionStartPage() const { return convertLongStartPage; }
    ConvertLongEndWizardPage *conversionEndPage() const { return convertLongEndPage; }
    bool archiveMode = false;

public slots:
    void setAccepted() override;
    void setRejected() override;
    void initializePage(int idx) override;
    void nextPageArchiveForm();
    void nextPageLongForm();

private:
    void chooseExtension(bool archive);

    SelectFilesWizardPage *selectFilePage = nullptr;
    VerifyResultWizardPage *verifyResultPage = nullptr;
    ConvertLongStartWizardPage *convertLongStartPage = nullptr;
    ConvertLongEndWizardPage *convertLongEndPage = nullptr;
};
