#include "src/qtgui/settingsformatgroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QIcon>
#include <QVBoxLayout>
#include <QToolButton>
#include <QHBoxLayout>

#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/ovguiutils.h"

namespace SettingsFormatGroup {

using namespace SignatureSettingsModel;

namespace {

QRadioButton *buttonFor(const Widgets &w, int format) {
    switch (format) {
    case Cms: return w.cms;
    case Smime: return w.smime;
    case Pades: return w.pades;
    case PadesGraphic: return w.padesGraphic;
    case Asic: return w.asic;
    default: return w.xades;
    }
}

void setChecked(QAbstractButton *button, bool checked) {
    if (!button) return;
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// A ticked XAdES mode box cannot be cleared by the user.
void lockWhileTicked(QCheckBox *box) {
    box->setAttribute(Qt::WA_TransparentForMouseEvents, box->isChecked());
    box->setFocusPolicy(box->isChecked() ? Qt::NoFocus : Qt::StrongFocus);
}

}  // namespace

Widgets widgetsOf(const Section &s, Variant variant) {
    Widgets w;
    w.variant = variant;
    w.xades = s.xadesRadioButton;
    w.cms = s.cmsRadioButton;
    w.smime = s.smimeRadioButton;
    w.pades = s.padesRadioButton;
    w.padesGraphic = s.padesGraphicRadioButton;
    w.xadesGroupBox = s.xadesGroupBox;
    w.xadesEnveloping = s.xadesEnvelopingCheckBox;
    w.xadesDetached = s.xadesDetachedCheckBox;
    w.xadesEnveloped = s.xadesEnvelopedCheckBox;
    w.cmsGroupBox = s.cmsGroupBox;
    w.cmsDetached = s.cmsDetachedCheckBox;
    return w;
}

FormatControls read(const Widgets &w, const FormatControls &shown) {
    FormatControls controls = shown;
    controls.xadesEnveloping = w.xadesEnveloping->isChecked();
    controls.xadesDetached = w.xadesDetached->isChecked();
    controls.xadesEnveloped = w.xadesEnveloped->isChecked();
    controls.cmsDetached = w.cmsDetached->isChecked();
    return controls;
}

int checkedFormat(const Widgets &w) {
    for (int format : {Cms, Smime, Pades, PadesGraphic, Asic}) {
        if (QRadioButton *button = buttonFor(w, format); button && button != w.xades && button->isChecked())
            return format;
    }
    return Xades;
}

void show(const Widgets &w, const FormatControls &c) {
    // Auto-exclusive buttons: checking one clears the others.
    setChecked(buttonFor(w, c.format), true);
    setChecked(w.xadesEnveloping, c.xadesEnveloping);
    setChecked(w.xadesDetached, c.xadesDetached);
    setChecked(w.xadesEnveloped, c.xadesEnveloped);
    setChecked(w.cmsDetached, c.cmsDetached);
    for (QCheckBox *box : {w.xadesEnveloping, w.xadesDetached, w.xadesEnveloped}) lockWhileTicked(box);
    w.pades->setEnabled(c.padesEnabled);
    w.padesGraphic->setEnabled(c.padesEnabled);
    w.xadesEnveloped->setEnabled(c.envelopedEnabled);
    w.xadesGroupBox->setEnabled(xadesModesEnabled(c));
    w.cmsGroupBox->setEnabled(cmsDetachedEnabled(c));
    w.cmsDetached->setEnabled(cmsDetachedEnabled(c));
    if (w.extensionCombo) {
        const bool shown = extensionComboShown(w.variant, c);
        w.extensionCombo->setVisible(shown);
        w.extensionLabel->setVisible(shown);
    }
    if (w.base64Box) w.base64Box->setVisible(base64BoxShown(w.variant, c));
}

bool onScreen(const QWidget *widget) { return widget && widget->isVisibleTo(widget->window()) && !widget->isHidden(); }

QStandardItemModel *buildModel(const SignatureMappingSet &set, QObject *parent) {
    auto *model = new QStandardItemModel(parent);
    for (const SignatureFileExtProfile &record : set) {
        auto *item = new QStandardItem(record.pattern);
        item->setData(QVariant::fromValue(record), FileExtListView::kProfileRole);
        model->appendRow(item);
    }
    model->sort(0, Qt::AscendingOrder);
    return model;
}

QList<SignatureFileExtProfile> rowRecords(const QStandardItemModel *model) {
    QList<SignatureFileExtProfile> records;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant data = model->index(row, 0).data(FileExtListView::kProfileRole);
        records.append(data.canConvert<SignatureFileExtProfile>() ? data.value<SignatureFileExtProfile>()
                                                                  : SignatureFileExtProfile{});
    }
    return records;
}

QModelIndex rowForKey(const QStandardItemModel *model, const QString &key) {
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, key, 1,
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void retranslate(const Widgets &w) {
    const auto text = [](const char *source) { return QCoreApplication::translate("SettingsFormatGroup", source); };
    w.xades->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "XAdES (norma ETSI TS 101 903)")));
    w.xades->setAccessibleName(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "XAdES")));
    w.xadesEnveloping->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "XAdES otaczający")));
    w.xadesDetached->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "XAdES w osobnym pliku")));
    w.xadesEnveloped->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "XAdES otoczony (tylko dla plików XML)")));
    w.cms->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "CAdES, CMS  (norma ETSI TS 101 733)")));
    w.cmsDetached->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "CAdES, CMS w osobnym pliku")));
    w.smime->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "CAdES, S/MIME (norma ETSI TS 101 733)")));
    w.smime->setAccessibleName(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "CAdES, S/MIME")));
    w.pades->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "PAdES  (tylko dla plików PDF) (norma ETSI TS 102 778)")));
    w.pades->setAccessibleName(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "PAdES  (tylko dla plików PDF)")));
    w.padesGraphic->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "PAdES  z efektem graficznym (tylko dla plików PDF) (norma ETSI TS 102 778)")));
    w.padesGraphic->setAccessibleName(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "PAdES  z efektem graficznym (tylko dla plików PDF)")));
    if (w.asic) {
        w.asic->setText(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "ASiC (norma ETSI TS 102 918)")));
        w.asic->setAccessibleName(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "ASiC")));
    }
}

