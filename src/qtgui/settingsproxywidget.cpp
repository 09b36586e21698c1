/*
 * Connects the proxy form to the profile: load() reads the stored proxy into remembered_ and the
 * edits, and saveSettings() writes back what differs from it. Check boxes control which groups are
 * visible, and unchecking one also empties the edits below it, so hidden fields do not keep old
 * input. Decisions about validity, changes and saved values are left to SettingsProxyModel, which
 * works on UTF-8 copies of the form. Password copies made along the way are wiped once they have
 * been handed on. saveSettings() does not validate, so validateSettings() has to be called before
 * it.
 */
#include "src/qtgui/settingsproxywidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdint>

#include "src/qtgui/guitables.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/secretentry.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/settingsproxymodel.h"

using SettingsProxyModel::FormValues;
using SettingsProxyModel::ProxyValues;
using SettingsProxyModel::Secret;

namespace {

// The UTF-8 form of a typed secret; the intermediate bytes are wiped.
Secret secretOf(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    Secret secret(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Secret has made its own copy by now, so the encoded buffer can be wiped without affecting
    // the result.
    wipeSecret(bytes);
    return secret;
}

// For ordinary texts; passwords go through secretOf, which wipes its intermediate buffer.
std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString qtext(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

}  // namespace

namespace SettingsProxyWidgetNamespace {

PasswordLineFilter::PasswordLineFilter(QObject *parent) : TextQLineEditFilter(parent) {}

// Backspace, Return and the keypad's Enter ask for the whole line to be cleared instead of acting
// on the text. Returning true swallows the key, so the edit itself never sees it. Other events go
// to the base filter.
bool PasswordLineFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit requireLineCleared();
            return true;
        default:
            break;
        }
    }
    return TextQLineEditFilter::eventFilter(watched, event);
}

}  // namespace SettingsProxyWidgetNamespace

// The proxy as last loaded or saved. saveSettings() compares the form against it to decide whether
// there is anything to write.
struct SettingsProxyWidget::Remembered {
    ProxyValues values;
};

// The slots are connected before load(), so checking a box while loading runs the same handlers as
// a user's click. The key filters come last, once the edits are filled.
SettingsProxyWidget::SettingsProxyWidget(QWidget *parent)
    : QWidget(parent), form_(new Form), remembered_(new Remembered)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
    load();
    installFilters();
}

SettingsProxyWidget::~SettingsProxyWidget()
{
    // The edits go with the page; the typed password does not outlive it.
    wipeSecretEntry(*form_->proxyPasswordLineEdit);
    delete remembered_;
    remembered_ = nullptr;
    delete form_;
    form_ = nullptr;
}

