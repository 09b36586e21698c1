/*
 * Builds and fills a two-column comparison of the old and the new certificate, then lets the user
 * correct the contact data or go on. The constructor first has buildForm create every widget under
 * an object name, then finds the labels again by those names to set or hide them. One table of
 * subject rows drives both steps, so the form and its filling stay in line. The date and carrier
 * texts come from the model class. Afterwards only the two button slots act, and mail_ and
 * phoneNumber_ carry the contact data between the labels, the contact dialog and the caller.
 */
#include "src/recert/windows/acceptrecertificationparametersdialog.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "libx509/certificate.h"
#include "src/qtgui/ovguiutils.h"
#include "src/recert/windows/acceptparametersmodel.h"
#include "src/recert/windows/maildialog.h"
#include "src/recert/windows/recertdialogstyle.h"

namespace {

// One line of the subject comparison: the object names of its three labels, the caption to
// translate and the attribute type that selects both values. The names serve as keys for
// findChild, so each must be unique within the dialog.
struct SubjectRow {
    const char *rowLabel;
    const char *text;
    int attributeType;
    const char *oldValue;
    const char *newValue;
    bool byValue;  // else always shown (the pseudonym has its own rule)
};

// The order here is the order of the rows on screen. QT_TRANSLATE_NOOP only marks a caption for
// extraction under the dialog's context and leaves the literal as it is; tr() in buildForm does
// the lookup at run time.
const SubjectRow kSubjectRows[] = {
    {"nameLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Imię:"), 10, "oldNameValueLabel",
     "newNameValueLabel", false},
    {"surnameLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Nazwisko:"), 9,
     "oldSurnameValueLabel", "newSurnameValueLabel", false},
    {"pseudoLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Pseudonim:"), 17, "oldPseudoValueLabel",
     "newPseudoValueLabel", false},
    {"commonNameLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Nazwa powszechna:"), 5,
     "oldCommonNameValueLabel", "newCommonNameValueLabel", true},
    {"serialNumberLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Numer seryjny:"), 12,
     "oldSerialNumberValueLabel", "newSerialNumberValueLabel", false},
    {"countryLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Kraj:"), 0, "oldCountryValueLabel",
     "newCountryValueLabel", true},
    {"stateLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Województwo:"), 2,
     "oldStateValueLabel", "newStateValueLabel", true},
    {"localityLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Lokalizacja:"), 1,
     "oldLocalityValueLabel", "newLocalityValueLabel", true},
    {"organizationLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Organizacja:"), 3,
     "oldOrganizationValueLabel", "newOrganizationValueLabel", true},
    {"organizationUnitLabel", QT_TRANSLATE_NOOP("AcceptRecertificationParametersDialog", "Jednostka organizacyjna:"),
     4, "oldOrganizationUnitValueLabel", "newOrganizationUnitValueLabel", true},
};

// Must match the attribute type of the pseudonym row in the table, because the constructor
// recognises that row by this number.
constexpr int kPseudonym = 17;

QDate validityDate(const X509time &time) { return QDate(time.year, time.month, time.day); }

}  // namespace

