#pragma once

// The about page of the settings: product, version, build and maker, the
// automatic check at start-up and the check on demand.

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

class UpdateWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWidget(QWidget *parent = nullptr);
    ~UpdateWidget() override;

    // The check box into GuiCheckUpdate; true.
    bool save();

    QNetworkAccessManager *networkManager() const { return manager_; }

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_checkUpdateButton_clicked();
    void on_checkAtStartCheckBox_stateChanged(int state);
    void on_httpDone(QNetworkReply *reply);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Form *form_ = nullptr;
    QNetworkAccessManager *manager_ = nullptr;
};

struct UpdateWidget::Form {
    QGroupBox *programInfoGroupBox = nullptr;
    QLabel *labelProductName = nullptr;
    QLabel *labelVersion = nullptr;
    QLabel *labeVersionNumber = nullptr;
    QLabel *labelCompuilation = nullptr;
    QLabel *labelCompilationNumber = nullptr;
    QLabel *labelCompanyName = nullptr;
    QCheckBox *checkAtStartCheckBox = nullptr;
    QPushButton *checkUpdateButton = nullptr;
};
