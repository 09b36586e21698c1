#pragma once

// The new certificate goes to the remote signature service: step 0 tells the
// user to install the phone application and read the QR code of the
// application, step 1 asks for the six-character install code it shows.
// exec() is 1 only after a valid code. A cancel the user confirms closes the
// dialog with exec() 0 and cancelled() set; the caller then raises
// RecertificationException "Anulowano operację." (raiseIfCancelled), so
// that no exception crosses Qt's event loop.

#include <QDialog>
#include <QString>

class RecertZVeraActivationDialog : public QDialog {
    Q_OBJECT
public:
    RecertZVeraActivationDialog(const QString &applicationPath, QWidget *parent);

    QString installCode() const { return installCode_; }
    int step() const { return step_; }
    bool cancelled() const { return cancelled_; }
    // Throws RecertificationException "Anulowano operację." after a
    // confirmed cancel.
    void raiseIfCancelled() const;

    // Six characters that convert as a whole to a decimal integer.
    static bool installCodeValid(const QString &code);

public slots:
    // Asks "Czy chcesz anulować recertyfikację?"; Yes closes the dialog as
    // cancelled, No keeps it as it is.
    void reject() override;
    void cancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_nextButton_clicked();
    void on_backButton_clicked();
    void on_showContractButton_clicked();

private:
    void buildForm();
    void layOutStep();

    int step_ = 0;
    QString installCode_;
    QString applicationPath_;
    QWidget *parent_;
    bool cancelled_ = false;
};
