#pragma once

// The list of the token choice: one TokenDetailsWidget row per token, the
// token's description kept in its item (TokenModelRole::Description).

#include <QList>
#include <QListWidget>

#include "src/qtgui/tokendescription.h"

class TokenListWidget : public QListWidget {
public:
    explicit TokenListWidget(QWidget *parent = nullptr);

    // Replaces the rows, in list order.
    void setTokens(const QList<TokenDescription> &tokens);
};
