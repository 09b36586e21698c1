/*
 * Shows the signed attributes of a signature as read-only text under a warning. The constructor
 * builds the form and adapts it to a low screen; showAttributes then asks guiCtx for name and
 * value pairs, appends them to the text and widens the window to suit. The form struct holds plain
 * pointers to widgets that Qt's parent links own. Text is added, not replaced, so a second call to
 * showAttributes puts its attributes below those of the first.
 */
#include "src/qtgui/signatureattributesdialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPair>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/raportdialog.h"

// The header just declares this struct, so code that touches its members, and the delete in the
// destructor, must stay in this file.
struct SignatureAttributesDialog::Form {
    QLabel *labelTitle = nullptr;
    QLabel *label = nullptr;
    QLabel *labelTextInfo = nullptr;
    QGroupBox *groupBox = nullptr;
    QTextEdit *signAttrTextEdit = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

namespace {

// A plain line is painted in the text colour, which the sheet turns grey; a sunken one gets its
// look from light and dark shades and needs no sheet.
QFrame *line(QWidget *parent, const char *name, QFrame::Shadow shadow)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(shadow);
    if (shadow == QFrame::Plain)
        frame->setStyleSheet(QStringLiteral("color: grey;"));
    return frame;
}

}  // namespace

SignatureAttributesDialog::SignatureAttributesDialog(QWidget *parent) : QDialog(parent), form(new Form)
{
    buildForm();
    // The distance is in pixels; Qt's default is 80.
    form->signAttrTextEdit->setTabStopDistance(10);
    setWindowFlags(Qt::WindowFlags());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int height = screen->geometry().height();
        // On a screen 768 pixels high the window is at least 648 high; from 900 up, no minimum is
        // set here. The largest minimum this can give, 779, stays under the maximum of 1000 set in
        // buildForm.
        if (height < 900) {
            setMinimumHeight(height - 120);
            adjustSize();
        }
    }
    // Comes after the sizing, since the position is worked out from the window's size.
    adjustPosition(parentWidget());
}

SignatureAttributesDialog::~SignatureAttributesDialog()
{
    delete form;
}

QTextEdit *SignatureAttributesDialog::attributesText() const
{
    return form->signAttrTextEdit;
}

void SignatureAttributesDialog::buildForm()
{
    setObjectName(QStringLiteral("SignatureAttributesDialog"));
    setMinimumSize(0, 0);
    // fitWidthToText reads the maximum width again, so a change here also changes how far long
    // lines can widen the window.
    setMaximumSize(1000, 1000);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setSizeGripEnabled(true);

    auto *verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    auto *header = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"));
    auto *horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label_2 = new QLabel(header);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFixedWidth(48);
    label_2->setPixmap(QPixmap(QStringLiteral(":/images/images/show_doc.png")));
    horizontalLayout->addWidget(label_2);
    form->labelTitle = new QLabel(header);
    form->labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont = form->labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    form->labelTitle->setFont(titleFont);
    horizontalLayout->addWidget(form->labelTitle);
    verticalLayout_2->addWidget(header);
    verticalLayout_2->addWidget(line(this, "line", QFrame::Plain));

    auto *verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->addWidget(line(this, "line_4", QFrame::Sunken));
    auto *gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(9);
    gridLayout->setVerticalSpacing(0);
    // Keeps the side margins the layout came with and replaces just the top and bottom ones.
    const QMargins margins = gridLayout->contentsMargins();
    gridLayout->setContentsMargins(margins.left(), 0, margins.right(), 9);
    auto *labelIconInfo = new QLabel(this);
    labelIconInfo->setObjectName(QStringLiteral("labelIconInfo"));
    labelIconInfo->setFixedSize(24, 24);
    labelIconInfo->setPixmap(QPixmap(QStringLiteral(":/images/images/warning.png")));
    labelIconInfo->setScaledContents(true);
    gridLayout->addWidget(labelIconInfo, 0, 1);
    form->label = new QLabel(this);
    form->label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(form->label, 0, 2);
    form->labelTextInfo = new QLabel(this);
    form->labelTextInfo->setObjectName(QStringLiteral("labelTextInfo"));
    form->labelTextInfo->setWordWrap(true);
    gridLayout->addWidget(form->labelTextInfo, 1, 2);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addWidget(line(this, "line_3", QFrame::Sunken));

    form->groupBox = new QGroupBox(this);
    form->groupBox->setObjectName(QStringLiteral("groupBox"));
    form->groupBox->setStyleSheet(QStringLiteral("QGroupBox{ \nfont-weight: bold;\ncolor: #222222;\n}"));
    auto *verticalLayout_3 = new QVBoxLayout(form->groupBox);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    form->signAttrTextEdit = new QTextEdit(form->groupBox);
    form->signAttrTextEdit->setObjectName(QStringLiteral("signAttrTextEdit"));
    QPalette textPalette = form->signAttrTextEdit->palette();
    // Both groups get the same colours, so the palette doesn't change the text when the window
    // loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        textPalette.setColor(group, QPalette::Text, QColor(49, 49, 49));
        textPalette.setColor(group, QPalette::Base, Qt::white);
    }
    textPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(118, 116, 108));
    textPalette.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    form->signAttrTextEdit->setPalette(textPalette);
    form->signAttrTextEdit->setStyleSheet(RaportDialog::textAreaStyleSheet());
    // fitWidthToText depends on this: without wrapping, the document's ideal width is that of its
    // longest line.
    form->signAttrTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    form->signAttrTextEdit->setReadOnly(true);
    form->signAttrTextEdit->setAcceptRichText(false);
    // Comes after setReadOnly, which sets these flags itself and would overwrite them. The user
    // can select and copy with mouse or keyboard but can't edit.
    form->signAttrTextEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    verticalLayout_3->addWidget(form->signAttrTextEdit);
    verticalLayout->addWidget(form->groupBox);
    verticalLayout_2->addLayout(verticalLayout);
    verticalLayout_2->addWidget(line(this, "line_2", QFrame::Plain));

    auto *horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    form->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    form->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    form->buttonBox->setMinimumHeight(50);
    horizontalLayout_3->addWidget(form->buttonBox);
    verticalLayout_2->addLayout(horizontalLayout_3);
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Sets texts on widgets created above, so it can't run earlier.
    retranslateForm();
}

