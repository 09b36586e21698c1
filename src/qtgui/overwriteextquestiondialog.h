#pragma once

// The question asked when an output file exists; its exit code is the
// answer (OverwriteAnswer of outputquestions.h): 0 stop the run (also
// Escape and closing), 1 replace, 2 replace all, 3 leave, 4 new name.

#include <QDialog>
#include <QFileInfo>

class QCommandLinkButton;
class QLabel;

class OverwriteExtQuestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit OverwriteExtQuestionDialog(const QFileInfo &file, QWidget *parent = nullptr);

private slots:
    void on_buttonReplace_clicked();
    void on_buttonReplaceAll_clicked();
    void on_buttonLeave_clicked();
    void on_buttonRename_clicked();
    void on_buttonInterrupt_clicked();

private:
    QCommandLinkButton *addAnswerButton(const char *name, const QString &text, const QString &description);
    void buildTexts();

    QFileInfo fileInfo;
    QLabel *labelTitle = nullptr;
    QLabel *labelMessage = nullptr;
    QWidget *buttonsWidget = nullptr;
};
