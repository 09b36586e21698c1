#pragma once

// The modal choice of one token out of several: created on the stack without
// parent, filled with setTokens, run with exec(); on acceptance
// selectedToken() is the chosen row's description.

#include <QDialog>
#include <QList>

#include "src/qtgui/tokendescription.h"

class QDialogButtonBox;
class QEvent;
class QLabel;
class SelectTokenWidget;

class SelectTokenDialog : public QDialog {
    Q_OBJECT

public:
    explicit SelectTokenDialog(QWidget *parent = nullptr);

    void setTokens(const QList<TokenDescription> &tokens);
    TokenDescription selectedToken() const;

public slots:
    // OK (or a double click): ends with 1 when a token with a label is
    // selected, else warns and stays open.
    void on_buttonboxAccepted();
    void on_buttonboxRejected();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateForm();

    QLabel *label_ = nullptr;
    SelectTokenWidget *widget_ = nullptr;
    QDialogButtonBox *buttonBox_ = nullptr;
};
