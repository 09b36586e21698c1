#pragma once

// The new card was activated before: warns that a card whose codes the user
// did not set must not be used, and asks for the card's PIN and, under the
// advanced options, a separate signature PIN. exec() is 1 after a complete
// "Dalej" (or Return or Enter), 0 after "Zakończ program" or the title
// bar's close button. The typed PINs are wiped when the dialog goes;
// cardPin() and signPin() hand out copies of their own.

#include <QDialog>
#include <QString>

class CardActivatedDialog : public QDialog {
    Q_OBJECT
public:
    // The parent is required: the dialog is placed from its geometry.
    CardActivatedDialog(bool showAdvancedOptions, QWidget *parent);
    ~CardActivatedDialog() override;

    QString cardPin() const;
    QString signPin() const;
    int advancedOptions() const { return advancedOptions_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void advancedOptionsCheckBoxClicked(int state);
    void nextButtonClicked();

private:
    void buildForm();

    QString cardPin_, signPin_;
    int advancedOptions_ = 0;
};