AcceptRecertificationParametersDialog::AcceptRecertificationParametersDialog(
    const std::vector<NewDnEntry> &newDn, const QString &validFrom, const QString &validTo,
    const SignedCertificate &certificate, int maxAdditionalDays, int validPeriod, bool plusRemainingDays,
    int beginning, const QString &mail, const QString &phoneNumber, int carrierChoice, bool oldInRemoteService,
    QWidget *parent)
    : QDialog(parent) {
    buildForm();
    // findChild gives null for an unknown name and the results are used unchecked, so buildForm
    // has to run first and the names must agree with it letter for letter.
    const auto label = [this](const char *name) { return findChild<QLabel *>(QLatin1String(name)); };

    // Contact data.
    if (!phoneNumber.isEmpty()) {
        phoneNumber_ = phoneNumber;
        label("phoneNumberValueLabel")->setText(phoneNumber);
    } else {
        label("phoneNumberLabel")->hide();
        label("phoneNumberValueLabel")->hide();
    }
    if (!mail.isEmpty()) {
        mail_ = mail;
        label("mailValueLabel")->setText(mail);
    } else {
        label("mailLabel")->hide();
        label("mailValueLabel")->hide();
        // The heading and the correction button go only when both values are missing; with a phone
        // number alone they stay, and just the mail pair is hidden.
        if (phoneNumber.isEmpty()) {
            label("contactDataLabel")->hide();
            findChild<QToolButton *>(QStringLiteral("changeContactButton"))->hide();
        }
    }

    // Validity: the old certificate's as decoded, the new one's given or computed.
    using Model = AcceptRecertificationParametersModel;
    const Validity &validity = certificate.tbsCertificate.validity;
    // Needed as a QDate because the new period may start at the old end or carry over the days
    // left until it.
    const QDate oldEnd = validityDate(validity.notAfter);
    label("oldValidityTileLabel")
        ->setText(Model::periodText(formatDate(validity.notBefore.year, validity.notBefore.month, validity.notBefore.day),
                                    formatDate(validity.notAfter.year, validity.notAfter.month, validity.notAfter.day)));
    label("newValidityTileLabel")
        ->setText(Model::newPeriodText(validFrom, validTo, QDate::currentDate(), oldEnd, maxAdditionalDays, validPeriod,
                                       plusRemainingDays, beginning));

    QString newDevice, oldDevice;
    // On false the labels keep the texts buildForm gave them.
    if (Model::deviceTexts(carrierChoice, oldInRemoteService, newDevice, oldDevice)) {
        label("newDeviceType")->setText(newDevice);
        label("oldDeviceType")->setText(oldDevice);
    }

    for (const SubjectRow &row : kSubjectRows) {
        const QString oldValue = subjectAttribute(certificate, row.attributeType);
        label(row.oldValue)->setText(oldValue);
        const QString given = newDnValue(newDn, row.attributeType);
        // An attribute missing from newDn, or present with an empty value, is taken over from the
        // old certificate, so the new column shows what is carried forward as well as what
        // changes.
        const QString newValue = given.isEmpty() ? oldValue : given;
        if (row.attributeType == kPseudonym) {
            // The old value alone decides whether the pseudonym row appears. The continue below
            // keeps the general rules from touching this row again.
            if (oldValue.isEmpty()) {
                for (const char *name : {row.rowLabel, row.oldValue, row.newValue}) label(name)->hide();
            } else {
                label(row.newValue)->setText(newValue);
            }
            continue;
        }
        label(row.newValue)->setText(newValue);
        // Rows without this flag stay visible even when empty. For the others, a filled old value
        // also fills the new one through the fallback above, so all three labels show; with both
        // values empty the whole row disappears.
        if (row.byValue) {
            label(row.rowLabel)->setVisible(!oldValue.isEmpty());
            label(row.oldValue)->setVisible(!oldValue.isEmpty());
            label(row.newValue)->setVisible(!label(row.newValue)->text().isEmpty());
        }
    }

    if (parent) setGeometry(parent->x(), parent->y(), 100, 100);
    // Runs after the rows are hidden, since hidden widgets take no space in the layout. It
    // replaces the provisional 100 by 100 size, and centring comes last because it depends on the
    // final size.
    adjustSize();
    centreOverParent(*this, parent);
}

