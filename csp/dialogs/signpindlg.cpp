/*
 * Shows the PIN prompt with the process, container, serial number and reader it concerns, and
 * hands the entered PIN to the model. The constructor builds the widgets with the signature texts;
 * the caller then fills model() and calls initialise(), which copies its values into them. The
 * details button folds three group boxes in and out, with the model working out the button text
 * and the window's top edge. On OK, accept() passes the PIN on as UTF-8 bytes and empties the
 * field before the dialog closes.
 */
#include "csp/dialogs/signpindlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "csp/dialogs/dialogimages.h"
#include "labasic/lasecure.h"

namespace csp {
namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

// The id becomes the object name, and the parent owns the new widget, so nobody has to delete it.
QLineEdit *readOnly(const char *id, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setReadOnly(true);
    return edit;
}

QLabel *label(const char *id, const QString &caption, QWidget *parent) {
    auto *l = new QLabel(caption, parent);
    l->setObjectName(id);
    return l;
}

}  // namespace

CSignPinDlg::CSignPinDlg(QWidget *owner, const std::string &version) : QDialog(owner), version_(version) {
    setObjectName("112");
    setWindowTitle(QString::fromUtf8(SignPinModel::kTitle));
    auto *frame = new QFrame(this);
    frame->setObjectName("1027");
    frame->setFrameShape(QFrame::Box);
    auto *banner = new QLabel(frame);
    banner->setObjectName("1018");
    banner->setMinimumSize(390, 94);
    banner->setPixmap(pinBanner(QSize(390, 94)));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(banner);
    // This notice and the question below are the signature texts, used when the model has no
    // prompt of its own.
    notice_ = label("1011",
                         QString::fromUtf8("Wybrany klucz służy do składania \"bezpiecznych podpisów "
                                           "elektronicznych\", mogących rodzić skutki prawne zgodnie z Ustawą o "
                                           "podpisie elektronicznym. \nPrzed każdym wykonaniem podpisu przy "
                                           "użyciu tego klucza wymagane jest wprowadzenie PINu."),
                         this);
    notice_->setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    ask_ = label("1010", QString::fromUtf8("Podaj PIN do wykonania \n\"bezpiecznego podpisu elektronicznego\":"),
                      this);
    pinEdit_ = new QLineEdit(this);
    pinEdit_->setObjectName("1000");
    pinEdit_->setEchoMode(QLineEdit::Password);
    processBox_ = new QGroupBox("Aktualny proces", this);
    processBox_->setObjectName("1016");
    process_ = readOnly("1002", processBox_);
    (new QVBoxLayout(processBox_))->addWidget(process_);
    infoBox_ = new QGroupBox("Informacje", this);
    infoBox_->setObjectName("1012");
    auto *info = new QFormLayout(infoBox_);
    container_ = readOnly("1020", infoBox_);
    serial_ = readOnly("1007", infoBox_);
    reader_ = readOnly("1004", infoBox_);
    info->addRow(label("1021", "Kontener:", infoBox_), container_);
    info->addRow(label("1015", "Numer seryjny:", infoBox_), serial_);
    info->addRow(label("1013", "Czytnik:", infoBox_), reader_);
    versionBox_ = new QGroupBox(QString::fromUtf8("Informacje o &wersji"), this);
    versionBox_->setObjectName("1030");
    versionText_ = new QPlainTextEdit(versionBox_);
    versionText_->setObjectName("1029");
    versionText_->setReadOnly(true);
    versionText_->setMaximumHeight(60);
    (new QVBoxLayout(versionBox_))->addWidget(versionText_);
    details_ = new QPushButton("&Mniej <<<", this);
    details_->setObjectName("1009");
    auto *ok = new QPushButton("&OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto *cancel = new QPushButton("&Anuluj", this);
    cancel->setObjectName("2");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(details_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(notice_);
    layout->addWidget(ask_);
    layout->addWidget(pinEdit_);
    layout->addWidget(processBox_);
    layout->addWidget(infoBox_);
    layout->addWidget(versionBox_);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint: it shrinks when the details are hidden, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The button asks for the opposite of model_.expanded, so the flag in the model, not the
    // widgets' visibility, decides which way it goes.
    connect(details_, &QPushButton::clicked, this, [this] { showDetails(!model_.expanded); });
    connect(ok, &QPushButton::clicked, this, &CSignPinDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the model into the widgets once. Values put into the model after the first call do not
// show, since a later call returns at the guard.
void CSignPinDlg::initialise() {
    if (initialised_) return;
    initialised_ = true;
    if (!model_.prompt.empty()) {
        ask_->setText(text(model_.prompt));
        ask_->setWordWrap(true);
        // A prompt makes this a login dialog: it replaces the question, and the notice about
        // signatures would no longer fit.
        notice_->hide();
    }
    pinEdit_->setText(QString::fromUtf8(model_.getPin()));
    process_->setText(text(model_.process));
    container_->setText(text(model_.container));
    serial_->setText(text(model_.serialNumber));
    reader_->setText(text(model_.reader));
    versionText_->setPlainText(text(SignPinModel::versionLines(version_)));
    pinEdit_->setFont(QApplication::font());
    // Called after the fields are filled and the notice is hidden, so that the size is measured on
    // the final contents.
    showDetails(false);
    pinEdit_->setFocus();
}

void CSignPinDlg::showDetails(bool show) {
    for (QWidget *w : std::initializer_list<QWidget *>{processBox_, infoBox_, versionBox_}) w->setVisible(show);
    // The window is resized before its frame is read, so the geometry given to the model already
    // reflects the boxes being shown or hidden.
    adjustSize();
    // The bottom kept on the work area of the screen.
    SignPinModel::Geometry g;
    const QRect frame = frameGeometry();
    g.windowTop = frame.top();
    // Derived backwards from the window's lower edge: with a frame bottom of 600, a margin of 10
    // and a gap of 5 the result would be 585.
    g.detailsBoxBottom = frame.bottom() - model_.bottomMargin - model_.detailsGap;
    g.processBoxTop = g.detailsBoxBottom;
    // Without a screen workAreaBottom keeps its default. QRect::bottom() is top plus height minus
    // 1 (0 and 1040 give 1039), the same convention as for the frame above.
    if (QScreen *screen = this->screen()) g.workAreaBottom = screen->availableGeometry().bottom();
    const SignPinModel::Layout layout = model_.showDetails(show, g);
    details_->setText(QString::fromUtf8(layout.detailsButtonText));
    // x() and move() count from the window frame, as frame.top() does, so the title bar causes no
    // shift. An unchanged top leaves the window where it is.
    if (layout.windowTop != frame.top()) move(x(), layout.windowTop);
}

// Does not check the entry: the dialog closes with OK even when the field is empty.
void CSignPinDlg::accept() {
    QByteArray entered = pinEdit_->text().toUtf8();
    // The length is in bytes, not characters: a four-character PIN with one "ż" is passed as 5
    // bytes.
    model_.accept(entered.constData(), static_cast<std::size_t>(entered.size()));
    // Must follow model_.accept(), which reads from this buffer. The bytes are overwritten here
    // because freeing the array would not erase them.
    laSecureZero(entered.data(), static_cast<std::size_t>(entered.size()));
    pinEdit_->clear();
    QDialog::accept();
}

}  // namespace csp