// Builds nested groups that mirror the dependencies: the system box stands above the proxy group,
// which contains the address and port, which in turn contains the authentication group. Hiding an
// outer group therefore hides everything within it. Visibility is not decided here but in load()
// and the check box handlers.
void SettingsProxyWidget::buildForm()
{
    setObjectName(QStringLiteral("SettingsProxyWidget"));
    resize(700, 590);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    f.scrollArea = namedWidget(new QScrollArea(this), "scrollArea");
    f.scrollArea->setWidgetResizable(true);
    // Has no parent until setWidget passes it to the scroll area, which then owns it.
    f.scrollAreaWidgetContents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(f.scrollAreaWidgetContents);
    column->setObjectName(QStringLiteral("verticalLayout"));

    f.groupBox = namedWidget(new QGroupBox(f.scrollAreaWidgetContents), "groupBox");
    auto *proxyColumn = new QVBoxLayout(f.groupBox);
    proxyColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    f.useSystemCheckBox = namedWidget(new QCheckBox(f.groupBox), "useSystemCheckBox");
    proxyColumn->addWidget(f.useSystemCheckBox);

    f.proxySettingQGropuBox = namedWidget(new QGroupBox(f.groupBox), "proxySettingQGropuBox");
    auto *settingsColumn = new QVBoxLayout(f.proxySettingQGropuBox);
    settingsColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    f.useProxyCheckBox = namedWidget(new QCheckBox(f.proxySettingQGropuBox), "useProxyCheckBox");
    settingsColumn->addWidget(f.useProxyCheckBox);

    f.useProxyQGroupBox = namedWidget(new QGroupBox(f.proxySettingQGropuBox), "useProxyQGroupBox");
    f.useProxyQGroupBox->setFlat(true);
    f.useProxyQGroupBox->setCheckable(false);
    auto *proxyGrid = new QGridLayout(f.useProxyQGroupBox);
    proxyGrid->setObjectName(QStringLiteral("gridLayout"));
    f.proxyAddressLabel = namedWidget(new QLabel(f.useProxyQGroupBox), "proxyAddressLabel");
    f.proxyAddressLineEdit = namedWidget(new QLineEdit(f.useProxyQGroupBox), "proxyAddressLineEdit");
    f.proxyAddressLineEdit->setMinimumWidth(250);
    f.proxyPortLabel = namedWidget(new QLabel(f.useProxyQGroupBox), "proxyPortLabel");
    f.proxyPortLineEdit = namedWidget(new QLineEdit(f.useProxyQGroupBox), "proxyPortLineEdit");
    f.proxyPortLineEdit->setMaximumWidth(80);
    proxyGrid->addWidget(f.proxyAddressLabel, 0, 0);
    proxyGrid->addWidget(f.proxyAddressLineEdit, 0, 1);
    proxyGrid->addWidget(f.proxyPortLabel, 0, 2);
    proxyGrid->addWidget(f.proxyPortLineEdit, 0, 3);
    f.useAuthCheckBox = namedWidget(new QCheckBox(f.useProxyQGroupBox), "useAuthCheckBox");
    // Spans all four columns of the address and port row, as does the authentication group below
    // it.
    proxyGrid->addWidget(f.useAuthCheckBox, 1, 0, 1, 4);

    f.authenticationGroupBox = namedWidget(new QGroupBox(f.useProxyQGroupBox), "authenticationGroupBox");
    f.authenticationGroupBox->setFlat(true);
    f.authenticationGroupBox->setCheckable(false);
    auto *authGrid = new QGridLayout(f.authenticationGroupBox);
    authGrid->setObjectName(QStringLiteral("gridLayout_2"));
    f.proxyLoginLabel = namedWidget(new QLabel(f.authenticationGroupBox), "proxyLoginLabel");
    f.proxyLoginLineEdit = namedWidget(new QLineEdit(f.authenticationGroupBox), "proxyLoginLineEdit");
    f.proxyPasswordLabel = namedWidget(new QLabel(f.authenticationGroupBox), "proxyPasswordLabel");
    f.proxyPasswordLineEdit = namedWidget(new QLineEdit(f.authenticationGroupBox), "proxyPasswordLineEdit");
    f.proxyPasswordLineEdit->setEchoMode(QLineEdit::Password);
    authGrid->addWidget(f.proxyLoginLabel, 0, 0);
    authGrid->addWidget(f.proxyLoginLineEdit, 0, 1);
    authGrid->addWidget(f.proxyPasswordLabel, 1, 0);
    authGrid->addWidget(f.proxyPasswordLineEdit, 1, 1);
    proxyGrid->addWidget(f.authenticationGroupBox, 2, 0, 1, 4);
    proxyGrid->setColumnStretch(1, 1);

    settingsColumn->addWidget(f.useProxyQGroupBox);
    proxyColumn->addWidget(f.proxySettingQGropuBox);
    column->addWidget(f.groupBox);
    column->addStretch();
    f.line = namedWidget(new QFrame(f.scrollAreaWidgetContents), "line");
    f.line->setFrameShape(QFrame::HLine);
    f.line->setFrameShadow(QFrame::Sunken);
    column->addWidget(f.line);
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    outer->addWidget(f.scrollArea);

    // Each call puts the second widget right after the first, so the chain runs from top to
    // bottom. It has to follow setWidget: the last pair includes the scroll area, and both widgets
    // of a pair must be in the same window.
    setTabOrder(f.useSystemCheckBox, f.useProxyCheckBox);
    setTabOrder(f.useProxyCheckBox, f.proxyAddressLineEdit);
    setTabOrder(f.proxyAddressLineEdit, f.proxyPortLineEdit);
    setTabOrder(f.proxyPortLineEdit, f.useAuthCheckBox);
    setTabOrder(f.useAuthCheckBox, f.proxyLoginLineEdit);
    setTabOrder(f.proxyLoginLineEdit, f.proxyPasswordLineEdit);
    setTabOrder(f.proxyPasswordLineEdit, f.scrollArea);

    retranslate();
}

