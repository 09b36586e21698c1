#include "src/pkcs11/pkcs11impl/dialogs/optionsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <type_traits>

#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgqtunits.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgqtimage.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlgtexts.h"
#include "src/pkcs11/pkcs11impl/dialogs/lockkeys.h"
#include "src/pkcs11/pkcs11impl/dialogs/macrohelp.h"

namespace {

QString U(const char *text) { return QString::fromUtf8(text); }
QString U(const std::string &text) { return QString::fromUtf8(text.c_str()); }
std::string S(const QString &text) { return text.toUtf8().toStdString(); }

template <class W>
W *Control(QWidget *parent, const char *id, int x, int y, int w, int h, const QString &text = {})
{
    W *widget = new W(parent);
    if (id)
        widget->setObjectName(id);
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>)
        widget->setText(text);
    else if constexpr (std::is_same_v<W, QGroupBox>)
        widget->setTitle(text);
    PlaceInUnits(widget, x, y, w, h);
    return widget;
}

QLabel *Note(QWidget *parent, const char *id, int x, int y, int w, int h, const char *text)
{
    QLabel *label = Control<QLabel>(parent, id, x, y, w, h, U(text));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Small icons: strip region x range and the standard icon standing in for
// the icon resource.
struct SmallIcon {
    const char *id;
    int left;
    QStyle::StandardPixmap fallback;
};
const SmallIcon kSmallIcons[] = {
    {"1012", 32, QStyle::SP_MessageBoxInformation},
    {"1015", 96, QStyle::SP_MessageBoxInformation},
    {"1014", 128, QStyle::SP_MessageBoxWarning},
    {"1016", 192, QStyle::SP_MessageBoxWarning},
};

// The version text with its first ", " broken into a new line.
QString VersionLines(const std::string &version)
{
    std::string text = version;
    const auto comma = text.find(", ");
    if (comma != std::string::npos)
        text.replace(comma, 2, ",\n");
    return U(text);
}

}  // namespace

OptionsDialog::OptionsDialog(P11DialogHost &host, QWidget *owner) : QDialog(owner), model_(host)
{
    setObjectName("201");
    if (!owner)
        setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    setWindowTitle(U(kTextOptionsCaptionPrefix) + U(kTextProduct));
    
    QFont dialogFont("Tahoma");
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    const DlgUnits units = DlgUnitsOf(font());
    setFixedSize(units.X(301), units.Y(411));
    Build();
    model_.Fill();
    FillControls();
    apply_->setEnabled(false);
    LoadImages();
    Centre();
    findChild<QPushButton *>("2")->setFocus();
}

