/*
 * Asks for an e-mail address, a phone number or both, with optional consents, and shows the full
 * legal texts in message boxes. Mode 1 hides the phone group and mode 2 the mail group; hidden
 * widgets still exist, so the methods can read them by object name in any mode. Checking is left
 * to model_, which gets the mode and phoneOptional on construction; on_nextButton_clicked() turns
 * its verdict into a message or accept(). The rows of the country box mirror the static
 * countryDialCodes list, so a row index is valid for both.
 */
#include "src/recert/windows/maildialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

#include "src/recert/windows/recertdialogstyle.h"

namespace {

// The certification authority's consent-withdrawal form and privacy policy,
// named in the data-processing text.
const char kConsentFormAddress[] = "https://www.dalmoro.pl/formularz-zgody";
const char kPrivacyPolicyAddress[] = "https://www.dalmoro.pl/polityka-prywatnosci";

// Tool buttons have no border until the pointer is over them, so Dalej and the consent buttons
// look like plain text until then.
const char kMailDialogStyle[] =
    "QDialog { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #004f87, stop:1 #709ccf); }"
    "QLabel, QCheckBox, QToolButton { background: transparent; color: white; font-weight: bold; }"
    "QToolButton { border: none; }"
    "QToolButton:hover { border: 1px solid #004080; border-radius: 6px; background: #004f87; }"
    "QCheckBox::indicator { width: 15px; height: 15px; }";

}  // namespace

// One list for all dialogs; each constructor assigns it anew.
QList<CountryDialCode> MailDialog::countryDialCodes;

MailDialog::MailDialog(int mode, bool phoneOptional, bool showConsents, QWidget *parent)
    : QDialog(parent), model_(mode, phoneOptional) {
    buildForm();
    // Has to precede fillCountryCodes(), which reads the list. In mode 1 the box stays empty, its
    // current row is -1, and the Dalej handler then passes an empty dial code.
    countryDialCodes = MailDialogModel::countryDialCodeRecords();
    if (mode == 0 || mode == 2) fillCountryCodes();
    if (mode == 1) {
        for (const char *name : {"phoneComboBox", "phoneLabel", "phoneLineEdit"})
            findChild<QWidget *>(QLatin1String(name))->hide();
    } else if (mode == 2) {
        for (const char *name : {"mailLabel", "mailLineEdit", "mailInformationLabel"})
            findChild<QWidget *>(QLatin1String(name))->hide();
    }
    // The hidden check boxes stay unticked, since buildForm() does not tick them, so
    // marketingAgreements() then passes false for both consents.
    if (!showConsents) {
        for (const char *name : {"emailCheckBox", "emailCheckBoxLabel", "fullTextEmailToolButton", "phoneCheckBox",
                                 "phoneCheckBoxLabel", "fullTextPhoneQToolButton", "userDataToolButton", "line"})
            findChild<QWidget *>(QLatin1String(name))->hide();
    }
    // The position is kept and 350 by 100 is only a starting size: adjustSize() then fits the
    // window to the visible widgets, so it has to follow the hiding. Centring comes last because
    // it needs the final size.
    setGeometry(x(), y(), 350, 100);
    adjustSize();
    centreOverParent(*this, parent);
}