// Called at the end of buildForm and again on each language change. Edits get accessible names
// because their visible captions are separate labels.
void SettingsProxyWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("Form"));
    f.groupBox->setTitle(tr("Serwer proxy"));
    f.useSystemCheckBox->setText(tr("Używaj ustawień systemowych"));
    f.proxySettingQGropuBox->setTitle(tr("Ustawienia proxy"));
    f.useProxyCheckBox->setText(tr("Skonfiguruj proxy"));
    f.useProxyQGroupBox->setTitle(tr("Konfiguracja proxy"));
    f.proxyAddressLabel->setText(tr("Serwer proxy HTTP:"));
    f.proxyAddressLineEdit->setAccessibleName(tr("Serwer proxy HTTP:"));
    f.proxyPortLabel->setText(tr("Port:"));
    f.proxyPortLineEdit->setAccessibleName(tr("Port"));
    f.useAuthCheckBox->setText(tr("Uwierzytelnianie proxy"));
    f.authenticationGroupBox->setTitle(tr("Uwierzytelnianie proxy"));
    f.proxyLoginLabel->setText(tr("Nazwa użytkownika:"));
    f.proxyLoginLineEdit->setAccessibleName(tr("Nazwa użytkownika"));
    f.proxyPasswordLabel->setText(tr("Hasło:"));
    f.proxyPasswordLineEdit->setAccessibleName(tr("Hasło"));
    // The two edits of the authentication group line up.
    const QSize labelSize = f.proxyLoginLabel->sizeHint();
    f.proxyLoginLabel->setMinimumSize(labelSize);
    f.proxyPasswordLabel->setMinimumSize(labelSize);
}

// Fills remembered_ first and then shows it. When orvGetProxy fails, the values stay at their
// defaults and the form opens with no proxy configured.
void SettingsProxyWidget::load()
{
    ProxyValues &stored = remembered_->values;
    {
        // The inner block ends the life of the engine's texts, the password among them, before the
        // form is filled.
        EngineText address, login, password;
        int port = 0;
        std::uint8_t useSystem = 0;
        if (orvGetProxy(guiCtx().profile, &address.text, &port, &login.text, &password.text, &useSystem) == 0) {
            stored.address = utf8(address.local8Bit());
            stored.login = utf8(login.local8Bit());
            QString secret = password.local8Bit();
            stored.password = secretOf(secret);
            // The decoded password is wiped as soon as stored.password holds its own UTF-8 copy.
            wipeSecret(secret);
            stored.port = port;
            stored.useSystem = useSystem != 0;
        }
    }
    // Whether an own proxy is in use is not stored but derived from the address: port 8080 with an
    // empty address counts as no proxy.
    stored.useProxy = !stored.address.empty();

    Form &f = *form_;
    FormValues shown = SettingsProxyModel::formFor(stored);
    f.useSystemCheckBox->setChecked(shown.useSystem);
    // With system settings the remaining edits stay empty and their group hidden.
    if (shown.useSystem) {
        f.proxySettingQGropuBox->hide();
        return;
    }
    // Visibility is set explicitly, because setChecked emits no signal when the box already has
    // that state. An unchecked box set to false would otherwise leave its group visible.
    f.proxySettingQGropuBox->show();
    f.useProxyCheckBox->setChecked(shown.useProxy);
    f.authenticationGroupBox->hide();
    if (!shown.useProxy) {
        f.useProxyQGroupBox->hide();
        return;
    }
    f.useProxyQGroupBox->show();
    f.proxyAddressLineEdit->setText(qtext(shown.address));
    f.proxyPortLineEdit->setText(qtext(shown.portText));
    f.useAuthCheckBox->setChecked(shown.useAuth);
    if (shown.useAuth) {
        f.authenticationGroupBox->show();
        f.proxyLoginLineEdit->setText(qtext(shown.login));
        f.proxyPasswordLineEdit->setText(qtext(shown.password.text()));
    }
}

