#pragma once

// The new name for an output file: accepted only when no file of that name
// exists; an empty name is accepted and means "skip the file".

#include <QDialog>

class QLabel;
class QLineEdit;

class RenameFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit RenameFileDialog(QWidget *parent = nullptr);

    void setNewFileName(QString name);
    void setCurrentFileName(QString name);
    QString newFileName();

private slots:
    void my_on_buttonBox_rejected();
    void my_on_buttonBox_accepted();
    void on_buttonSelect_clicked();

private:
    QLabel *actualFileName = nullptr;
    QLineEdit *lineEditNewFileName = nullptr;
    QLabel *labelErrorText = nullptr;
};
