#pragma once

// The parts the signature and seal settings widgets share: their format
// group shown from and read into SignatureSettingsModel::FormatControls, the
// extension list's model built from a mapping set and written back, and the
// texts both forms carry.

#include <QModelIndex>
#include <QString>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/settingssignaturemodel.h"

class FileExtListView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QComboBox;
class QRadioButton;
class QStandardItemModel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace SettingsFormatGroup {

// The format section both forms build: the extension list beside the format
// group of its current row.
struct Section {
    QGroupBox *rozszerzenia = nullptr;
    QWidget *extensionWidget = nullptr;
    QLabel *label = nullptr;
    FileExtListView *listView = nullptr;
    QToolButton *addToolButton = nullptr;
    QToolButton *deleteToolButton = nullptr;
    QWidget *w1 = nullptr;
    QLabel *label_2 = nullptr;
    QGroupBox *groupBox_FormatPodpisu = nullptr;
    QRadioButton *xadesRadioButton = nullptr;
    QGroupBox *xadesGroupBox = nullptr;
    QCheckBox *xadesEnvelopingCheckBox = nullptr;
    QCheckBox *xadesDetachedCheckBox = nullptr;
    QCheckBox *xadesEnvelopedCheckBox = nullptr;
    QRadioButton *cmsRadioButton = nullptr;
    QGroupBox *cmsGroupBox = nullptr;
    QCheckBox *cmsDetachedCheckBox = nullptr;
    QRadioButton *smimeRadioButton = nullptr;
    QRadioButton *padesRadioButton = nullptr;
    QRadioButton *padesGraphicRadioButton = nullptr;
};

// Builds the section into `contents`, appended to `column`; returns the
// format group's layout, where a form adds its own buttons after PAdES.
QVBoxLayout *buildSection(QWidget *contents, QVBoxLayout *column, Section &section);

// The controls of one form's format group; the seal form has no ASiC button,
// extension combo box or Base64 box (null).
struct Widgets {
    SignatureSettingsModel::Variant variant = SignatureSettingsModel::Variant::Signature;
    QRadioButton *xades = nullptr;
    QRadioButton *cms = nullptr;
    QRadioButton *smime = nullptr;
    QRadioButton *pades = nullptr;
    QRadioButton *padesGraphic = nullptr;
    QRadioButton *asic = nullptr;
    QGroupBox *xadesGroupBox = nullptr;
    QCheckBox *xadesEnveloping = nullptr;
    QCheckBox *xadesDetached = nullptr;
    QCheckBox *xadesEnveloped = nullptr;
    QGroupBox *cmsGroupBox = nullptr;
    QCheckBox *cmsDetached = nullptr;
    QLabel *extensionLabel = nullptr;
    QComboBox *extensionCombo = nullptr;
    QCheckBox *base64Box = nullptr;
};

// The section's controls; a form adds those it has beyond them.
Widgets widgetsOf(const Section &section, SignatureSettingsModel::Variant variant);

// The boxes as they are; the format is `shown`'s (the last one shown).
SignatureSettingsModel::FormatControls read(const Widgets &widgets,
                                            const SignatureSettingsModel::FormatControls &shown);
// Sets every control of the group, with their signals blocked.
void show(const Widgets &widgets, const SignatureSettingsModel::FormatControls &controls);
// The code of the checked radio button (XAdES when none is).
int checkedFormat(const Widgets &widgets);

// The control and all its ancestors up to its window are shown.
bool onScreen(const QWidget *widget);

// One item per record (text the pattern, the record under the list's
// profile role), sorted by text.
QStandardItemModel *buildModel(const SignatureMappingSet &set, QObject *parent);
// Every row's record in row order (a row without one gives an empty record).
QList<SignatureFileExtProfile> rowRecords(const QStandardItemModel *model);
// The first row whose text is `key`, invalid when none.
QModelIndex rowForKey(const QStandardItemModel *model, const QString &key);

// The format group's texts and tool tips, translated in `context`.
void retranslate(const Widgets &widgets);
void setToolTips(const Widgets &widgets);

// The message of a save without an engine context.
void showNoContextMessage();

// Option numbers of the engine context.
inline constexpr int kHashOption = 15;
inline constexpr int kSymOption = 21;
inline constexpr int kCommitmentOption = 28;
inline constexpr int kSealHashOption = 53;

}  // namespace SettingsFormatGroup
