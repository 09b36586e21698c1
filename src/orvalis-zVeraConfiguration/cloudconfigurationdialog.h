#pragma once

// The configuration program's main window: a menu of four tiles (device
// activation, certificate installation, removal of remote tokens, renewal),
// the two form pages it hosts, the language menu, and the remote-token
// configuration path that it keeps and hands to the card line's module
// (HKEY_CURRENT_USER value CLOUDININAME).

#include <QMainWindow>
#include <QTranslator>

#include <string>

#include "src/orvalis-zVeraConfiguration/cloudmanager.h"

class CloudActivationWidget;
class MenuButton;
class QFrame;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ZVeraInstallCertWidget;

class CloudConfigurationDialog : public QMainWindow {
    Q_OBJECT
public:
    CloudConfigurationDialog(QWidget *parent, const std::string &configurationPath, const std::string &caCertPath,
                             const std::string &subCaCertPath, const std::string &pkcs11LibraryPath,
                             const std::string &language);
    ~CloudConfigurationDialog() override;

    // Loads the configuration (the default file when the kept path fails)
    // and prepares the service clients; false after its message box.
    bool setCloudIniPath();
    void setLanguage(const QString &language);

    // The widgets, by the names the window's style and tests use.
    struct Form {
        QWidget *centralwidget = nullptr;
        QFrame *headerFrame = nullptr;
        QLabel *logoLabel = nullptr;
        QToolButton *languageToolButton = nullptr;
        QToolButton *backButton = nullptr;
        QFrame *headerLine = nullptr;
        QStackedWidget *contentStackedWidget = nullptr;
        QWidget *buttonsWidget = nullptr;
        QLabel *titleLabel = nullptr;
        MenuButton *activateButton = nullptr;
        MenuButton *installCertButton = nullptr;
        MenuButton *deleteTokenButton = nullptr;
        MenuButton *recertButton = nullptr;
        QWidget *activationPage = nullptr;
        QWidget *activationWidgetContainer = nullptr;
        QVBoxLayout *activationContainerLayout = nullptr;
        QWidget *installCertPage = nullptr;
        QWidget *installCertWidgetContainer = nullptr;
        QVBoxLayout *installCertContainerLayout = nullptr;
        QFrame *line_2 = nullptr;
        QLabel *footerLabel = nullptr;
        QMenu *languageMenu = nullptr;
    };

    Form form;
    QTranslator appTranslator;
    QTranslator qtTranslator;
    std::string configurationPath;
    bool pathChanged = false;
    std::string caCertPath;
    std::string subCaCertPath;
    std::string serverCertPath;
    std::string pkcs11LibraryPath;
    CloudActivationWidget *activationPage = nullptr;
    ZVeraInstallCertWidget *installPage = nullptr;
    CloudManager cloudManager;

signals:
    void close();

public slots:
    void installCertBtn_clicked();
    void deleteTokenBtn_clicked();
    void recertBtn_clicked();
    void on_activateButton_clicked();
    void backToMenuBtn_clicked();
    void on_backButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    void buildLanguageMenu(const QString &language);
    void chooseConfigurationPathAtStart();
    bool servicesReady() const;
    // A form page in place of the menu, the back button in place of the language's.
    void showFormPage(int index);
    // CLOUDININAME under the module's key; false when it cannot be written.
    bool writeCloudIniName(bool createKey);
    void showBox(int icon, const QString &text);
};
