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
class OrvalisAbstractActionWizard;
class InstanceHandover;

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
    // Files handed over by a second start: added to the open action window
    // of that action when it is idle, or opened in their window from the
    // main window; false when they were not taken. The window gets them
    // once the event loop runs again, after the second start's answer.
    bool takeHandedFiles(int action, const QStringList &handed);

    QStringList files;
    OrvalisMessageBox *messageBox = nullptr;
    // The main window (an OrvalisMainDialog).
    QWidget *mainDialog = nullptr;
    QDialog *actionDialog = nullptr;
    OrvalisAbstractActionWizard *actionWizard = nullptr;
    QWidget *diagnosticsWindow = nullptr;
    QTranslator appTranslator;
    QTranslator qtTranslator;
    QSharedPointer<QObject> infoDialog;
    std::unique_ptr<QMutex> diagnosticsMutex;
    int lastSignDialogY = -1;
    // The running instance's end of the handover (null in a second start).
    InstanceHandover *handover = nullptr;

public slots:
    void actionDialogClosed(int result);
    void actionAppClosing();
    void setLanguage(const QString &language);
    void onAppClosing();

private:
    void applyLanguage(const QString &language);
    // The box of a start that finds another instance, its files handed over
    // first; false (no box) when the running instance took them.
    bool showSecondStartBox(int action);
    // The window of `action` (recorded as the action window), or null when
    // the action has none.
    QDialog *makeFileWindow(int action);
    // Gives `windowFiles` to a window made by makeFileWindow, now or, for
    // handed-over files, once the event loop runs again.
    void giveFiles(QDialog *window, const QStringList &windowFiles);
    void giveFilesLater(QDialog *window, const QStringList &handed);
    // Shows a window opened from the main window and connects its end.
    void showActionWindow(QDialog *window);
};

// The name of the program's single-instance mark and of its handover socket.
inline constexpr char kSignerInstanceName[] = "ORVALIS_SIGNATURE_SINGLE_INSTANCE_MUTEX";

// The program's single-instance mutex, made on first use; the program makes
// it during static initialisation.
SingleInstanceMutex &signerInstanceMutex();