void setToolTips(const Widgets &w) {
    const auto text = [](const char *source) { return QCoreApplication::translate("SettingsFormatGroup", source); };
    const QString cades = text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "Format podpisu zgodny z normą ETSI TS 101 733"));
    const QString xades = text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "Format podpisu zgodny z normą ETSI TS 101 903"));
    const QString pades = text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "Format podpisu zgodny z normą ETSI TS 102 778"));
    w.cms->setToolTip(cades);
    w.smime->setToolTip(cades);
    w.xades->setToolTip(xades);
    w.xadesEnveloping->setToolTip(xades);
    w.xadesEnveloped->setToolTip(xades);
    w.pades->setToolTip(pades);
    w.padesGraphic->setToolTip(pades);
    if (w.asic) w.asic->setToolTip(text(QT_TRANSLATE_NOOP("SettingsFormatGroup", "Format podpisu zgodny z normą ETSI TS 102 918")));
    for (QWidget *shownInactive : std::initializer_list<QWidget *>{w.cms, w.smime, w.xadesEnveloping,
                                                                    w.xadesEnveloped, w.pades, w.padesGraphic})
        shownInactive->setAttribute(Qt::WA_AlwaysShowToolTips);
    if (w.asic) w.asic->setAttribute(Qt::WA_AlwaysShowToolTips);
}

void showNoContextMessage() {
    QMessageBox::critical(nullptr, OVGuiUtils::boxTitle(),
                          QCoreApplication::translate("SettingsFormatGroup", "Wystąpił błąd podczas zapisu ustawień."));
}

