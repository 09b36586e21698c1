#pragma once

// One row of the token list: a smart-card icon, the token's name and its
// serial number.

#include <QWidget>

#include "src/qtgui/tokendescription.h"

class QEvent;
class QLabel;

class TokenDetailsWidget : public QWidget {
    Q_OBJECT

public:
    explicit TokenDetailsWidget(QWidget *parent = nullptr);

    void setToken(const TokenDescription &token);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showToken();

    TokenDescription token_;
    bool shown_ = false;
    QLabel *labelIcon_ = nullptr;
    QLabel *tokenInfo_ = nullptr;
};
