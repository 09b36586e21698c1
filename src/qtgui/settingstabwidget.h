#pragma once

// The pages of the settings dialog in one tab widget: built and loaded
// together, saved in a fixed order, reverted and stopped when the dialog
// closes without saving.

#include <QTabWidget>

class SettingsFilesWidget;
class SettingsGeneralWidget;
class SettingsImportDataWidget;
class SettingsOrvSealWidget;
class SettingsPinWidget;
class SettingsProxyWidget;
class SettingsSealWidget;
class SettingsSignatureWidget;
class SettingsTSLListWidget;
class SettingsUserCertificateWidget;
class UpdateWidget;

class SettingsTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit SettingsTabWidget(QWidget *parent = nullptr);
    ~SettingsTabWidget() override;

    // The checks that must pass before any page saves.
    bool validateAll();
    // Every page with a save step saves, even after one failed; true when
    // all did.
    bool saveAll();
    // What a close without saving takes back (the shown language).
    void revertPages();

    struct Form;
    Form *form() const { return form_; }

signals:
    void languageChanged(QString code);

public slots:
    void onCurrentChanged(int index);
    // Stops the trusted-list download and waits until it has ended.
    void onPendingActionsCanceled();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslate();

    Form *form_ = nullptr;
};

struct SettingsTabWidget::Form {
    SettingsSignatureWidget *signatureTab = nullptr;
    SettingsSealWidget *sealTab = nullptr;
    SettingsOrvSealWidget *orvSealTab = nullptr;
    SettingsFilesWidget *filesTab = nullptr;
    SettingsProxyWidget *proxyTab = nullptr;
    SettingsPinWidget *pinTab = nullptr;
    SettingsUserCertificateWidget *certTab = nullptr;
    SettingsTSLListWidget *tslTab = nullptr;
    SettingsGeneralWidget *generalTab = nullptr;
    UpdateWidget *updateTab = nullptr;
    SettingsImportDataWidget *importTab = nullptr;
};
