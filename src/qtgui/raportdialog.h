#pragma once

// The processing report of one file of the file list: a status picture in a
// white header band, the re-indented report and a short summary in a
// read-only text area, saved as an XML file on request.

#include <QDialog>
#include <QString>

class QEvent;

class RaportDialog : public QDialog {
    Q_OBJECT

public:
    explicit RaportDialog(QWidget *parent = nullptr);
    ~RaportDialog() override;

    // 0 success, 1 warning, any other value error.
    void setStatus(int status);
    // Shown after the texts given before; the first non-empty text is the
    // one "Zapisz" writes.
    void appendText(const QString &text);

    // The save once a file name is chosen: ".xml" appended unless the name
    // ends so (case-sensitive), the report written as UTF-8, the outcome told
    // in a box; the dialog is accepted when the file was written.
    void saveTo(const QString &chosen);

    // The header band's and the text area's style sheets, shared by the
    // other viewers of signature data.
    static QString headerStyleSheet();
    static QString textAreaStyleSheet();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    struct Form;
    void buildForm();
    void retranslateForm();

    Form *form;
    QString raportText;
};
