#pragma once

// The installation of a renewed certificate of a remote key: the key
// identifier typed, the certificate fetched from the key service, put into
// the remote-token file and registered in the user's store.

#include <QWidget>

class CloudManager;
class QLabel;
class QLineEdit;
class QToolButton;

class ZVeraInstallCertWidget : public QWidget {
    Q_OBJECT
public:
    ZVeraInstallCertWidget(QWidget *parent, CloudManager *cloudManager);
    ~ZVeraInstallCertWidget() override;

    void clearKeyId();
    void setInstallButtonVisible(bool visible);
    void retranslate();

    struct Form {
        QLabel *titleLabel = nullptr;
        QLabel *subtitleLabel = nullptr;
        QLabel *infoIconLabel = nullptr;
        QLabel *infoLabel = nullptr;
        QLabel *fieldLabel = nullptr;
        QLineEdit *zVeraKeyIdLineEdit = nullptr;
        QLabel *hintLabel = nullptr;
        QToolButton *installButton = nullptr;
    };
    Form *form;

signals:
    void installFinished();
    void cancelClicked();

public slots:
    void on_installButton_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    CloudManager *cloudManager;
};
