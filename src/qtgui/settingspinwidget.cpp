/*
 * Shows three exclusive PIN choices and a minutes field, opening with the values found in
 * GuiConfig. The constructor remembers the query type and minutes it started from, and save()
 * passes them to SettingsPinModel together with the current state of the form. The model answers
 * with a SaveChange, which save() carries out step by step on the configuration and the context.
 * The minutes are checked twice: with a message when editing ends, and silently by the clamp
 * during a save.
 */
#include "src/qtgui/settingspinwidget.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingspinmodel.h"

// The form has to be complete before the configuration is applied to it. The initial values are
// kept as read, without clamping, because save() later compares against them to recognise an
// unchanged time.
SettingsPinWidget::SettingsPinWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    buildForm();
    const GuiConfig &config = *guiCtx().guiConfig;
    initialQueryType = config.pinQueryType;
    initialMinutes = config.keepPinSeconds / 60;
    Form &f = *form_;
    switch (SettingsPinModel::choiceForQueryType(initialQueryType)) {
    case SettingsPinModel::Choice::AskEveryTime: f.askPinRadioButton->setChecked(true); break;
    case SettingsPinModel::Choice::KeepForTime:
        f.keepPinTimeRadioButton->setChecked(true);
        // Only this choice loads the stored minutes; with the other two the field keeps the preset
        // from buildForm. The spin box limits the number to its own range, so 30 stored seconds,
        // which give 0 minutes, appear as 1.
        f.keepPinTimeSpinBox->setValue(initialMinutes);
        break;
    case SettingsPinModel::Choice::KeepForBatch: f.keepPinAttemptRadioButton->setChecked(true); break;
    }
    // Sets the state from the final choice directly, so it is right even when no toggled signal
    // was emitted while the choice was applied.
    f.keepPinTimeSpinBox->setEnabled(f.keepPinTimeRadioButton->isChecked());
}

// Frees just the struct of pointers; the widgets it points to are children of the page and go with
// it.
SettingsPinWidget::~SettingsPinWidget()
{
    delete form_;
    form_ = nullptr;
}

// Creates and names the widgets, lays them out, sets the texts and connects the signals last.
// Named connections rely on the object names given here.
void SettingsPinWidget::buildForm()
{
    Form &f = *form_;
    setObjectName(QStringLiteral("SettingsPinWidget"));
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setWidgetResizable(true);
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    auto *contents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout"));

    f.groupBox = namedWidget(new QGroupBox(contents), "groupBox");
    auto *choices = new QVBoxLayout(f.groupBox);
    choices->setObjectName(QStringLiteral("verticalLayout_3"));
    f.askPinRadioButton = namedWidget(new QRadioButton(f.groupBox), "askPinRadioButton");
    f.keepPinTimeRadioButton = namedWidget(new QRadioButton(f.groupBox), "keepPinTimeRadioButton");
    f.keepPinTimeRadioButton->setMinimumWidth(230);
    f.keepPinTimeSpinBox = namedWidget(new QSpinBox(f.groupBox), "keepPinTimeSpinBox");
    // The range reaches far beyond the sixty minutes allowed so that a number such as 90 can be
    // typed at all. The check after editing can then explain the limit, whereas a range ending at
    // 60 would keep the number out of the field.
    f.keepPinTimeSpinBox->setRange(1, 999999999);
    f.keepPinTimeSpinBox->setValue(5);
    f.keepPinTimeSpinBox->setEnabled(false);
    f.label = namedWidget(new QLabel(f.groupBox), "label");
    f.keepPinAttemptRadioButton = namedWidget(new QRadioButton(f.groupBox), "keepPinAttemptRadioButton");
    f.keepPinAttemptRadioButton->setMinimumWidth(230);
    // A QButtonGroup is exclusive by default, so checking one button unchecks the others and the
    // checked one cannot be clicked off.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *button : {f.askPinRadioButton, f.keepPinTimeRadioButton, f.keepPinAttemptRadioButton})
        group->addButton(button);

    auto *timeRow = new QHBoxLayout;
    timeRow->setObjectName(QStringLiteral("horizontalLayout"));
    timeRow->addWidget(f.keepPinTimeRadioButton);
    timeRow->addWidget(f.keepPinTimeSpinBox);
    timeRow->addWidget(f.label);
    timeRow->addStretch();
    choices->addWidget(f.askPinRadioButton);
    choices->addLayout(timeRow);
    choices->addWidget(f.keepPinAttemptRadioButton);

    f.labelIcon = namedWidget(new QLabel(f.groupBox), "labelIcon");
    f.labelIcon->setFixedSize(32, 32);
    f.labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/warning.png")));
    // Scales the picture to the fixed 32 by 32 label, whatever size the image file has.
    f.labelIcon->setScaledContents(true);
    f.label_2 = namedWidget(new QLabel(f.groupBox), "label_2");
    f.label_2->setWordWrap(true);
    auto *warningRow = new QHBoxLayout;
    warningRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    warningRow->addWidget(f.labelIcon, 0, Qt::AlignTop);
    warningRow->addWidget(f.label_2, 1);
    choices->addSpacing(12);
    choices->addLayout(warningRow);

    f.line = namedWidget(new QFrame(contents), "line");
    f.line->setFrameShape(QFrame::HLine);
    f.line->setFrameShadow(QFrame::Sunken);
    column->addWidget(f.groupBox);
    column->addWidget(f.line);
    column->addStretch();
    // The scroll area takes ownership of contents here, which was created without a parent.
    f.scrollArea->setWidget(contents);
    outer->addWidget(f.scrollArea);

    retranslate();
    // Connected by hand because the slot's name does not follow the on_<object>_<signal> pattern
    // that connectSlotsByName looks for.
    connect(f.keepPinTimeSpinBox, &QSpinBox::editingFinished, this,
            &SettingsPinWidget::keepPinTimeSpinBoxEditingFinished);
    QMetaObject::connectSlotsByName(this);
}

void SettingsPinWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("Form"));
    f.groupBox->setTitle(tr("Wprowadzanie PIN-u"));
    f.askPinRadioButton->setText(tr("Każdorazowo pytaj o PIN"));
    f.keepPinTimeRadioButton->setText(tr("Zapamiętaj PIN na określony czas"));
    f.label->setText(tr("min."));
    f.keepPinAttemptRadioButton->setText(
        tr("Zapamiętaj PIN na czas składania podpisu dla wszystkich wybranych dokumentów"));
    f.labelIcon->setText(QString());
    f.label_2->setText(tr("Włączenie opcji zapamiętywania PIN-u spowoduje przechowywanie PIN w pamięci "
                                "operacyjnej. Może to grozić jego ujawnieniem jeśli aplikacja jest uruchamiana "
                                "poza bezpiecznym środowiskiem."));
}

// toggled fires for both directions, so choosing another button disables the field again.
void SettingsPinWidget::on_keepPinTimeRadioButton_toggled(bool on)
{
    form_->keepPinTimeSpinBox->setEnabled(on);
}

// Runs when the field loses focus or Enter is pressed. A value in range stays as it is. With 90
// typed and 300 seconds stored, the field goes back to 5 and the maximum is reported.
void SettingsPinWidget::keepPinTimeSpinBoxEditingFinished()
{
    QSpinBox *spin = form_->keepPinTimeSpinBox;
    const SettingsPinModel::MinutesCheck check =
        SettingsPinModel::checkMinutes(spin->value(), guiCtx().guiConfig->keepPinSeconds);
    if (check.verdict == SettingsPinModel::MinutesVerdict::InRange)
        return;
    // The value is corrected before the message opens. The box takes the focus, which can emit
    // editingFinished again, and the corrected value then passes the check instead of raising a
    // second message.
    spin->setValue(check.minutes);
    const QString text = check.verdict == SettingsPinModel::MinutesVerdict::BelowMinimum
                             ? tr("Minimalna wartość to 1")
                             : tr("Maksymalna wartość to 60");
    showOrvalisMessage(QMessageBox::Critical, text);
}

bool SettingsPinWidget::save()
{
    Form &f = *form_;
    // KeepForBatch is the starting value, so it also covers a form in which no button is checked.
    SettingsPinModel::Choice choice = SettingsPinModel::Choice::KeepForBatch;
    if (f.askPinRadioButton->isChecked())
        choice = SettingsPinModel::Choice::AskEveryTime;
    else if (f.keepPinTimeRadioButton->isChecked())
        choice = SettingsPinModel::Choice::KeepForTime;
    const SettingsPinModel::SaveChange change =
        SettingsPinModel::saveChange(choice, f.keepPinTimeSpinBox->value(), initialQueryType, initialMinutes);

    OrvGuiCtx &context = guiCtx();
    GuiConfig &config = *context.guiConfig;
    // savePinSettings takes no arguments, so the new query type has to be in GuiConfig before the
    // call.
    config.pinQueryType = change.queryType;
    context.savePinSettings();
    if (change.setsKeepSeconds) {
        config.keepPinSeconds = change.keepSeconds;
        // Shows the minutes as stored. A typed 90 that was never checked becomes 3600 seconds, and
        // the field then reads 60.
        f.keepPinTimeSpinBox->setValue(change.keepSeconds / 60);
    }
    if (change.checksRemoteSession)
        context.checkRemoteTokenSession();
    // Stays false when the page opened with the timed choice and the same minutes are saved, so a
    // PIN already being kept runs on undisturbed.
    if (change.stopsPinTimer)
        context.stopPinTimer();
    return true;
}

void SettingsPinWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
    QWidget::changeEvent(event);
}
