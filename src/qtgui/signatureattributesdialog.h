#pragma once

// The signed attributes of one signature as name and value lines, with a
// warning that their meaning is for the user to judge.

#include <QDialog>

class QEvent;
class QTextEdit;
class SigInfo;

class SignatureAttributesDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignatureAttributesDialog(QWidget *parent = nullptr);
    ~SignatureAttributesDialog() override;

    // Appends each attribute's name and value, trimmed, with a blank
    // paragraph after each; always true.
    bool showAttributes(SigInfo *signature);

    QTextEdit *attributesText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Form;
    void buildForm();
    void retranslateForm();
    void fitWidthToText();

    Form *form;
};
