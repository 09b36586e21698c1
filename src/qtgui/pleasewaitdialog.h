#pragma once

// The modal frameless wait box shown around blocking work: visible, with the
// wait cursor, for exactly its lifetime.

#include <QDialog>

class QLabel;
class QVBoxLayout;

class PleaseWaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit PleaseWaitDialog(QWidget *parent);
    ~PleaseWaitDialog() override;

private:
    struct Form {
        QVBoxLayout *verticalLayout = nullptr;
        QLabel *label = nullptr;
    };
    Form ui;
};
