#pragma once

// The modal prompt for one secret of the engine; heading and prompt follow
// the kind of secret, an empty entry is refused and the entry comes back
// trimmed. Every copy of the typed text it holds is wiped when it goes.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QWidget;

class PinDialog : public QDialog {
    Q_OBJECT
public:
    PinDialog(int kind, QWidget *parent, bool pinWording, const QString &title);
    ~PinDialog() override;

    // The entry without blanks at either end, in a buffer of its own.
    QString pin() const;

public slots:
    void pin_rejected();
    void pin_accepted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    void applyKindTexts();

    int kind;
    bool pinWording;
    QWidget *header = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *labelMessage = nullptr;
    QLineEdit *passwordLineEdit = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // The title the caller gave.
    QString ownTitle;
};
