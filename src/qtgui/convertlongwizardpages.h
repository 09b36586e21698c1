#pragma once

// The last two pages of the verification wizard: the verified files that may
// be extended to the LONG or the archive form, each with a check box, and the
// outcome of the conversion per file.

#include <QStringList>

#include "src/qtgui/basictypewizardpage.h"

class ConvertLongStartWizardPage : public BasicTypeWizardPage {
    Q_OBJECT
public:
    explicit ConvertLongStartWizardPage(QWidget *parent = nullptr);

    // Lists `files`, every one ticked; stored results are not shown here.
    void showStoredResults() override;

    // The archive form when true, the LONG form otherwise.
    bool archive = false;

public slots:
    void setFiles(QStringList &fileList);
    // Runs one conversion per ticked file, then moves the wizard on.
    void startConversion();

protected:
    QStringList files;
};

class ConvertLongEndWizardPage : public BasicTypeWizardPage {
    Q_OBJECT
public:
    explicit ConvertLongEndWizardPage(QWidget *parent = nullptr);

    void showStoredResults() override;

    bool archive = false;

public slots:
    void initializePage() override;
};
