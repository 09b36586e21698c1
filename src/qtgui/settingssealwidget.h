#pragma once

// The seal settings of the remote seal account: the seal extension mapping,
// whether a timestamp is added, the hash algorithm of seals. A page of the
// settings dialog (init(true)) and the seal half of the per-file options
// dialog (init(false)). Shares its rules with the signature settings
// (settingssignaturemodel.h).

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

class SettingsSealWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSealWidget(QWidget *parent = nullptr);
    ~SettingsSealWidget() override;

    void init(bool settingsPage);
    // Writes the state back; false only when an exception stopped it.
    bool save();
    // 5 to 9 tick the timestamp box.
    void setTimestampLevel(int level);
    int timestampLevel() const { return timestampLevel_; }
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
    void onModelDataSave(QModelIndex &index);
    void onModelDataSet(QModelIndex &index);
    void on_xadesRadioButton_toggled(bool checked);
    void on_xadesEnvelopingCheckBox_toggled(bool checked);
    void on_xadesEnvelopedCheckBox_toggled(bool checked);
    void on_xadesDetachedCheckBox_toggled(bool checked);
    void on_cmsRadioButton_toggled(bool checked);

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
    bool settingsPage_ = false;
    SignatureSettingsModel::FormatControls shown_;
};

struct SettingsSealWidget::Form : SettingsFormatGroup::Section {
    QScrollArea *scrollArea = nullptr;
    QLabel *infoLabel = nullptr;
    QCheckBox *timestampCheckBox = nullptr;
    QLabel *hashAlgLabel = nullptr;
    QComboBox *hashAlgComboBox = nullptr;
};