void MailDialog::buildForm() {
    setObjectName(QStringLiteral("MailDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setWindowTitle(recertProgramTitle());
    setStyleSheet(QString::fromLatin1(kMailDialogStyle));
    setModal(true);
    setSizeGripEnabled(false);
    resize(831, 564);
    setMaximumHeight(600);

    // Wrapping is on by default so that the long texts fit the width; phoneLabel below turns it
    // off again to stay on one line.
    auto label = [this](const char *name, const QString &text, int points, bool bold) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(recertFont(points, bold));
        l->setWordWrap(true);
        return l;
    };
    auto tool = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setMinimumHeight(50);
        return b;
    };
    QLabel *mailLabel = label("mailLabel", tr("Podaj Twój adres mail (aktualizacja):"), 12, true);
    auto *mailEdit = new QLineEdit(this);
    mailEdit->setObjectName(QStringLiteral("mailLineEdit"));
    mailEdit->setFont(recertFont(12, false));
    QLabel *mailInfo = label("mailInformationLabel",
                             tr("Na ten adres będziemy przesyłać komunikaty związane z obsługą Twojego certyfikatu "
                                "kwalifikowanego."),
                             11, true);
    mailInfo->setMinimumWidth(500);
    QLabel *phoneLabel = label("phoneLabel", tr("Podaj nr Twojego telefonu komórkowego:"), 11, true);
    phoneLabel->setWordWrap(false);
    phoneLabel->setMinimumWidth(400);
    auto *combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("phoneComboBox"));
    combo->setEditable(false);
    combo->setFixedHeight(30);
    combo->setFont(recertFont(12, false));
    auto *phoneEdit = new QLineEdit(this);
    phoneEdit->setObjectName(QStringLiteral("phoneLineEdit"));
    phoneEdit->setFixedHeight(30);
    phoneEdit->setFont(recertFont(12, false));
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *emailCheck = new QCheckBox(this);
    emailCheck->setObjectName(QStringLiteral("emailCheckBox"));
    emailCheck->setTristate(false);
    // The caption is a separate label in the next column, because QCheckBox does not wrap its own
    // text; clicking that label therefore does not tick the box.
    emailCheck->setFixedWidth(20);
    QLabel *emailText = label("emailCheckBoxLabel",
                              tr("Wyrażam zgodę na przetwarzanie przez  Quenzel Sp. z o.o. mojego adresu e-mail, w "
                                 "celu przesyłania informacji handlowych za pomocą środków komunikacji "
                                 "elektronicznej, na temat produktów i usług oferowanych przez Quenzel."),
                              11, true);
    QToolButton *emailFull = tool("fullTextEmailToolButton", tr("Pełny tekst zgody "));
    auto *phoneCheck = new QCheckBox(this);
    phoneCheck->setObjectName(QStringLiteral("phoneCheckBox"));
    phoneCheck->setTristate(false);
    phoneCheck->setFixedWidth(20);
    QLabel *phoneText = label("phoneCheckBoxLabel",
                              tr("Wyrażam zgodę na przetwarzanie przez Quenzel Sp. z o.o. mojego numeru telefonu, dla "
                                 "celów marketingu bezpośredniego"),
                              11, true);
    QToolButton *phoneFull = tool("fullTextPhoneQToolButton", tr("Pełny tekst zgody"));
    QToolButton *userData = tool("userDataToolButton", tr("Informacja o przetwarzaniu danych osobowych "));
    userData->setFont(recertFont(12, true));
    QToolButton *next = tool("nextButton", tr("Dalej"));
    next->setMinimumSize(267, 50);
    next->setFont(recertFont(12, true));

    // Rows 0 to 2 belong to the mail, 3 and 4 to the phone, 5 to the separator, 6 to the consents
    // and 7 to the buttons; a row whose widgets are all hidden takes no height.
    auto *grid = new QGridLayout(this);
    grid->addWidget(mailLabel, 0, 0);
    grid->addWidget(mailEdit, 1, 0);
    grid->addWidget(mailInfo, 2, 0);
    grid->addWidget(phoneLabel, 3, 0);
    auto *phoneRow = new QHBoxLayout;
    phoneRow->addWidget(combo);
    phoneRow->addWidget(phoneEdit, 1);
    grid->addLayout(phoneRow, 4, 0);
    grid->addWidget(line, 5, 0);
    auto *consents = new QGridLayout;
    consents->addWidget(emailCheck, 0, 0);
    consents->addWidget(emailText, 0, 1);
    consents->addWidget(emailFull, 0, 2);
    consents->addWidget(phoneCheck, 1, 0);
    consents->addWidget(phoneText, 1, 1);
    consents->addWidget(phoneFull, 1, 2);
    consents->setColumnStretch(0, 1);
    consents->setColumnStretch(1, 25);
    consents->setColumnStretch(2, 3);
    grid->addLayout(consents, 6, 0);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(userData);
    bottom->addStretch(1);
    bottom->addWidget(next);
    grid->addLayout(bottom, 7, 0);
    // Matches slots to widgets by object name and must follow the naming. The Q in
    // fullTextPhoneQToolButton has to stay in both names, or that button does nothing.
    QMetaObject::connectSlotsByName(this);
}

void MailDialog::fillCountryCodes() {
    auto *combo = findChild<QComboBox *>(QStringLiteral("phoneComboBox"));
    // Rows are added in list order and must not be sorted: the Dalej handler takes the dial code
    // from the list by row, not from the shown text.
    for (const CountryDialCode &code : countryDialCodes)
        combo->addItem(QIcon(QStringLiteral(":/images/images/flags/") + code.flagCode + QStringLiteral(".png")),
                       code.dialCode + QLatin1Char(' ') + code.countryName);
    combo->setCurrentIndex(0);
}

QString MailDialog::mail() const { return findChild<QLineEdit *>(QStringLiteral("mailLineEdit"))->text().trimmed(); }

// Shows a stored number again: splitStoredPhoneNumber() gives the dial code, which selects a row,
// and the local part, which fills the entry and phoneNumber.
void MailDialog::setPhoneNumber(const QString &number) {
    const MailDialogModel::PhoneParts parts = MailDialogModel::splitStoredPhoneNumber(number);
    phoneNumber = parts.local;
    findChild<QLineEdit *>(QStringLiteral("phoneLineEdit"))->setText(parts.local);
    const int row = MailDialogModel::lastRowWithDialCode(countryDialCodes, parts.dialCode);
    auto *combo = findChild<QComboBox *>(QStringLiteral("phoneComboBox"));
    // A row outside the box leaves the selection as it was; in mode 1 this always applies, since
    // the box is empty.
    if (row >= 0 && row < combo->count()) combo->setCurrentIndex(row);
}

