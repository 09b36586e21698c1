#pragma once

// The per-file signature (or seal) options of the signing dialog, and the
// signature options of the add-signature dialog: one of the two settings
// widgets in per-file mode, converted to and from a file's task record.

#include <QDialog>
#include <QModelIndex>
#include <QSharedPointer>

struct FileExamination;
class OVTaskParam;
class QDialogButtonBox;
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
    // Writes what the examination of the record's file found and the
    // controls into the record; a file already signed keeps the format of
    // its signature.
    void storeFileOptions(const QSharedPointer<OVTaskParam> &task, const FileExamination &examination);
    // While the file is examined, Ok waits and the footer says so.
    void setExaminationPending(bool pending);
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
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    // Sized to the page shown, centred on the owner window (else the
    // screen), the frame inside the screen's available area.
    void fitToContent();

    Form *form_ = nullptr;
    const bool sealMode_;
};

struct SettingsSignatureDialog::Form {
    QWidget *groupBox = nullptr;  // the white header band
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle = nullptr;
    SettingsSignatureWidget *settingsSignatureWidget = nullptr;
    SettingsSealWidget *settingsSealWidget = nullptr;
    QWidget *groupBox_2 = nullptr;  // the footer
    QLabel *examinationLabel = nullptr;  // shown while the file is examined
    QDialogButtonBox *buttonBox = nullptr;
};