// Gives each of the four edits a filter of its own. The signal does not say which edit it came
// from, so the connection made here supplies that by naming the matching clear method.
void SettingsProxyWidget::installFilters()
{
    using SettingsProxyWidgetNamespace::PasswordLineFilter;
    Form &f = *form_;
    const struct {
        QLineEdit *edit;
        void (SettingsProxyWidget::*clear)();
    } filtered[] = {
        {f.proxyPasswordLineEdit, &SettingsProxyWidget::clearPasswordLine},
        {f.proxyAddressLineEdit, &SettingsProxyWidget::clearAddressLine},
        {f.proxyLoginLineEdit, &SettingsProxyWidget::clearLoginLine},
        {f.proxyPortLineEdit, &SettingsProxyWidget::clearProxyLine},
    };
    for (const auto &entry : filtered) {
        // The page is the filter's parent, which keeps it alive as long as the edits it watches.
        // installEventFilter does not take ownership.
        auto *filter = new PasswordLineFilter(this);
        entry.edit->installEventFilter(filter);
        connect(filter, &PasswordLineFilter::requireLineCleared, this, entry.clear);
    }
}

// Switching to system settings discards what was typed for an own proxy. Switching back shows the
// outer group alone; the address fields appear once the proxy box is checked again.
void SettingsProxyWidget::on_useSystemCheckBox_stateChanged(int state)
{
    Form &f = *form_;
    if (state != 0) {
        f.proxySettingQGropuBox->hide();
        f.useProxyQGroupBox->hide();
        f.authenticationGroupBox->hide();
        // Unchecking runs the handlers of the two boxes, which wipe the password and clear login,
        // address and port. A box that was already unchecked emits nothing, which is why the
        // groups are hidden directly above.
        f.useAuthCheckBox->setChecked(false);
        f.useProxyCheckBox->setChecked(false);
    } else {
        f.proxySettingQGropuBox->show();
    }
}

void SettingsProxyWidget::on_useProxyCheckBox_stateChanged(int state)
{
    Form &f = *form_;
    if (state != 0) {
        f.useProxyQGroupBox->show();
        return;
    }
    f.useProxyQGroupBox->hide();
    // Its handler wipes the password and clears the login, so only the address and port are left
    // to empty here.
    f.useAuthCheckBox->setChecked(false);
    f.authenticationGroupBox->hide();
    f.proxyAddressLineEdit->clear();
    f.proxyPortLineEdit->clear();
}

// Checking the box reveals the group; unchecking it hides the group and removes both credentials,
// so they cannot be saved unseen.
void SettingsProxyWidget::on_useAuthCheckBox_stateChanged(int state)
{
    Form &f = *form_;
    if (state != 0) {
        f.authenticationGroupBox->show();
        return;
    }
    f.authenticationGroupBox->hide();
    clearPasswordLine();
    f.proxyLoginLineEdit->clear();
}

// Reacts to textEdited, which user input emits and setText does not, so the correction below
// cannot call this slot again. Pasting "8080/x" leaves "8080".
void SettingsProxyWidget::on_proxyPortLineEdit_textEdited(QString newText)
{
    const std::string typed = utf8(newText);
    const std::string digits = SettingsProxyModel::portEditText(typed);
    // setText moves the cursor to the end, so it is called only when something has to be cut off.
    // A digit typed in the middle leaves the cursor in place.
    if (digits != typed)
        form_->proxyPortLineEdit->setText(qtext(digits));
}

