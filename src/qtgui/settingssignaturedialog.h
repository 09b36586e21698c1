#pragma once

// The per-file signature (or seal) options of the signing dialog, and the
// signature options of the add-signature dialog: one of the two settings
// widgets in per-file mode, converted to and from a file's task record.

#include <QDialog>
#include <QModelIndex>
#include <QSharedPointer>

class OVTaskParam;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class SettingsSealWidget;
class SettingsSignatureWidget;

class SettingsSignatureDialog : public QDialog {
    Q_OBJECT
public:
    SettingsSignatureDialog(bool sealMode, QWidget *parent = nullptr);
    ~SettingsSignatureDialog() override;

    bool sealMode() const { return sealMode_; }

    // Each acts on the widget of the current mode; the format box and the
    // commitment row exist only in signature mode.
    void setFormatSectionVisible(bool visible, bool enabled);
    void setExtensionListVisible(bool visible, bool enabled);
    void setFormatBoxVisible(bool visible, bool enabled);
    void setCommitmentVisible(bool visible, bool enabled);

    QModelIndex selectExtensionForFile(const QString &fileName);
    // Shows the file's format, mode, CAdES extension and timestamp level.
    void loadFileOptions(const QSharedPointer<OVTaskParam> &task);
    // Examines the file the record names and writes the controls into it.
    void storeFileOptions(const QSharedPointer<OVTaskParam> &task);
    // Only the two PAdES buttons stay in the format group.
    void restrictToPades();
    void setEnvelopedEnabled(bool enabled);

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Form *form_ = nullptr;
    const bool sealMode_;
};

struct SettingsSignatureDialog::Form {
    QGroupBox *groupBox = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle = nullptr;
    SettingsSignatureWidget *settingsSignatureWidget = nullptr;
    SettingsSealWidget *settingsSealWidget = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
