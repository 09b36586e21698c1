#pragma once

// The seal settings of the remote seal account: the seal extension mapping,
// whether a timestamp is added, the hash algorithm of seals. Shares its rules
// with the signature settings (settingssignaturemodel.h).

#include "src/qtgui/settingsformatpage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;

class SettingsSealWidget : public SettingsFormatPage {
    Q_OBJECT
public:
    explicit SettingsSealWidget(QWidget *parent = nullptr);
    ~SettingsSealWidget() override;

    void init(bool settingsPage);
    // Writes the state back; false only when an exception stopped it.
    bool save();
    // 5 to 9 tick the timestamp box.
    void setTimestampLevel(int level);

    struct Form;
    Form *form() const { return form_; }

protected:
    void changeEvent(QEvent *event) override;
    SettingsFormatGroup::Widgets group() const override;

private:
    void retranslate();

    Form *form_ = nullptr;
};

struct SettingsSealWidget::Form : SettingsFormatGroup::Section {
    QScrollArea *scrollArea = nullptr;
    QLabel *infoLabel = nullptr;
    QCheckBox *timestampCheckBox = nullptr;
    QLabel *hashAlgLabel = nullptr;
    QComboBox *hashAlgComboBox = nullptr;
};
