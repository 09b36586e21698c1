/*
 * Wraps the token list in a scroll area and turns the selected row back into a token description.
 * The description travels inside the list item under a model role, so no separate index of tokens
 * is kept here. Double clicks skip this widget and go straight to the parent's slot.
 */
#include "src/qtgui/selecttokenwidget.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/qtgui/tokenlistwidget.h"

SelectTokenWidget::SelectTokenWidget(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SelectTokenWidget"));
    resize(550, 435);
    setWindowTitle(QCoreApplication::translate("SelectTokenWidget", "Wybór tokenu"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_3"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 530, 415);
    auto *inner = new QVBoxLayout(contents);
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(6);
    inner->setContentsMargins(11, 11, 11, 11);
    listWidget_ = new TokenListWidget(contents);
    listWidget_->setObjectName(QStringLiteral("listWidget"));
    inner->addWidget(listWidget_);
    // The scroll area takes ownership of the contents, which were created without a parent. Qt
    // wants their layout in place before this call, or they may not show.
    scrollArea->setWidget(contents);
    layout->addWidget(scrollArea);
    // The connection is by text and checked at run time: a parent without this slot gets a warning
    // from Qt and double clicks do nothing.
    if (parent) connect(listWidget_, SIGNAL(itemDoubleClicked(QListWidgetItem *)), parent, SLOT(on_buttonboxAccepted()));
}

TokenDescription SelectTokenWidget::selectedToken() const {
    const QList<QListWidgetItem *> selected = listWidget_->selectedItems();
    if (selected.isEmpty()) return {};
    const QVariant data = selected.first()->data(TokenModelRole::Description);
    // A row whose data is not a token description gives the same empty result as no selection.
    if (data.canConvert<TokenDescription>()) return data.value<TokenDescription>();
    return {};
}
