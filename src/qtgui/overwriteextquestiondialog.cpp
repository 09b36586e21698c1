/*
 * Builds a dialog with one button per answer and ends it with the matching OverwriteAnswer as exit
 * code. The constructor lays out the frame, has the buttons created, and then connects them by
 * object name to the click slots. Each slot only passes its code to done(), so the caller learns
 * the choice from the dialog's result alone.
 */
#include "src/qtgui/overwriteextquestiondialog.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "src/qtgui/outputquestions.h"
#include "src/qtgui/ovguiutils.h"

OverwriteExtQuestionDialog::OverwriteExtQuestionDialog(const QFileInfo &file, QWidget *parent)
    : QDialog(parent), fileInfo(file)
{
    setObjectName("OverwriteExtQuestionDialog");
    resize(336, 394);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *verticalLayout3 = new QVBoxLayout(this);
    verticalLayout3->setObjectName("verticalLayout_3");
    verticalLayout3->setSpacing(10);
    // Zero margins let the header and button bands reach the dialog's edges; the inner layouts
    // bring their own insets.
    verticalLayout3->setContentsMargins(0, 0, 0, 0);

    auto *header = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"));
    auto *horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(12);
    // A margin of -1 leaves the top and bottom to the style's default.
    horizontalLayout->setContentsMargins(9, -1, 9, -1);
    auto *labelIcon = new QLabel(header);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setFixedSize(32, 32);
    labelIcon->setPixmap(QPixmap(":/images/images/warning.png"));
    labelIcon->setScaledContents(true);
    horizontalLayout->addWidget(labelIcon);
    labelTitle = new QLabel(header);
    labelTitle->setObjectName("labelTitle");
    QFont titleFont = labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    labelTitle->setFont(titleFont);
    horizontalLayout->addWidget(labelTitle, 1);
    verticalLayout3->addWidget(header);

    auto *verticalLayout2 = new QVBoxLayout;
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->setSizeConstraint(QLayout::SetMinimumSize);
    labelMessage = new QLabel(this);
    labelMessage->setObjectName("labelMessage");
    labelMessage->setWordWrap(true);
    labelMessage->setContentsMargins(18, 0, 18, 0);
    verticalLayout2->addWidget(labelMessage);
    verticalLayout3->addLayout(verticalLayout2);

    buttonsWidget = new QWidget(this);
    buttonsWidget->setObjectName("buttonsWidget");
    buttonsWidget->setAutoFillBackground(true);
    auto *verticalLayout = new QVBoxLayout(buttonsWidget);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(18, 18, 18, 18);
    verticalLayout3->addWidget(buttonsWidget, 1);

    // Must come after buttonsWidget has its layout and before the slots are connected, since
    // connectSlotsByName and the findChild below only find buttons that already exist.
    buildTexts();
    QMetaObject::connectSlotsByName(this);
    // Enter keeps the existing file: the answer that loses nothing.
    if (auto *leave = findChild<QCommandLinkButton *>("buttonLeave")) {
        // Needed after buildTexts, where the last button added, buttonInterrupt, ended up as the
        // default. Focus moves as well because Enter goes to a focused auto-default button first.
        leave->setDefault(true);
        leave->setFocus();
    }

    setWindowTitle(OVGuiUtils::boxTitle(parentWidget()));
    // Replaces the placeholder from buildTexts. For /tmp/a.pdf the message names only a.pdf, and
    // the tooltip carries the absolute path.
    labelMessage->setText(tr("Plik o nazwie: ") + fileInfo.fileName() + tr(" już istnieje.\n") +
                          tr("Czy chcesz go zastapić nowym plikiem?"));
    labelMessage->setToolTip(tr("Położenie pliku : ") + fileInfo.absoluteFilePath());
    // Follows the final message text, because the size hint depends on it. A resulting width of
    // 300 is raised to 336, while 420 stays.
    adjustSize();
    // Never narrower than the form.
    resize(qMax(width(), 336), height());
}

// The name is part of the wiring: "buttonLeave" is matched to on_buttonLeave_clicked, so renaming
// one without the other leaves the button without effect. The button belongs to buttonsWidget and
// is deleted with it.
QCommandLinkButton *OverwriteExtQuestionDialog::addAnswerButton(const char *name, const QString &text,
                                                                const QString &description)
{
    auto *button = new QCommandLinkButton(text, description, buttonsWidget);
    button->setObjectName(name);
    button->setIconSize(QSize(20, 20));
    button->setAccessibleName(text);
    button->setAccessibleDescription(description);
    // A dialog keeps one default button, so each new button takes that role from the previous one.
    button->setDefault(true);
    buttonsWidget->layout()->addWidget(button);
    return button;
}

void OverwriteExtQuestionDialog::buildTexts()
{
    labelTitle->setText(tr("Uwaga"));
    labelMessage->setText(tr("Plik"));
    addAnswerButton("buttonReplace", tr("Zastąp"), tr("Kontynuuj nadpisując ten plik"));
    addAnswerButton("buttonReplaceAll", tr("Zastąp wszystkie"), tr("Kontunuuj nadpisując wszystkie pliki"));
    addAnswerButton("buttonLeave", tr("Nie zastępuj"), tr("Pomiń ten dokument"));
    addAnswerButton("buttonRename", tr("Zmień nazwę"), tr("Wprowadź nową nazwę dokumentu"));
    addAnswerButton("buttonInterrupt", tr("Przerwij"), tr("Pomiń wszystkie dokumenty"));
}

void OverwriteExtQuestionDialog::on_buttonReplace_clicked()
{
    done(OverwriteReplace);
}

void OverwriteExtQuestionDialog::on_buttonReplaceAll_clicked()
{
    done(OverwriteReplaceAll);
}

void OverwriteExtQuestionDialog::on_buttonLeave_clicked()
{
    done(OverwriteLeave);
}

void OverwriteExtQuestionDialog::on_buttonRename_clicked()
{
    done(OverwriteRename);
}

void OverwriteExtQuestionDialog::on_buttonInterrupt_clicked()
{
    // The value 0 equals QDialog::Rejected, so this button and a rejected dialog give the same
    // answer.
    done(OverwriteInterrupt);
}
