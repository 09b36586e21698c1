/*
 * Creates the widgets and layouts that the pages are put together from. A page calls contentLayout
 * first and hands the returned layout to the other functions, which append their rows in call
 * order. Widgets get a Qt parent, which deletes them, and an object name, which the selectors in
 * kZVeraPageStyle and Qt's automatic slot connection go by; texts are left to the caller.
 */
#include "src/orvalis-zVeraConfiguration/zverapageparts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/orvalis-zVeraConfiguration/zverapagestyle.h"

namespace zverapage {

namespace {

constexpr int kInfoIconSize = 24;

}  // namespace

// Call it once for a page: a widget holds one top-level layout, and Qt does not install a second.
QVBoxLayout *contentLayout(QWidget *page) {
    page->setStyleSheet(QString::fromLatin1(kZVeraPageStyle));
    auto *root = new QVBoxLayout(page);
    root->setObjectName(QStringLiteral("rootLayout"));
    root->setSpacing(0);
    root->setContentsMargins(15, 0, 15, 0);
    auto *content = new QVBoxLayout;
    content->setObjectName(QStringLiteral("contentLayout"));
    content->setSpacing(6);
    content->setContentsMargins(28, 28, 28, 20);
    root->addLayout(content);
    return content;
}

QLabel *label(QWidget *page, const char *name) {
    auto *result = new QLabel(page);
    result->setObjectName(QLatin1String(name));
    return result;
}

// `iconLabel` is an output, set to a new label. It and the returned text label belong to the
// frame, so hiding or deleting the frame takes both along.
QLabel *infoFrame(QWidget *page, QBoxLayout *layout, QLabel *&iconLabel) {
    auto *frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("infoFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *info = new QHBoxLayout(frame);
    info->setObjectName(QStringLiteral("infoLayout"));
    info->setSpacing(10);
    info->setContentsMargins(14, 10, 14, 10);
    iconLabel = label(frame, "infoIconLabel");
    iconLabel->setMaximumWidth(30);
    iconLabel->setTextFormat(Qt::PlainText);
    // Drawn at the label's size: the picture's own 48 pixels were cut in half.
    iconLabel->setPixmap(QIcon(QStringLiteral(":/images/images/ic_info.svg")).pixmap(QSize(kInfoIconSize, kInfoIconSize)));
    iconLabel->setMinimumSize(kInfoIconSize, kInfoIconSize);
    info->addWidget(iconLabel);
    QLabel *text = label(frame, "infoLabel");
    text->setWordWrap(true);
    info->addWidget(text);
    layout->addWidget(frame);
    return text;
}

QVBoxLayout *formLayout(QBoxLayout *layout) {
    auto *form = new QVBoxLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setSpacing(0);
    form->setContentsMargins(24, 12, 24, 12);
    layout->addLayout(form);
    return form;
}

// `fieldLabel`, `edit` and `hint` are outputs; an earlier pointer in them is overwritten. The
// names come from the caller so that a page with several fields can give each its own, such as
// fieldLabel_2 in the style sheet.
void field(QWidget *page, QVBoxLayout *form, QLabel *&fieldLabel, const char *fieldName, QLineEdit *&edit,
           const char *editName, QLabel *&hint, const char *hintName, const char *hintLayoutName,
           Qt::Alignment hintVertical, int labelGap) {
    fieldLabel = label(page, fieldName);
    form->addWidget(fieldLabel);
    gap(form, labelGap);
    edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(editName));
    form->addWidget(edit);
    auto *hintLayout = new QHBoxLayout;
    hintLayout->setObjectName(QLatin1String(hintLayoutName));
    // Not the form's margins: those pushed the hints down until the page no
    // longer fitted its size and its rows ran into each other.
    hintLayout->setContentsMargins(5, 0, 0, 10);
    hint = label(page, hintName);
    hint->setAlignment(Qt::AlignLeft | hintVertical);
    hintLayout->addWidget(hint);
    form->addLayout(hintLayout);
}

QToolButton *actionButton(QWidget *page, QBoxLayout *layout, const char *name) {
    auto *actions = new QHBoxLayout;
    actions->setObjectName(QStringLiteral("actionsLayout"));
    // Added before the button, the stretch takes the spare width and pushes the button to the
    // right edge.
    actions->addStretch();
    auto *button = new QToolButton(page);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    actions->addWidget(button);
    layout->addLayout(actions);
    return button;
}

// The height is the spacer's preferred size, and the expanding kind also takes spare height: at
// the end of the install page, gap(content, 40, true) grows with the window while the gaps of 15
// and 30 keep their size. The layout owns the item.
void gap(QBoxLayout *layout, int height, bool expanding) {
    layout->addItem(new QSpacerItem(0, height, QSizePolicy::Minimum, expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed));
}

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace zverapage
