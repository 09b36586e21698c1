#pragma once

// The renewal flow's general message window: a title, a text, an optional
// picture, a main button whose caption the caller chooses and an optional
// "Przerwij recertyfikację" button. exec() is 1 for the main button and for
// Return or Enter, 0 for the break button or the title bar's close button;
// Escape does nothing.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QHBoxLayout;

enum InformationButton { Next = 0, Ok = 1, Finish = 2, Retry = 3, NoButton = 4 };

enum InformationPicture {
    NoPicture = 0,
    Card = 1,
    SignedDocument = 2,
    Done = 3,
    Certificate = 4,
    Warning = 5,
    RemoteSignatureLogo = 6
};

class InformationDialog : public QDialog {
    Q_OBJECT
public:
    // `header` in titleLabel; no resizing or placement of its own.
    InformationDialog(const QString &title, const QString &header, const QString &text, int buttonKind, int picture,
                      QWidget *parent, bool showBreak);
    // titleLabel hidden; sized to its contents and centred over the parent.
    InformationDialog(const QString &title, const QString &text, int buttonKind, int picture, QWidget *parent,
                      bool showBreak);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_nextButton_clicked();
    void on_breakButton_clicked();

private:
    void buildForm();
    void apply(const QString &title, int buttonKind, int picture, bool showBreak, bool allowNoButton);
};
