/*
 * Shows tokens as list rows: the constructor registers the meta types and sets the look, and
 * setTokens pairs an item that holds the data with a widget that draws it.
 */
#include "src/qtgui/tokenlistwidget.h"

#include <QListWidgetItem>

#include "src/qtgui/tokendetailswidget.h"

TokenListWidget::TokenListWidget(QWidget *parent) : QListWidget(parent) {
    registerTokenMetaTypes();
    setAlternatingRowColors(true);
    setStyleSheet(QStringLiteral("QListWidget:item{border-bottom: 2px solid #26679f;}"
                                 "QListWidget::item:selected {background-color: #c3e6ff; color: #c3e6ff}"));
}

void TokenListWidget::setTokens(const QList<TokenDescription> &tokens) {
    clear();
    for (const TokenDescription &token : tokens) {
        auto *item = new QListWidgetItem();
        auto *row = new TokenDetailsWidget(this);
        row->setToken(token);
        item->setData(TokenModelRole::Description, QVariant::fromValue(token));
        // An item does not take its height from its row widget, so the hint is copied, after
        // setToken has set the text it depends on.
        item->setSizeHint(row->sizeHint());
        insertItem(count(), item);
        setItemWidget(item, row);
    }
}
