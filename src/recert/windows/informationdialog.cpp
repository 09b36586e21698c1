/*
 * Builds one message window and adapts it to the caller's choices. Both constructors first call
 * buildForm(), which creates and names the widgets, then set the texts and let apply() find the
 * widgets by those names to set the caption, the picture and the margins. The variant without a
 * header also hides the title, and sizes and centres the window last, after apply() has changed
 * what it contains.
 */
#include "src/recert/windows/informationdialog.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/recert/windows/recertdialogstyle.h"

InformationDialog::InformationDialog(const QString &title, const QString &header, const QString &text, int buttonKind,
                                     int picture, QWidget *parent, bool showBreak)
    : QDialog(parent) {
    buildForm();
    findChild<QLabel *>("titleLabel")->setText(header);
    findChild<QLabel *>("informationLabel")->setText(text);
    // The false makes NoButton ineffective here: the main button stays visible with its Dalej
    // caption.
    apply(title, buttonKind, picture, showBreak, false);
}

InformationDialog::InformationDialog(const QString &title, const QString &text, int buttonKind, int picture,
                                     QWidget *parent, bool showBreak)
    : QDialog(parent) {
    buildForm();
    findChild<QLabel *>("titleLabel")->hide();
    QLabel *information = findChild<QLabel *>("informationLabel");
    information->setText(text);
    information->setFont(recertFont(12, false));
    apply(title, buttonKind, picture, showBreak, true);
    // buildForm() set a minimum of 500 by 200, so a short text does not shrink the window below
    // that.
    adjustSize();
    centreOverParent(*this, parent);
}

void InformationDialog::buildForm() {
    prepareRecertDialog(*this, RecertGradient::Vertical);
    setModal(true);
    setSizeGripEnabled(false);
    resize(500, 275);
    setMinimumSize(500, 200);
    auto *titleLabel = new QLabel(this);
    titleLabel->setObjectName("titleLabel");
    titleLabel->setFont(recertFont(14, true));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    auto *informationLabel = new QLabel(this);
    informationLabel->setObjectName("informationLabel");
    informationLabel->setFont(recertFont(12, false));
    informationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    informationLabel->setWordWrap(true);
    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName("IconLabel");
    iconLabel->setAlignment(Qt::AlignCenter);
    auto *breakButton = new QPushButton(tr("Przerwij recertyfikację"), this);
    breakButton->setObjectName("breakButton");
    breakButton->setMinimumSize(267, 50);
    breakButton->setFont(recertFont(11, false));
    // With autoDefault on, Return on the focused break button would click it; with it off the key
    // reaches keyPressEvent(), which accepts.
    breakButton->setAutoDefault(false);
    auto *nextButton = new QPushButton(tr("Dalej"), this);
    nextButton->setObjectName("nextButton");
    nextButton->setMinimumSize(267, 50);
    nextButton->setAutoDefault(false);

    auto *textColumn = new QVBoxLayout;
    textColumn->addWidget(informationLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(breakButton);
    buttons->addWidget(nextButton);
    textColumn->addLayout(buttons);
    auto *row = new QHBoxLayout;
    // Named for the lookup in apply(), which works because main->addLayout() below makes the row a
    // descendant of the dialog.
    row->setObjectName("pictureRow");
    row->addWidget(iconLabel, 5);
    row->addLayout(textColumn, 3);
    auto *main = new QVBoxLayout(this);
    main->addWidget(titleLabel);
    main->addLayout(row);
    QMetaObject::connectSlotsByName(this);
}

void InformationDialog::apply(const QString &title, int buttonKind, int picture, bool showBreak, bool allowNoButton) {
    // A caller's title equal to the program's keeps the form's translated one.
    if (title != QString::fromUtf8(kRecertProgramTitle)) setWindowTitle(title);
    findChild<QPushButton *>("breakButton")->setVisible(showBreak);
    QPushButton *next = findChild<QPushButton *>("nextButton");
    // Next and any unknown value fall to the default and keep the Dalej caption from buildForm().
    switch (buttonKind) {
    case Ok: next->setText(tr("Ok")); break;
    case Finish: next->setText(tr("Zakończ")); break;
    case Retry: next->setText(tr("Spróbuj ponownie")); break;
    case NoButton:
        // Hiding the button does not disable the keys: Return and Enter still accept.
        if (allowNoButton) next->hide();
        break;
    default: break;
    }
    QLabel *icon = findChild<QLabel *>("IconLabel");
    QHBoxLayout *row = findChild<QHBoxLayout *>("pictureRow");
    auto scaled = [icon](const char *path, int width, int height, Qt::AspectRatioMode mode) {
        // KeepAspectRatio fits the picture into the box, so 300 by 150 in a 150 by 150 box becomes
        // 150 by 75; IgnoreAspectRatio fills the box exactly.
        icon->setPixmap(QPixmap(path).scaled(width, height, mode, Qt::SmoothTransformation));
    };
    switch (picture) {
    case NoPicture:
        icon->hide();
        row->setContentsMargins(20, 0, 10, 0);
        break;
    case Card:
        scaled(":/images/images/card.png", 130, 130, Qt::IgnoreAspectRatio);
        row->setContentsMargins(20, 0, 10, 0);
        break;
    case SignedDocument: scaled(":/images/images/documentSign.png", 150, 150, Qt::KeepAspectRatio); break;
    case Done:
        scaled(":/images/images/ok.png", 130, 130, Qt::KeepAspectRatio);
        // Lowers the picture's stretch from 5 to 1 against 3 for the text, so its weight falls
        // from five eighths of the row to a quarter.
        row->setStretch(0, 1);
        break;
    case Certificate: scaled(":/images/images/certificate.png", 150, 150, Qt::KeepAspectRatio); break;
    case Warning: scaled(":/images/images/warningWhite.png", 150, 150, Qt::KeepAspectRatio); break;
    case RemoteSignatureLogo:
        scaled(":/images/images/zVeraLogoBiale.png", 150, 300, Qt::KeepAspectRatio);
        // Overrides the minimum width of 500 from buildForm().
        setMinimumWidth(800);
        break;
    default: break;
    }
    // Flows that showed the wait cursor set it again when they resume.
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
}

void InformationDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Stopped here because QDialog::keyPressEvent() would reject on Escape; the other keys still
    // go there.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void InformationDialog::on_nextButton_clicked() { accept(); }

void InformationDialog::on_breakButton_clicked() { reject(); }
