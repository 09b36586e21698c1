#pragma once

// The main window: the column of view buttons around the action buttons, the
// product pictures and version, the settings and close buttons, and the
// update check at start-up.

#include <QMainWindow>

class OrvalisMainGBox;
class OrvalisSignatureGui;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

class OrvalisMainDialog : public QMainWindow {
    Q_OBJECT
public:
    explicit OrvalisMainDialog(QWidget *parent = nullptr);
    ~OrvalisMainDialog() override;

    // Also hands `application` to the action buttons.
    void setApplication(OrvalisSignatureGui *application);

    int currentView() const { return currentView_; }
    QNetworkAccessManager *networkManager() const { return manager_; }

    struct Form;
    Form *form() const { return form_; }

signals:
    void dialogFinished();
    void languageChanged(QString lang);

public slots:
    void setCurrentMenuLabel(int labelId);
    void show_settings();
    void setMainWindowVisible(bool visible);
    void closingDialog();
    void onLanguageChanged(QString lang);
    void on_httpDone(QNetworkReply *reply);
    void on_normalViewButton_clicked();
    void on_advancedViewButton_clicked();
    void on_cardsOperationsButton_clicked();
    void setLanguage_clicked(int index);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    void applyOwnTexts();
    void switchView(int view);
    void releaseForClose();

    Form *form_ = nullptr;
    QNetworkAccessManager *manager_ = nullptr;
    OrvalisSignatureGui *application_ = nullptr;
    int currentView_ = 1;
};

struct OrvalisMainDialog::Form {
    QWidget *centralwidget = nullptr;
    QLabel *currentMenuLabel = nullptr;
    OrvalisMainGBox *buttonsWidget = nullptr;
    QPushButton *normalViewButton = nullptr;
    QPushButton *advancedViewButton = nullptr;
    QPushButton *cardsOperationsButton = nullptr;
    QWidget *centralWidget = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *orvalisLabel = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *labelDalmoroLogo = nullptr;
    QLabel *versionLabel_3 = nullptr;
    QLabel *label = nullptr;
    QPushButton *settingsButton = nullptr;
    QPushButton *closeButton = nullptr;
};
