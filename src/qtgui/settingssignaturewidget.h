#pragma once

// The signature settings: the signature extension mapping (format and
// detached mode per file pattern), timestamp level, commitment type, hash
// algorithm, two attribute flags and the CAdES file extension. A page of the
// settings dialog (init(true): everything saved) and the signature half of
// the per-file options dialog (init(false): only what is on screen). The
// rules live in settingssignaturemodel.h.

#include <QModelIndex>
#include <QWidget>

#include "src/qtgui/settingsformatgroup.h"
#include "src/qtgui/settingssignaturemodel.h"

class FileExtListView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QStandardItemModel;
class QToolButton;

class SettingsSignatureWidget : public QWidget {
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
    // The level last set or computed by save.
    int timestampLevel() const { return timestampLevel_; }
    // Selects and shows the mapping row of the file's pattern; row 0's index
    // (nothing changed) when no row has that pattern.
    QModelIndex selectExtensionForFile(const QString &fileName);

    // The format group as it is now (the checked format is the one last
    // shown), and a state to show in it.
    SignatureSettingsModel::FormatControls currentControls() const;
    void showFormatControls(const SignatureSettingsModel::FormatControls &controls);
    void setEnvelopedEnabled(bool enabled);

    struct Form;
    Form *form() const { return form_; }
    QStandardItemModel *mappingModel() const { return model_; }

public slots:
    void on_addCommitmentCheckBox_stateChanged(int state);
    void on_smimeRadioButton_toggled(bool checked);
    void on_padesRadioButton_toggled(bool checked);
    void on_padesGraphicRadioButton_toggled(bool checked);
    void on_asicRadioButton_toggled(bool checked);
    void on_xadesRadioButton_toggled(bool checked);
    void on_xadesEnvelopingCheckBox_toggled(bool checked);
    void on_xadesEnvelopedCheckBox_toggled(bool checked);
    void on_xadesDetachedCheckBox_toggled(bool checked);
    void on_cmsRadioButton_toggled(bool checked);
    void on_timestampCheckBox_toggled(bool checked);
    void onModelDataSave(QModelIndex &index);
    void onModelDataSet(QModelIndex &index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void formatChecked(int format);
    void xadesModeToggled(int mode, bool checked);
    void buildModel();

    Form *form_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    int timestampLevel_ = 4;
    int commitmentCode_ = 0;
    bool settingsPage_ = false;
    SignatureSettingsModel::FormatControls shown_;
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
