#pragma once

// The base of the signature and seal settings widgets: a scrolled page with
// the extension list and the format group of its current row, the list's
// model, the slots of the format buttons and the row moves both pages make.
// A page of the settings dialog (init(true)) or half of the per-file options
// dialog (init(false)).

#include <QModelIndex>
#include <QWidget>

#include "src/qtgui/settingsformatgroup.h"
#include "src/qtgui/settingssignaturemodel.h"

class QScrollArea;
class QStandardItemModel;
class QVBoxLayout;

class SettingsFormatPage : public QWidget {
    Q_OBJECT
public:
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

    QStandardItemModel *mappingModel() const { return model_; }

public slots:
    void onModelDataSave(QModelIndex &index);
    void onModelDataSet(QModelIndex &index);
    void on_xadesRadioButton_toggled(bool checked);
    void on_cmsRadioButton_toggled(bool checked);
    void on_smimeRadioButton_toggled(bool checked);
    void on_padesRadioButton_toggled(bool checked);
    void on_padesGraphicRadioButton_toggled(bool checked);
    void on_xadesEnvelopingCheckBox_toggled(bool checked);
    void on_xadesEnvelopedCheckBox_toggled(bool checked);
    void on_xadesDetachedCheckBox_toggled(bool checked);

protected:
    // `context` is the page's object name and the context of its texts.
    SettingsFormatPage(const char *context, QWidget *parent);

    struct Contents {
        QWidget *widget;
        QVBoxLayout *column;
    };
    // Sets the page's font, locale and style and puts a scroll area on it;
    // `section` is the page's form, kept for the shared work.
    Contents beginPage(SettingsFormatGroup::Section &section, QScrollArea *&scrollArea);
    // Closes the column, shows the contents in the scroll area and sets the
    // section's bold labels.
    void finishPage(const Contents &contents, QScrollArea *scrollArea);
    // The section's texts but for the two titles.
    void retranslateSection(const QString &title, const QString &formatTitle);
    // The mapping list from `mappings`, connected to this page.
    void buildModel(const SignatureMappingSet &mappings);

    // The page's format group.
    virtual SettingsFormatGroup::Widgets group() const = 0;
    // What a page stores besides the row when a row is saved.
    virtual void rowSaved(const SignatureFileExtProfile &record);

    // The checked button's format becomes the one last shown.
    void takeCheckedFormat();
    void formatChecked(int format);
    void xadesModeToggled(int mode, bool checked);

    QStandardItemModel *model_ = nullptr;
    int timestampLevel_ = 4;
    bool settingsPage_ = false;

private:
    const char *context_;
    SettingsFormatGroup::Section *section_ = nullptr;
    SignatureSettingsModel::FormatControls shown_;
};
