#pragma once

// The signing program's application object: the command line, the choice of
// the first window, the single-instance test, the interface language and the
// orderly end of the process.

#include <QApplication>
#include <QSharedPointer>
#include <QStringList>
#include <QTranslator>

#include <memory>

class OrvalisMessageBox;
class SingleInstanceMutex;
class QDialog;
class QMutex;
class QWizard;

class OrvalisSignatureGui : public QApplication {
    Q_OBJECT
public:
    OrvalisSignatureGui(int &argc, char **argv);
    ~OrvalisSignatureGui() override;

    // Sets the GUI context's action and `files` from the arguments.
    void parseArguments(int argc, char **argv);
    // The start-up after construction; true when an event loop is to run.
    bool run();
    // Deletes the open action window, wizard and diagnostics window.
    void closeActionWindows();
    // The signing window (seal mode with `seal`), or in its XML-documents
    // mode, opened from the main window.
    void openSignDialog(bool seal);
    void openXmlSignDialog();
    void openTimestampDialog();
    void openVerifyWizard();
    void openUnprotectWizard();
    void openContraSignatureWizard();
    void openDiagnosticsWindow();

    QStringList files;
    OrvalisMessageBox *messageBox = nullptr;
    QDialog *mainDialog = nullptr;
    QDialog *actionDialog = nullptr;
    QWizard *actionWizard = nullptr;
    QWidget *diagnosticsWindow = nullptr;
    QTranslator appTranslator;
    QTranslator qtTranslator;
    QSharedPointer<QObject> infoDialog;
    std::unique_ptr<QMutex> diagnosticsMutex;
    int lastSignDialogY = -1;

public slots:
    void actionDialogClosed(int result);
    void actionAppClosing();
    void setLanguage(const QString &language);
    void onAppClosing();

private:
    void applyLanguage(const QString &language);
    // Where a window of the program is not there yet: its error box, and
    // the main window back.
    void windowNotThere();
};

// The program's single-instance mutex, made on first use; the program makes
// it during static initialisation.
SingleInstanceMutex &signerInstanceMutex();
