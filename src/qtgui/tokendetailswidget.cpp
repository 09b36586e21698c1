/*
 * Draws a token as an icon label beside a text label, placed in nested horizontal layouts.
 * setToken stores a copy of the token, and showToken turns that copy into text. A language change
 * runs showToken again on the stored copy, so the captions follow the new language without the
 * caller setting the token again.
 */
#include "src/qtgui/tokendetailswidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

TokenDetailsWidget::TokenDetailsWidget(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TokenDetailsWidget"));
    resize(496, 73);
    setWindowTitle(QCoreApplication::translate("TokenDetailsWidget", "Form"));
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    labelIcon_ = new QLabel(this);
    labelIcon_->setObjectName(QStringLiteral("labelIcon"));
    labelIcon_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    labelIcon_->setPixmap(QPixmap(QStringLiteral(":/images/images/smartcard.png")));
    row->addWidget(labelIcon_);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    tokenInfo_ = new QLabel(this);
    tokenInfo_->setObjectName(QStringLiteral("tokenInfo"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    font.setBold(false);
    tokenInfo_->setFont(font);
    tokenInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tokenInfo_->setText(QStringLiteral("tokenInfo"));
    row->addWidget(tokenInfo_);
    // Hands row to the widget's layout, which then owns it; the labels already have this widget as
    // parent.
    outer->addLayout(row);
}

void TokenDetailsWidget::setToken(const TokenDescription &token) {
    token_ = token;
    shown_ = true;
    showToken();
}

void TokenDetailsWidget::showToken() {
    tokenInfo_->setText(QCoreApplication::translate("TokenDetailsWidget", "Nazwa: ") + token_.label + "\n" +
                        QCoreApplication::translate("TokenDetailsWidget", "Numer seryjny: ") +
                        token_.serialNumber);
}

void TokenDetailsWidget::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first setToken, token_ is empty and the captions would appear without values.
    if (event->type() == QEvent::LanguageChange && shown_)
        showToken();
}