QList<MarketingAgreement> MailDialog::marketingAgreements() const {
    return MailDialogModel::marketingAgreements(findChild<QCheckBox *>(QStringLiteral("emailCheckBox"))->isChecked(),
                                                findChild<QCheckBox *>(QStringLiteral("phoneCheckBox"))->isChecked());
}

void MailDialog::on_nextButton_clicked() {
    auto *combo = findChild<QComboBox *>(QStringLiteral("phoneComboBox"));
    auto *phone = findChild<QLineEdit *>(QStringLiteral("phoneLineEdit"));
    const int row = combo->currentIndex();
    // Row -1, from an empty box, must not reach at(), which requires a valid index; it becomes an
    // empty dial code.
    const QString dialCode = row >= 0 && row < countryDialCodes.size() ? countryDialCodes.at(row).dialCode : QString();
    // All three texts are passed in every mode, from hidden entries as well, so the model has to
    // take the mode into account.
    switch (model_.next(findChild<QLineEdit *>(QStringLiteral("mailLineEdit"))->text(), dialCode, phone->text())) {
    case MailDialogModel::Next::BadMail: {
        // Keeps the typed address for correction, while a bad phone number below is cleared; in
        // both cases the dialog stays open.
        showRecertBox(QMessageBox::Critical, windowTitle(), tr("Wprowadzono niepoprawny mail!"), this);
        return;
    }
    case MailDialogModel::Next::BadPhone: {
        phone->clear();
        showRecertBox(QMessageBox::Warning, recertProgramTitle(), tr("Błędny lub pusty numer telefonu!"), nullptr);
        return;
    }
    // The values are not stored here: they stay in the widgets, and mail() and
    // marketingAgreements() read them from there after exec().
    case MailDialogModel::Next::Accept: accept(); return;
    }
}

void MailDialog::information(const QString &text) {
    showRecertBox(QMessageBox::Information, recertProgramTitle(), text, this);
}

void MailDialog::on_fullTextEmailToolButton_clicked() {
    // The literal is also the key for the translation lookup, so any rewording, even of a space,
    // must be repeated in the translation files.
    information(tr("Wyrażam zgodę na przetwarzanie przez  Quenzel (dalej: Quenzel) moich danych osobowych, tj. adresu "
                   "e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej w "
                   "rozumieniu ustawy z dnia 18 lipca 2002 r. o świadczeniu usług drogą elektroniczną (tj. Dz.U. z "
                   "2020, poz. 344) na temat produktów i usług oferowanych przez Quenzel."));
}

void MailDialog::on_fullTextPhoneQToolButton_clicked() {
    information(tr("Wyrażam zgodę na przetwarzanie przez Quenzel, moich danych osobowych, tj. numeru telefonu, dla "
                   "celów marketingu bezpośredniego, wykonywanego przy użyciu telekomunikacyjnych urządzeń końcowych "
                   "(telefon) oraz automatycznych systemów wywołujących, zgodnie z art. 172 ustawy z dnia 16 lipca "
                   "2004 r. Prawo telekomunikacyjne (tj. Dz.U. z 2022, poz. 1648)."));
}

void MailDialog::on_userDataToolButton_clicked() {
    // The addresses stay outside tr(), so a translation cannot alter them.
    information(tr("Administratorem danych osobowych jest Quenzel") + QLatin1Char('\n') +
                tr("Masz prawo do wycofania zgody na przetwarzanie danych osobowych, w dowolnym momencie, poprzez "
                   "formularz dostępny na stronie ") +
                QLatin1String(kConsentFormAddress) +
                tr(". Wycofanie zgody nie wpływa na zgodność z prawem przetwarzania, którego dokonano na podstawie "
                   "zgody przed jej wycofaniem.") +
                QLatin1Char('\n') +
                tr("Masz prawo do żądania: dostępu do swoich danych, ich sprostowania, usunięcia lub ograniczenia "
                   "przetwarzania.") +
                QLatin1Char('\n') +
                tr("Masz także prawo do przenoszenia danych oraz prawo do wniesienia skargi do Prezesa Urzędu Ochrony "
                   "Danych Osobowych.") +
                tr("Więcej informacji o przetwarzaniu danych osobowych znajduje się w Polityce prywatności na stronie "
                   "www : ") +
                QLatin1String(kPrivacyPolicyAddress) + QLatin1Char(' '));
}

void MailDialog::keyPressEvent(QKeyEvent *event) {
    // Takes the same route as a click on Dalej, so the keys cannot skip the checks.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) on_nextButton_clicked();
    // Every other key is dropped: Escape does not close the dialog.
}
