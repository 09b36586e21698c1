/*
 * Builds the report window in code, fills it piece by piece and writes the report to a file. The
 * constructor lays out the widgets through buildForm, after which the caller sets the status
 * picture and appends texts. The first non-empty text is also kept in raportText, and saving takes
 * its content from there, not from the text area. The Save button leads through the file dialog to
 * saveTo, which closes the window only after a successful write.
 */
#include "src/qtgui/raportdialog.h"

#include <QPushButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTextCodec>
#include <QTextEdit>
#include <QVBoxLayout>

#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/userfiles.h"

// Plain pointers to the widgets that later calls need. The widgets belong to the dialog through
// their Qt parents, so deleting this struct frees none of them.
struct RaportDialog::Form {
    QWidget *widget = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle = nullptr;
    QTextEdit *textEdit = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

namespace {

constexpr char kOkPicture[] = ":/images/images/raport-ok.png";

}  // namespace

RaportDialog::RaportDialog(QWidget *parent) : QDialog(parent), form(new Form)
{
    buildForm();
    form->textEdit->setReadOnly(true);
    setWindowFlags(Qt::WindowFlags());
    const QScreen *screen = QGuiApplication::primaryScreen();
    // On low screens the window may take all but 120 pixels of the height: 768 gives a minimum of
    // 648, more than the 600 set in buildForm. A screen of 900 or more keeps the built size.
    if (screen && screen->geometry().height() < 900) {
        setMinimumHeight(screen->geometry().height() - 120);
        adjustSize();
    }
    // Placed last, because the position depends on the height settled just above.
    adjustPosition(parent);
}

RaportDialog::~RaportDialog() { delete form; }

QString RaportDialog::headerStyleSheet()
{
    // The bottom border must follow "border: 0px", which would otherwise remove it again.
    return QStringLiteral(
        "QLabel{\nbackground-color: white;\nborder: 0px;\nborder-bottom: 3px solid QLinearGradient( x1: 0, y1: 0, "
        "x2: 0, y2: 1,stop: 0 #777777,  stop: 0.7 #bbbbbb, stop: 0.7 #ffffff, stop: 1 #ffffff);\ncolor: #222222;\n}");
}

QString RaportDialog::textAreaStyleSheet()
{
    return QStringLiteral(
        "QTextEdit{ padding: 0px; padding-left: 5px; padding-top: 3px; padding-bottom: 3px; }\n"
        "QScrollBar::handle:vertical{ min-height: 20px; }");
}

// Creates the widgets from top to bottom: header band, text area, grey line, buttons. Runs once,
// from the constructor, before anything else touches the form's pointers.
void RaportDialog::buildForm()
{
    setObjectName(QStringLiteral("RaportDialog"));
    resize(690, 600);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setSizeGripEnabled(true);

    auto *verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    form->widget = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"));
    form->widget->setStyleSheet(RaportDialog::headerStyleSheet());
    auto *horizontalLayout = new QHBoxLayout(form->widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    form->labelIcon = new QLabel(form->widget);
    form->labelIcon->setObjectName(QStringLiteral("labelIcon"));
    form->labelIcon->setFixedSize(48, 64);
    form->labelIcon->setScaledContents(true);
    form->labelIcon->setPixmap(QPixmap(QString::fromLatin1(kOkPicture)));
    form->labelIcon->setStyleSheet(
        QStringLiteral("padding-left: 4px;\npadding-top: 8px;\npadding-bottom: 8px;\npadding-right: 0px;"));
    horizontalLayout->addWidget(form->labelIcon);
    form->labelTitle = new QLabel(form->widget);
    form->labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont = form->labelTitle->font();
    titleFont.setBold(true);
    form->labelTitle->setFont(titleFont);
    form->labelTitle->setStyleSheet(QStringLiteral("font-size: 12px;\nfont-weight: bold;"));
    horizontalLayout->addWidget(form->labelTitle);
    verticalLayout_2->addWidget(form->widget);

    auto *verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(9);
    verticalLayout->setContentsMargins(9, 18, 9, 18);
    form->textEdit = new QTextEdit(this);
    form->textEdit->setObjectName(QStringLiteral("textEdit"));
    form->textEdit->setMinimumSize(540, 300);
    form->textEdit->setSizeIncrement(800, 600);
    QPalette textPalette = form->textEdit->palette();
    // A fixed white base keeps the report's background independent of the desktop's colour scheme.
    textPalette.setColor(QPalette::Base, Qt::white);
    form->textEdit->setPalette(textPalette);
    form->textEdit->setStyleSheet(RaportDialog::textAreaStyleSheet());
    form->textEdit->setFrameShape(QFrame::StyledPanel);
    form->textEdit->setFrameShadow(QFrame::Sunken);
    form->textEdit->setLineWidth(2);
    verticalLayout->addWidget(form->textEdit);
    verticalLayout_2->addLayout(verticalLayout);

    verticalLayout_2->addWidget(OVGuiUtils::greyLine(this, QStringLiteral("line")));

    auto *horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    const QMargins margins = horizontalLayout_2->contentsMargins();
    horizontalLayout_2->setContentsMargins(9, margins.top(), 9, margins.bottom());
    form->buttonBox = new QDialogButtonBox(this);
    form->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    form->buttonBox->setMinimumHeight(50);
    form->buttonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Close);
    // Enter closes the window; saving takes a deliberate click.
    form->buttonBox->button(QDialogButtonBox::Save)->setAutoDefault(false);
    form->buttonBox->button(QDialogButtonBox::Close)->setDefault(true);
    horizontalLayout_2->addWidget(form->buttonBox);
    verticalLayout_2->addLayout(horizontalLayout_2);

    // The texts need the finished widgets, and so does the connection by name, which looks up
    // children by object name. The two on_buttonBox slots are reached only this way, so renaming
    // "buttonBox" or a slot would still compile but leave the buttons without effect.
    retranslateForm();
    QMetaObject::connectSlotsByName(this);
}

void RaportDialog::retranslateForm()
{
    // The label comes first because the window title is derived from its text.
    form->labelTitle->setText(tr("Raport"));
    setWindowTitle(OVGuiUtils::windowTitleOf(form->labelTitle->text()));
    if (QPushButton *save = form->buttonBox->button(QDialogButtonBox::Save))
        save->setText(tr("Zapisz"));
    if (QPushButton *close = form->buttonBox->button(QDialogButtonBox::Close))
        close->setText(tr("Zamknij"));
}

void RaportDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only the fixed labels are translated again; report text already inserted stays in the
    // language it came in.
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void RaportDialog::setStatus(int status)
{
    // Swaps only the picture. Until the first call the window shows the success picture that
    // buildForm put there.
    const char *picture = kOkPicture;
    if (status == 1)
        picture = ":/images/images/raport-warning.png";
    else if (status != 0)
        picture = ":/images/images/raport-error.png";
    form->labelIcon->setPixmap(QPixmap(QString::fromLatin1(picture)));
}

void RaportDialog::appendText(const QString &text)
{
    // Keeps what will be saved apart from what is shown. After appendText("<a/>") and
    // appendText("Summary") the window shows both, but raportText stays "<a/>". An empty first
    // call leaves the place open for the next text.
    if (raportText.isEmpty())
        raportText = text;
    // No line break is added between texts, so callers supply their own.
    form->textEdit->insertPlainText(text);
}

void RaportDialog::on_buttonBox_accepted()
{
    const QString filter = tr("Pliki tekstowe (*.xml)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)");
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Zapisz plik"), OVGuiUtils::documentsDir(), filter,
                                                        nullptr, OVGuiUtils::fileDialogOptions());
    // An empty name means the user cancelled the file dialog; the report window then stays open.
    if (!chosen.isEmpty())
        saveTo(chosen);
}

void RaportDialog::on_buttonBox_rejected() { reject(); }

void RaportDialog::saveTo(const QString &chosen)
{
    const QFileInfo info(chosen);
    QString target = info.absoluteFilePath();
    // The folder is remembered before the write, so the next file dialog gets it even if this
    // write fails.
    OVGuiUtils::setDocumentsDir(info.absolutePath());
    // "raport" becomes "raport.xml" and "raport.txt" becomes "raport.txt.xml"; since case counts,
    // "raport.XML" becomes "raport.XML.xml".
    if (!info.fileName().endsWith(QStringLiteral(".xml")))
        target += QStringLiteral(".xml");
    const FileWrite written =
        OVGuiUtils::writeUserFile(target, QTextCodec::codecForName("UTF-8")->fromUnicode(raportText));
    // On a failed write the window stays open with its report, so the user can try another place.
    if (OVGuiUtils::toldWriteFailure(written, target))
        return;
    showOrvalisMessage(QMessageBox::Information, tr("Raport został poprawnie zapisany do pliku:\n") + target);
    accept();
}