// Creates the widgets with captions and placeholder texts only; the constructor supplies the
// values. Labels and buttons are children of the dialog, which deletes them.
void AcceptRecertificationParametersDialog::buildForm() {
    setObjectName(QStringLiteral("AcceptRecertificationParametersDialog"));
    prepareRecertDialog(*this, RecertGradient::Horizontal);
    setFont(recertFont(12, false));
    resize(898, 767);
    setSizeGripEnabled(false);

    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    QLabel *title = label("titleLabel", tr("Potwierdzenie parametrów odnowienia"));
    title->setFont(recertFont(16, true));
    title->setAlignment(Qt::AlignCenter);

    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(1, 20);
    // Column 0 holds captions, 1 is a spacer, 2 the old values and 3 the new ones. The last widget
    // of each line advances the counter with row++, so a widget added to a line must go before
    // that one.
    int row = 0;
    grid->addWidget(label("oldCertLabel", tr("Odnawiasz certyfikat:")), row, 2);
    grid->addWidget(label("label_3", tr("Na certyfikat:")), row++, 3);
    grid->addWidget(label("validityTileLabel", tr("Okres ważności:")), row, 0);
    grid->addWidget(label("oldValidityTileLabel", tr("od .. do ..")), row, 2);
    grid->addWidget(label("newValidityTileLabel", tr("od .. do ..")), row++, 3);
    grid->addWidget(label("label_2", tr("Zapisany:")), row, 0);
    grid->addWidget(label("oldDeviceType", tr("na karcie")), row, 2);
    grid->addWidget(label("newDeviceType", tr("na dotychczasowym nośniku")), row++, 3);
    grid->addWidget(label("oldUserIdentifierLabel", tr("Dane użytkownika:")), row++, 0);
    for (const SubjectRow &subject : kSubjectRows) {
        grid->addWidget(label(subject.rowLabel, tr(subject.text)), row, 0);
        grid->addWidget(label(subject.oldValue, QString()), row, 2);
        grid->addWidget(label(subject.newValue, QString()), row++, 3);
    }
    grid->addWidget(label("contactDataLabel", tr("Dane kontaktowe:")), row++, 0);
    grid->addWidget(label("mailLabel", tr("Twój mail:")), row, 0);
    grid->addWidget(label("mailValueLabel", QString()), row++, 2);
    grid->addWidget(label("phoneNumberLabel", tr("Numer telefonu komórkowego:")), row, 0);
    grid->addWidget(label("phoneNumberValueLabel", QString()), row++, 2);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFont(recertFont(12, true));
        b->setMinimumHeight(50);
        return b;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button("changeContactButton", tr("Popraw dane kontaktowe")));
    buttons->addStretch(1);
    buttons->addWidget(button("nextButton", tr("Dalej")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Connects on_<object name>_<signal> slots to children with that object name. It must follow
    // the creation and naming of the buttons, and renaming a button or its slot alone silently
    // breaks the connection.
    QMetaObject::connectSlotsByName(this);
}

QString AcceptRecertificationParametersDialog::subjectAttribute(const SignedCertificate &certificate,
                                                                int attributeType) {
    // The name readers take a mutable name; they only read it.
    QString value;
    OVGuiUtils::dnAttributeText(const_cast<DistinguishedName *>(&certificate.tbsCertificate.subject), attributeType,
                                value);
    return value;
}

QString AcceptRecertificationParametersDialog::newDnValue(const std::vector<NewDnEntry> &entries, int attributeType) {
    return AcceptRecertificationParametersModel::newDnValue(entries, attributeType);
}

QString AcceptRecertificationParametersDialog::formatDate(int year, int month, int day) {
    return AcceptRecertificationParametersModel::formatDate(year, month, day);
}

void AcceptRecertificationParametersDialog::on_changeContactButton_clicked() {
    MailDialog dialog(0, true, false, this);
    dialog.findChild<QLineEdit *>(QStringLiteral("mailLineEdit"))->setText(mail_);
    dialog.setPhoneNumber(phoneNumber_);
    // Cancelling leaves both the members and the labels untouched. After acceptance the new values
    // are stored at once, so mail() and phoneNumber() return them even if this window is later
    // closed without confirming.
    if (dialog.exec() != QDialog::Accepted) return;
    mail_ = dialog.mail();
    findChild<QLabel *>(QStringLiteral("mailValueLabel"))->setText(mail_);
    phoneNumber_ = dialog.phoneNumber;
    showPhoneNumber();
}

// Brings the number and its caption in line with phoneNumber_. Visibility is set both ways, so a
// pair hidden by the constructor reappears once a number has been entered.
void AcceptRecertificationParametersDialog::showPhoneNumber() {
    // A number the user emptied is shown as absent.
    auto *value = findChild<QLabel *>(QStringLiteral("phoneNumberValueLabel"));
    value->setText(phoneNumber_);
    value->setVisible(!phoneNumber_.isEmpty());
    findChild<QLabel *>(QStringLiteral("phoneNumberLabel"))->setVisible(!phoneNumber_.isEmpty());
}

// Ends exec() with Accepted; the caller can then read the contact data from the accessors while
// the dialog object still exists.
void AcceptRecertificationParametersDialog::on_nextButton_clicked() { accept(); }