void OptionsDialog::Build()
{
    auto *frame = Control<QFrame>(this, "1005", 6, 7, 288, 60);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    banner_ = Control<QLabel>(this, "1010", 6, 7, 288, 49);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setGeometry(frame->geometry().adjusted(2, 2, -2, -2));

    Control<QLabel>(this, nullptr, 6, 73, 61, 8, U("Pokaż ustawienia:"));
    auto *scope = Control<QComboBox>(this, "1053", 70, 71, 224, 12);
    scope->addItem(U(kTextCurrentUser));
    scope->setCurrentIndex(0);

    Control<QGroupBox>(this, nullptr, 6, 87, 288, 132, U("        "));
    logging_ = Control<QCheckBox>(this, "1002", 13, 88, 137, 10, U("&Zapisuj wywoływane funkcje do pliku:"));
    logging_->resize(std::max(logging_->width(), logging_->sizeHint().width()), logging_->height());
    logFile_ = Control<QLineEdit>(this, "1000", 13, 100, 244, 14);
    auto *chooseLog = Control<QPushButton>(this, "1001", 258, 100, 14, 14, U("&..."));
    macroButton_ = Control<QPushButton>(this, "1022", 273, 100, 14, 14, U(">"));
    macroButton_->setCheckable(true);
    logCard_ = Control<QCheckBox>(this, "1009", 13, 120, 220, 10, U("Zapisuj do pliku także polecenia wysyłane do &karty"));
    logPcsc_ = Control<QCheckBox>(this, "1051", 13, 133, 269, 10, U("Zapisuj wywołania funkcji PC/SC"));
    logStructure_ = Control<QCheckBox>(this, "1052", 13, 146, 269, 10,
                                       U("Zapisuj dodatkowe informacje o strukturze karty i jej obsłudze"));
    Control<QLabel>(this, "1012", 13, 160, 20, 20);
    Note(this, "1011", 42, 160, 245, 25,
         "Jeśli nazwa pliku pozostanie pusta, to komunikaty trafią na standardowe wyjście błędów (stderr), "
         "oczywiście, jeśli biblioteka zostanie załadowana w programie konsoli.");
    Control<QLabel>(this, "1014", 13, 190, 20, 20);
    Note(this, "1013", 42, 190, 245, 25,
         "Do logu trafiają wszystkie informacje, w szczególności zawartość obiektów prywatnych. Nie są logowane "
         "jedynie podawane PINy (w przypadku logowania poleceń do karty zastępowane są znakami XX).");

    Control<QGroupBox>(this, nullptr, 6, 222, 288, 85, U("Inne &opcje"));
    // The secure-messaging mode: a drop-down in place of a check box.
    secureMessaging_ = Control<QComboBox>(this, "1062", 13, 235, 269, 12);
    for (const SecureMessagingItem &item : SecureMessagingItems())
        secureMessaging_->addItem(U(item.label));
    Control<QLabel>(this, "1016", 13, 250, 20, 20);
    Note(this, "1056", 42, 250, 245, 25,
         "Zaznaczenie opcji włącza szyfrowanie poleceń do oraz odpowiedzi od karty (Secure Messaging), o ile karta "
         "to wspiera. Powoduje jednak sporo wolniejszą komunikację z kartą.");
    auto *countLabel =
        Control<QLabel>(this, nullptr, 13, 282, 236, 8, U("&Maksymalna liczba rozpoznawanych tokenów na jednej karcie:"));
    tokenCount_ = Control<QLineEdit>(this, "1006", 241, 280, 26, 12);
    countLabel->setBuddy(tokenCount_);
    tokenCount_->setAlignment(Qt::AlignRight);
    tokenCount_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), tokenCount_));
    upDown_ = Control<QScrollBar>(this, "1007", 267, 279, 10, 14);
    upDown_->setOrientation(Qt::Vertical);
    upDown_->setInvertedAppearance(true);
    upDown_->setInvertedControls(true);
    hideSlots_ = Control<QCheckBox>(this, "1057", 13, 293, 149, 10, U("Ukryj czytniki z nierozpoznanymi tokenami"));
    Control<QLabel>(this, nullptr, 13, 311, 154, 8, U("Położenie pliku konfiguracyjnego Quenzel Cloud"))
        ->resize(DlgUnitsOf(font()).X(250), DlgUnitsOf(font()).Y(8));
    cloudFile_ = Control<QLineEdit>(this, "1058", 13, 321, 253, 14);
    auto *chooseCloud = Control<QPushButton>(this, "1059", 274, 321, 20, 14, U("..."));

    Control<QGroupBox>(this, nullptr, 6, 339, 288, 40, U("Informacje o wersji:"));
    Control<QLabel>(this, "1015", 14, 349, 18, 16);
    Note(this, "1003", 42, 348, 245, 28, "");

    auto *restore = Control<QPushButton>(this, "1055", 6, 383, 50, 14, U("Przywróć"));
    auto *ok = Control<QPushButton>(this, "1", 136, 383, 50, 14, U("OK"));
    ok->setDefault(true);
    auto *cancel = Control<QPushButton>(this, "2", 190, 383, 50, 14, U("Anuluj"));
    apply_ = Control<QPushButton>(this, "1054", 244, 383, 50, 14, U("Zastosuj"));

    connect(logging_, &QCheckBox::clicked, this, [this] {
        ToggleMacroHelp(false);
        UpdateEnabled();
        LoadImages();
        Changed();
    });
    connect(hideSlots_, &QCheckBox::clicked, this, [this] {
        UpdateEnabled();
        Changed();
    });
    for (QCheckBox *box : {logCard_, logPcsc_, logStructure_})
        connect(box, &QCheckBox::toggled, this, &OptionsDialog::Changed);
    connect(secureMessaging_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (filling_)
            return;
        model_.secureMessagingIndex = secureMessaging_->currentIndex();
        UpdateEnabled();
        LoadImages();
        Changed();
    });
    connect(logFile_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (macroHelp_)
            macroHelp_->SetExample(U(model_.LogFileExample(S(text))));
        Changed();
    });
    connect(cloudFile_, &QLineEdit::textChanged, this, &OptionsDialog::Changed);
    connect(tokenCount_, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QSignalBlocker quiet(upDown_);
        upDown_->setValue(ParseTokenCount(S(text)));
        Changed();
    });
    connect(upDown_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!filling_)
            tokenCount_->setText(QString::number(value));
    });
    connect(macroButton_, &QPushButton::clicked, this, [this](bool checked) { ToggleMacroHelp(checked); });
    connect(chooseLog, &QPushButton::clicked, this, [this] { ChooseFile(logFile_, true); });
    connect(chooseCloud, &QPushButton::clicked, this, [this] { ChooseFile(cloudFile_, false); });
    connect(restore, &QPushButton::clicked, this, [this] {
        model_.Fill();
        FillControls();
        apply_->setEnabled(false);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (SaveAndReport())
            done(1);
    });
    connect(cancel, &QPushButton::clicked, this, &OptionsDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (SaveAndReport())
            apply_->setEnabled(false);
    });
}