void SignatureAttributesDialog::retranslateForm()
{
    form->labelTitle->setText(tr("Atrybuty podpisu"));
    // The window title is made from the label's text, so the label has to be translated first.
    setWindowTitle(OVGuiUtils::windowTitleOf(form->labelTitle->text()));
    form->label->setText(tr("Ostrzeżenie"));
    form->labelTextInfo->setText(
        tr("Dane zawarte w atrybutach podpisu elektronicznego nie mogą być jednoznacznie interpretowane przez "
           "aplikację weryfikującą podpis. Ich interpretacja należy do użytkownika."));
    form->groupBox->setTitle(tr("Atrybuty podpisane"));
}

void SignatureAttributesDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateForm();
    }
}

// Two attributes give six paragraphs: name, value, blank, then the same again. An empty list
// leaves the text as it was, and the result is still true.
bool SignatureAttributesDialog::showAttributes(SigInfo *signature)
{
    QList<QPair<QString, QString>> attributes;
    guiCtx().describeSignedAttributes(signature, attributes);
    for (const auto &attribute : attributes) {
        form->signAttrTextEdit->append(attribute.first.trimmed());
        form->signAttrTextEdit->append(attribute.second.trimmed());
        form->signAttrTextEdit->append(QString());
    }
    // Appending can leave the view scrolled to the end; this brings the start of the text back
    // into sight.
    form->signAttrTextEdit->moveCursor(QTextCursor::Start);
    fitWidthToText();
    return true;
}

void SignatureAttributesDialog::fitWidthToText()
{
    // Lines are not wrapped: the window widens, within the screen and its
    // maximum, until the longest one shows whole.
    QTextEdit *text = form->signAttrTextEdit;
    // Before the window is first shown, the layout may not have placed the widgets yet. This makes
    // it do so, so that the two widths read next are the laid-out ones.
    layout()->activate();
    const int around = width() - text->viewport()->width();
    // Room for a vertical scroll bar is added because one would narrow the text area. With a
    // window of 500, a viewport of 440, an ideal width of 700.2 and a scroll bar of 16, this is
    // 701 + 60 + 16 + 2 = 779.
    const int wanted = int(std::ceil(text->document()->idealWidth())) + around +
                       text->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    // With a maximum of 1000 and a screen 1366 wide the limit is 1000, so a wanted width of 1478
    // is cut to 1000 and the text scrolls sideways. Without a screen, the maximum alone counts.
    int limit = maximumWidth();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        limit = std::min(limit, screen->availableGeometry().width());
    // A window that is already wide enough keeps its size, and the height is never changed here.
    if (wanted > width())
        resize(std::min(wanted, limit), height());
}
