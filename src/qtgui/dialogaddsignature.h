#pragma once

// The action windows over files that already hold a signature: a parallel
// signature added beside the existing ones, and a signature timestamp added
// to every existing signature.

#include <QString>

#include "src/qtgui/orvalisabstractactiondialog.h"

class DialogAddSignature : public OrvalisAbstractActionDialog {
    Q_OBJECT
public:
    // Reads the profile and makes the engine context; when either fails the
    // window closes itself once the event loop runs.
    explicit DialogAddSignature(QWidget *parent = nullptr);

    QString fileFilter() override;

public slots:
    void startAction() override;
    void showOptionsDialog() override;
    void displayCancelResults();
    void displayResults() override;
};

class DialogTimestamp : public OrvalisAbstractActionDialog {
    Q_OBJECT
public:
    // Touches neither the profile nor the engine context: both at start.
    explicit DialogTimestamp(QWidget *parent = nullptr);

    QString fileFilter() override;

public slots:
    void startAction() override;
    void displayResults() override;
    void displayCancelResults();
};