void OptionsDialog::FillControls()
{
    filling_ = true;
    logging_->setChecked(model_.logging);
    logFile_->setText(U(model_.logFileName));
    cloudFile_->setText(U(model_.cloudIniName));
    logCard_->setChecked(model_.logCard);
    logPcsc_->setChecked(model_.logPcsc);
    logStructure_->setChecked(model_.logStructure);
    hideSlots_->setChecked(model_.hideUnsupportedSlots);
    secureMessaging_->setCurrentIndex(model_.secureMessagingIndex);
    upDown_->setRange(1, model_.MaxEditableTokenCount());
    upDown_->setValue(ParseTokenCount(model_.tokenCountText));
    tokenCount_->setText(U(model_.tokenCountText));
    findChild<QLabel *>("1003")->setText(VersionLines(model_.Host().VersionText()));
    filling_ = false;
    ToggleMacroHelp(false);
    UpdateEnabled();
}

void OptionsDialog::ReadControls()
{
    model_.logging = logging_->isChecked();
    model_.logFileName = S(logFile_->text());
    model_.cloudIniName = S(cloudFile_->text());
    model_.logCard = logCard_->isChecked();
    model_.logPcsc = logPcsc_->isChecked();
    model_.logStructure = logStructure_->isChecked();
    model_.hideUnsupportedSlots = hideSlots_->isChecked();
    model_.tokenCountText = S(tokenCount_->text());
    model_.secureMessagingIndex = secureMessaging_->currentIndex();
}

void OptionsDialog::UpdateEnabled()
{
    const bool on = logging_->isChecked();
    for (const char *id : {"1000", "1001", "1009", "1051", "1052", "1011", "1012", "1013", "1014", "1022"})
        findChild<QWidget *>(id)->setEnabled(on);
    const bool note = model_.SecureMessagingNoteEnabled();
    for (const char *id : {"1056", "1016"})
        findChild<QWidget *>(id)->setEnabled(note);
}

