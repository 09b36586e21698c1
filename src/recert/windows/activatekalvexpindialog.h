#pragma once

// The new card's PIN, optionally the second token's PIN, and the PUK, each
// typed twice with live checks; "Dalej" is enabled only while all three are
// valid. exec() is 1 after "Dalej" (or Return or Enter while valid), 0 after
// the confirmed cancel question. The typed codes are wiped when the dialog
// goes; pins() and puk() hand out copies of their own, which the caller
// wipes.

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include "src/recert/windows/newcardpinmodels.h"

class QLabel;
class QLineEdit;

class ActivateKalvexPinDialog : public QDialog {
    Q_OBJECT
public:
    explicit ActivateKalvexPinDialog(QWidget *parent);
    ~ActivateKalvexPinDialog() override;

    // Shows the second-PIN group or not and reads the bounds of the selected
    // token (Pkcs11Utils) and the settings; false, after a critical box, when
    // the token's PIN information cannot be read.
    bool prepare(bool withPin2);
    // The first PIN, then the second one when typed.
    QStringList pins() const;
    QString puk() const;
    const NewCardPinLimits &limits() const { return limits_; }

public slots:
    // Asks "Czy chcesz anulować recertyfikację?"; Yes rejects.
    void reject() override;
    void clearPinLine();
    void clearPinLine2();
    void clearPinConfirmLine();
    void clearPinConfirmLine2();
    void clearPukLine();
    void clearPukConfirmLine();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_nextButton_clicked();
    void on_breakButton_clicked();
    void checkPin();
    void checkPinConfirm();
    void checkPin2();
    void checkPinConfirm2();
    void checkPuk();
    void checkPukConfirm();

private:
    enum Group { FirstPin, SecondPin, Puk };
    void buildForm();
    void checkGroup(Group group, QLineEdit *edited);
    bool allValid() const { return pinValid_ && pin2Valid_ && pukValid_; }
    QLineEdit *edit(const char *name) const;

    NewCardPinLimits limits_;
    bool pinValid_ = false, pin2Valid_ = false, pukValid_ = false;
    QPixmap validPicture_, notValidPicture_;
    QWidget *parent_;
};
