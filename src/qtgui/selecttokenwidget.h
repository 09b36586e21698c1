#pragma once

// The scrollable token list of the token choice. A double click in the list
// calls the parent's on_buttonboxAccepted(), as OK would.

#include <QWidget>

#include "src/qtgui/tokendescription.h"

class TokenListWidget;

class SelectTokenWidget : public QWidget {
    Q_OBJECT

public:
    explicit SelectTokenWidget(QWidget *parent = nullptr);

    // The selected row's description; an empty one without a selection.
    TokenDescription selectedToken() const;
    TokenListWidget *listWidget() const { return listWidget_; }

private:
    TokenListWidget *listWidget_ = nullptr;
};