// Goes through wipeSecretEntry instead of a plain clear(), as the other three edits use. Shared by
// the key filter, the authentication box and saveSettings().
void SettingsProxyWidget::clearPasswordLine()
{
    wipeSecretEntry(*form_->proxyPasswordLineEdit);
}

void SettingsProxyWidget::clearAddressLine()
{
    form_->proxyAddressLineEdit->clear();
}

void SettingsProxyWidget::clearLoginLine()
{
    form_->proxyLoginLineEdit->clear();
}

void SettingsProxyWidget::clearProxyLine()
{
    form_->proxyPortLineEdit->clear();
}

namespace {

// Reads all the edits whether they are visible or not. Callers depend on the model to leave hidden
// fields out of account: isValid skips them, and dropHiddenAuthentication empties the credentials.
FormValues formValues(const SettingsProxyWidget::Form &f)
{
    FormValues form;
    form.useSystem = f.useSystemCheckBox->isChecked();
    form.useProxy = f.useProxyCheckBox->isChecked();
    form.useAuth = f.useAuthCheckBox->isChecked();
    form.address = utf8(f.proxyAddressLineEdit->text());
    form.portText = utf8(f.proxyPortLineEdit->text());
    form.login = utf8(f.proxyLoginLineEdit->text());
    form.password = secretOf(f.proxyPasswordLineEdit->text());
    return form;
}

}  // namespace

// Checks the form as it stands and reports a failure in a modal warning, without changing any
// field. An own proxy with port 70000 or with an empty address returns false; without an own proxy
// the result is true.
bool SettingsProxyWidget::validateSettings()
{
    if (SettingsProxyModel::isValid(formValues(*form_)))
        return true;
    OrvalisMessageBox box(QMessageBox::Warning, OVGuiUtils::boxTitle(this),
                          tr("Niepoprawne ustawienia proxy!"), QMessageBox::Ok, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.setModal(true);
    box.exec();
    return false;
}

bool SettingsProxyWidget::saveSettings()
{
    Form &f = *form_;
    // Clears the edits themselves before they are read, so the page does not go on holding
    // credentials that are switched off.
    if (!f.useAuthCheckBox->isChecked()) {
        clearPasswordLine();
        f.proxyLoginLineEdit->clear();
    }
    FormValues form = formValues(f);
    SettingsProxyModel::dropHiddenAuthentication(form);
    // Leaves before anything is written or asked, so saving an untouched form does not bring up
    // the question below.
    if (SettingsProxyModel::unchanged(form, remembered_->values))
        return true;

    // From here on the new values are the reference for the next comparison, so a second save
    // without edits ends at the check above. The reference taken on the next line reads from this
    // same object.
    remembered_->values = SettingsProxyModel::valuesToSave(form);
    const ProxyValues &values = remembered_->values;
    // A separate named variable, so that the decoded password can be discarded right after the
    // call that needs it.
    QString password = qtext(values.password.text());
    // With system settings or without a proxy this passes an empty address, port 0 and empty
    // credentials, which replaces an earlier proxy in the profile.
    guiCtx().saveProxySettings(qtext(values.address), values.port, qtext(values.login), password);
    discardSecret(password);
    guiCtx().setUseSystemProxy(values.useSystem);

    const auto answer = QMessageBox::question(nullptr, OVGuiUtils::boxTitle(this),
                                              tr("Czy zapisać ustawienia również dla zVera?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        const std::string configPath = SettingsProxyModel::remoteTokenConfigPath();
        // An empty path means the registry names no configuration file, so there is nothing to
        // copy the proxy into.
        if (!configPath.empty())
            SettingsProxyModel::writeRemoteTokenProxy(configPath, values);
    }
    return true;
}

void SettingsProxyWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class handles the event first; the texts are then set again, provided form_ exists,
    // since retranslate() dereferences it.
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
}
