/*
 * Lets the user pick the interface language and the kind of file dialog. Choosing a language emits
 * languageChanged at once, while savedLanguage remembers the code to go back to: save moves it to
 * the shown row, and revertLanguage returns the row to it and emits again. The file dialog box
 * takes another path, writing straight to guiConfig, so neither save nor revertLanguage affects
 * it.
 */
#include "src/qtgui/settingsgeneralwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"

SettingsGeneralWidget::SettingsGeneralWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    buildForm();
    Form &f = *form_;
    const GuiConfig &config = *guiCtx().guiConfig;
    f.languageComboBox->setCurrentIndex(languageIndexByCode(config.language.toStdString()));
    savedLanguage = config.language;
    f.dontUseNativeFileDialogsCheckBox->setChecked(config.DontUseNativeFileDialogs);
    // Connected only now: building the page emits nothing.
    connect(f.languageComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SettingsGeneralWidget::languageCurrentIndexChanged);
    // clicked fires on user action and not on setChecked, so setting the box from code does not
    // write to the configuration.
    connect(f.dontUseNativeFileDialogsCheckBox, &QCheckBox::clicked, this,
            &SettingsGeneralWidget::dontUseNativeFileDialogsClicked);
}

SettingsGeneralWidget::~SettingsGeneralWidget()
{
    // Frees just the table of pointers; the widgets belong to their Qt parents and go with the
    // page.
    delete form_;
    form_ = nullptr;
}

void SettingsGeneralWidget::buildForm()
{
    Form &f = *form_;
    setObjectName(QStringLiteral("SettingsGeneralWidget"));
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    f.guiSettingsGroupBox = namedWidget(new QGroupBox(this), "guiSettingsGroupBox");
    f.guiSettingsGroupBox->setFlat(true);
    f.gridLayout = new QGridLayout(f.guiSettingsGroupBox);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->setHorizontalSpacing(18);
    f.gridLayout->setVerticalSpacing(12);
    f.languageLabel = namedWidget(new QLabel(f.guiSettingsGroupBox), "languageLabel");
    f.languageComboBox = namedWidget(new QComboBox(f.guiSettingsGroupBox), "languageComboBox");
    // setModel does not take ownership, so the combo box is made the model's parent.
    auto *model = new QStandardItemModel(f.languageComboBox);
    buildLanguageModel(*model);
    f.languageComboBox->setModel(model);
    fitLanguageList(*f.languageComboBox);
    f.dontUseNativeFileDialogsCheckBox =
        namedWidget(new QCheckBox(f.guiSettingsGroupBox), "dontUseNativeFileDialogsCheckBox");
    f.gridLayout->addWidget(f.languageLabel, 0, 0);
    f.gridLayout->addWidget(f.languageComboBox, 0, 1);
    f.gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    f.gridLayout->addWidget(f.dontUseNativeFileDialogsCheckBox, 3, 0, 1, 3);
    outer->addWidget(f.guiSettingsGroupBox);
    outer->addStretch();
    // Comes last because it dereferences the group box, label and check box made above.
    retranslate();
}

void SettingsGeneralWidget::retranslate()
{
    Form &f = *form_;
    f.guiSettingsGroupBox->setTitle(tr("Ustawienia GUI"));
    f.languageLabel->setText(tr("Język"));
    f.dontUseNativeFileDialogsCheckBox->setText(tr("Użyj wbudowanych okien wyboru pliku"));
}

QString SettingsGeneralWidget::currentCode() const
{
    // The code is found by row number, so the rows from buildLanguageModel must keep the order
    // languageCodeAt counts in.
    return QString::fromStdString(languageCodeAt(form_->languageComboBox->currentIndex()));
}

void SettingsGeneralWidget::languageCurrentIndexChanged(int index)
{
    // The combo box reports -1 when no row is selected, and there is no code to announce then.
    if (index >= 0)
        emit languageChanged(currentCode());
}

void SettingsGeneralWidget::dontUseNativeFileDialogsClicked(bool ticked)
{
    guiCtx().guiConfig->DontUseNativeFileDialogs = ticked;
}

bool SettingsGeneralWidget::save()
{
    // Only the code to return to changes here; nothing is written to guiConfig, and
    // setSavedLanguageCode can put the old code back if storing fails.
    savedLanguage = currentCode();
    return true;
}

void SettingsGeneralWidget::revertLanguage()
{
    // With "pl" saved and "en" shown, the row moves to "pl" and languageChanged("pl") goes out
    // once; with "pl" shown nothing happens.
    if (savedLanguage == currentCode())
        return;
    // The row follows, so that a second close finds nothing to revert.
    {
        // Unblocked, the row change would announce the language through
        // languageCurrentIndexChanged, and the emit below would announce it a second time.
        const QSignalBlocker quiet(form_->languageComboBox);
        form_->languageComboBox->setCurrentIndex(languageIndexByCode(savedLanguage.toStdString()));
    }
    emit languageChanged(savedLanguage);
}

void SettingsGeneralWidget::changeEvent(QEvent *event)
{
    // The form_ test covers an event arriving while no form exists.
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
    QWidget::changeEvent(event);
}
