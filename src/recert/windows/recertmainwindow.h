#pragma once

// The renewal program's start window, run modally by main: renewing a
// certificate or installing one that waits on the server, the interface
// language, the minimum-version check and the update question. It owns the
// run's RecertificationManager; every dialog of a run has it as parent.

#include <QDialog>
#include <QString>

#include "src/recert/manager/recertificationmanager.h"

class QComboBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QToolButton;

class RecertMainWindow : public QDialog {
    Q_OBJECT
public:
    // Asks the renewal service for its parameters: a failure throws
    // RecertificationException.
    explicit RecertMainWindow(const QString &title, QWidget *parent = nullptr);
    ~RecertMainWindow() override;

    // The program's translators (one pair for the process) and the default
    // locale for `code`; the start installs them before its first box.
    static void installLanguage(const QString &code);
    // installLanguage, the manager's language and dictionary, the form's
    // texts, the code stored for the signing program too.
    void applyLanguage(const QString &code);
    // 0 start (the manager reset), 1 renewal running, 2 installation running.
    void setViewState(int state);

    RecertificationManager &manager() { return manager_; }

public slots:
    void on_recertButton_clicked();
    void on_installCertButton_clicked();
    void setLanguage_clicked(int index);
    void on_httpDone(QNetworkReply *reply);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateUi();
    // The start view's button texts, each wholly shown.
    void setStartTexts();
    // The texts of the view shown (0 start, 1 renewal, 2 installation).
    void setViewTexts();
    void fitAndCentre();
    void showVersionWarning();

    QNetworkAccessManager *networkManager_ = nullptr;
    QLabel *languageLabel_ = nullptr;
    QComboBox *languageComboBox_ = nullptr;
    QLabel *titleLabel_ = nullptr;
    QToolButton *recertButton_ = nullptr;
    QToolButton *installCertButton_ = nullptr;
    RecertificationManager manager_;
    QString title_;
    int view_ = 0;
};
