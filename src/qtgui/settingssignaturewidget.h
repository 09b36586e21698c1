#pragma once

// The signature settings: the signature extension mapping (format and
// detached mode per file pattern), timestamp level, commitment type, hash
// algorithm, two attribute flags and the CAdES file extension. A page of the
// settings dialog (init(true): everything saved) and the signature half of
// the per-file options dialog (init(false): only what is on screen). The
// rules live in settingssignaturemodel.h.

#include "src/qtgui/settingsformatpage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;

class SettingsSignatureWidget : public SettingsFormatPage {
    Q_OBJECT
public:
    explicit SettingsSignatureWidget(QWidget *parent = nullptr);
    ~SettingsSignatureWidget() override;

    // Loads the values of GuiConfig; `settingsPage` chooses the mode.
    void init(bool settingsPage);
    // Writes the state back into GuiConfig and the engine context; false when
    // the engine refused an algorithm.
    bool save();
    // 5: timestamp; 6 to 9: timestamp and OCSP; anything else: none.
    void setTimestampLevel(int level);

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_addCommitmentCheckBox_stateChanged(int state);
    void on_asicRadioButton_toggled(bool checked);
    void on_timestampCheckBox_toggled(bool checked);

protected:
    void changeEvent(QEvent *event) override;
    SettingsFormatGroup::Widgets group() const override;
    void rowSaved(const SignatureFileExtProfile &record) override;

private:
    void retranslate();

    Form *form_ = nullptr;
    int commitmentCode_ = 0;
};

struct SettingsSignatureWidget::Form : SettingsFormatGroup::Section {
    QScrollArea *scrollArea = nullptr;
    QRadioButton *asicRadioButton = nullptr;
    QGroupBox *groupBox_FormaPodpisu = nullptr;
    QCheckBox *timestampCheckBox = nullptr;
    QCheckBox *longFormCheckBox = nullptr;
    QCheckBox *envelopeXmlDocAsBinObjectCheckBox = nullptr;
    QCheckBox *useSigningCertificateV2CheckBox = nullptr;
    QCheckBox *addCommitmentCheckBox = nullptr;
    QComboBox *commitmentComboBox = nullptr;
    QGroupBox *groupBox_Algorithms = nullptr;
    QLabel *extensionLabel = nullptr;
    QComboBox *extensionComboBox = nullptr;
    QLabel *hashAlgLabel = nullptr;
    QComboBox *hashAlgComboBox = nullptr;
    QLabel *symAlgLabel = nullptr;
    QComboBox *symAlgComboBox = nullptr;
};
