#pragma once

// The activation of this computer as a device of the remote signature (or
// seal) service for one key: the key's certificate fetched, a new device id
// asked for and waited on while the owner approves it on the phone, the
// token written into the remote-token file and the certificate registered.

#include <QWidget>

#include <atomic>
#include <string>

class CloudManager;
class QLabel;
class QLineEdit;
class QToolButton;

class CloudActivationWidget : public QWidget {
    Q_OBJECT
public:
    CloudActivationWidget(QWidget *parent, CloudManager *cloudManager);
    ~CloudActivationWidget() override;

    void retranslate();
    void setActivateButtonVisible(bool visible);
    void clearKeyId();

    // The service exchange of one activation, run on the waiting dialog's
    // thread: a new device id, then its state once a second until it is
    // decided, a query fails or `stop` is set (seen within `pollSlice`).
    struct Run {
        bool failed = false;
        std::string message;
        std::string deviceIdInternalId;
        std::string keyId;
        std::string deviceName;
        std::string description;
        std::string devId;
    };
    static void runWorker(CloudManager &manager, Run &run, const std::atomic_bool &stop);

    // The computer's host name; "Windows" when it cannot be read.
    static QString computerName();

    struct Form {
        QLabel *titleLabel = nullptr;
        QLabel *subtitleLabel = nullptr;
        QLabel *infoIconLabel = nullptr;
        QLabel *infoLabel = nullptr;
        QLabel *fieldLabel = nullptr;
        QLineEdit *friendlyComputerNameLineEdit = nullptr;
        QLabel *hintLabel = nullptr;
        QLabel *fieldLabel_2 = nullptr;
        QLineEdit *zVeraKeyIdLineEdit = nullptr;
        QLabel *hintLabel_2 = nullptr;
        QLabel *fieldLabel_3 = nullptr;
        QLineEdit *descriptionTextEdit = nullptr;
        QLabel *hintLabel_3 = nullptr;
        QToolButton *activateButton = nullptr;
    };
    Form *form;
    std::string configurationPath;

signals:
    void activationFinished();
    void cancelClicked();

public slots:
    void activate();
    void on_activateButton_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateActivateButton();
    CloudManager *cloudManager;
};