void OptionsDialog::LoadImages()
{
    const std::uint32_t face = SysColorWithAlpha(kSysColourButtonFace);
    banner_->setPixmap(LoadBanner(banner_->size(), face));
    const bool strip = ScreenDepth() > 8;
    for (const SmallIcon &icon : kSmallIcons) {
        auto *label = findChild<QLabel *>(icon.id);
        const bool disabled = !label->isEnabled();
        QPixmap pixmap;
        if (strip)
            pixmap = CreateIconFromImage(101, DlgRegion{icon.left, 0, icon.left + 32, 32}, face, disabled);
        if (pixmap.isNull())
            pixmap = style()->standardIcon(icon.fallback).pixmap(32, 32, disabled ? QIcon::Disabled : QIcon::Normal);
        label->setPixmap(pixmap.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    setWindowIcon(QIcon(CreateIconFromImage(101, DlgRegion{0, 0, 32, 32}, face, false)));
}

void OptionsDialog::Changed()
{
    if (!filling_)
        apply_->setEnabled(true);
}

bool OptionsDialog::SaveAndReport()
{
    ReadControls();
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const bool anyCount = (keys & Qt::ShiftModifier) && (keys & Qt::ControlModifier) && LockKeyOn(LockKey::ScrollLock);
    switch (model_.Save(anyCount)) {
    case OptionsDialogModel::SaveResult::Saved:
        return true;
    case OptionsDialogModel::SaveResult::BadTokenCount:
        QMessageBox::critical(this, U(kTextBadSettings), U(model_.BadTokenCountMessage()));
        return false;
    case OptionsDialogModel::SaveResult::WriteFailed:
        QMessageBox::critical(this, U(kTextOptionsCaptionPrefix) + U(kTextProduct), U(kTextSaveFailed));
        return false;
    }
    return false;
}

void OptionsDialog::ToggleMacroHelp(bool show)
{
    if (!show) {
        if (macroHelp_)
            macroHelp_->hide();
        macroButton_->setChecked(false);
        return;
    }
    if (!macroHelp_) {
        macroHelp_ = new MacroHelpWindow(this);
        connect(macroHelp_, &MacroHelpWindow::dismissed, this, [this] { ToggleMacroHelp(false); });
    }
    macroHelp_->SetExample(U(model_.LogFileExample(S(logFile_->text()))));
    PlaceMacroHelp();
    macroHelp_->show();
    macroButton_->setChecked(true);
    activateWindow();
}

void OptionsDialog::PlaceMacroHelp()
{
    if (macroHelp_)
        macroHelp_->move(logFile_->mapToGlobal(QPoint(0, logFile_->height())));
}

void OptionsDialog::ChooseFile(QLineEdit *field, bool save)
{
    const QString start = field->text();
    const QString chosen =
        save ? QFileDialog::getSaveFileName(this, U("Wskaż plik logowania"), start,
                                            U("Pliki logowania (*.log,*.txt) (*.log *.txt);;Wszystkie pliki (*.*) (*)"))
             : QFileDialog::getOpenFileName(this, U(kTextChooseCloudFile), start,
                                            U("Pliki konfiguracyjne (*.ini,*.conf,*.toml) (*.ini *.conf *.toml);;"
                                              "Wszystkie pliki (*.*) (*)"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    field->setText(chosen);
    apply_->setEnabled(true);
}

void OptionsDialog::Centre()
{
    const QWidget *owner = parentWidget();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
    const QRect over = owner ? owner->frameGeometry() : (screen ? screen->geometry() : work);
    std::int32_t x = 0, y = 0;
    CentreOver(DlgRect{over.x(), over.y(), over.width(), over.height()}, width(), height(),
               DlgRect{work.x(), work.y(), work.width(), work.height()}, x, y);
    move(x, y);
}

void OptionsDialog::reject()
{
    if (macroHelp_ && macroHelp_->isVisible()) {
        ToggleMacroHelp(false);
        return;
    }
    done(2);
}

void OptionsDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    done(2);
}

void OptionsDialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    PlaceMacroHelp();
}

void OptionsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        LoadImages();
}