QVBoxLayout *buildSection(QWidget *contents, QVBoxLayout *column, Section &s) {
    s.rozszerzenia = namedWidget(new QGroupBox(contents), "rozszerzenia");
    s.rozszerzenia->setFlat(true);
    auto *section = new QHBoxLayout(s.rozszerzenia);
    s.extensionWidget = namedWidget(new QWidget(s.rozszerzenia), "extensionWidget");
    auto *listColumn = new QVBoxLayout(s.extensionWidget);
    listColumn->setContentsMargins(0, 0, 0, 0);
    s.label = namedWidget(new QLabel(s.extensionWidget), "label");
    s.listView = namedWidget(new FileExtListView(s.extensionWidget), "listView");
    s.listView->setMinimumSize(120, 120);
    s.listView->setMaximumWidth(160);
    s.listView->setDropIndicatorShown(false);
    s.addToolButton = namedWidget(new QToolButton(s.extensionWidget), "addToolButton");
    s.addToolButton->setIcon(QIcon(QStringLiteral(":/images/images/add-48.png")));
    s.deleteToolButton = namedWidget(new QToolButton(s.extensionWidget), "deleteToolButton");
    s.deleteToolButton->setIcon(QIcon(QStringLiteral(":/images/images/error-48.png")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(s.addToolButton);
    buttons->addWidget(s.deleteToolButton);
    buttons->addStretch();
    listColumn->addWidget(s.label);
    listColumn->addWidget(s.listView);
    listColumn->addLayout(buttons);

    s.w1 = namedWidget(new QWidget(s.rozszerzenia), "w1");
    auto *options = new QVBoxLayout(s.w1);
    options->setContentsMargins(0, 0, 0, 0);
    s.label_2 = namedWidget(new QLabel(s.w1), "label_2");
    s.groupBox_FormatPodpisu = namedWidget(new QGroupBox(s.w1), "groupBox_FormatPodpisu");
    auto *formats = new QVBoxLayout(s.groupBox_FormatPodpisu);
    s.xadesRadioButton = namedWidget(new QRadioButton(s.groupBox_FormatPodpisu), "xadesRadioButton");
    s.xadesGroupBox = namedWidget(new QGroupBox(s.groupBox_FormatPodpisu), "xadesGroupBox");
    s.xadesGroupBox->setStyleSheet(QStringLiteral("QGroupBox#xadesGroupBox { border: none; }"));
    s.xadesGroupBox->setEnabled(false);
    auto *xadesModes = new QVBoxLayout(s.xadesGroupBox);
    xadesModes->setContentsMargins(20, 0, 0, 0);
    s.xadesEnvelopingCheckBox = namedWidget(new QCheckBox(s.xadesGroupBox), "xadesEnvelopingCheckBox");
    s.xadesDetachedCheckBox = namedWidget(new QCheckBox(s.xadesGroupBox), "xadesDetachedCheckBox");
    s.xadesEnvelopedCheckBox = namedWidget(new QCheckBox(s.xadesGroupBox), "xadesEnvelopedCheckBox");
    xadesModes->addWidget(s.xadesEnvelopingCheckBox);
    xadesModes->addWidget(s.xadesDetachedCheckBox);
    xadesModes->addWidget(s.xadesEnvelopedCheckBox);
    s.cmsRadioButton = namedWidget(new QRadioButton(s.groupBox_FormatPodpisu), "cmsRadioButton");
    s.cmsGroupBox = namedWidget(new QGroupBox(s.groupBox_FormatPodpisu), "cmsGroupBox");
    s.cmsGroupBox->setFlat(true);
    s.cmsGroupBox->setStyleSheet(QStringLiteral("QGroupBox#cmsGroupBox { border: none; }"));
    auto *cmsModes = new QVBoxLayout(s.cmsGroupBox);
    cmsModes->setContentsMargins(20, 0, 0, 0);
    s.cmsDetachedCheckBox = namedWidget(new QCheckBox(s.cmsGroupBox), "cmsDetachedCheckBox");
    s.cmsDetachedCheckBox->setEnabled(false);
    cmsModes->addWidget(s.cmsDetachedCheckBox);
    s.smimeRadioButton = namedWidget(new QRadioButton(s.groupBox_FormatPodpisu), "smimeRadioButton");
    s.padesRadioButton = namedWidget(new QRadioButton(s.groupBox_FormatPodpisu), "padesRadioButton");
    s.padesGraphicRadioButton = namedWidget(new QRadioButton(s.groupBox_FormatPodpisu), "padesGraphicRadioButton");
    for (QWidget *w : std::initializer_list<QWidget *>{s.xadesRadioButton, s.xadesGroupBox, s.cmsRadioButton,
                                                        s.cmsGroupBox, s.smimeRadioButton, s.padesRadioButton,
                                                        s.padesGraphicRadioButton})
        formats->addWidget(w);
    options->addWidget(s.label_2);
    options->addWidget(s.groupBox_FormatPodpisu);
    options->addStretch();
    section->addWidget(s.extensionWidget);
    section->addWidget(s.w1, 1);
    column->addWidget(s.rozszerzenia);
    return formats;
}

}  // namespace SettingsFormatGroup
