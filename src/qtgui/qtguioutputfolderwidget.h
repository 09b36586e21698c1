#pragma once

// The choice between writing an action's output next to the input document
// and writing it into a folder of the user's: checked before a run and kept
// in the GUI configuration's current output folder for the output naming.

#include <QDir>
#include <QWidget>

class QEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class QtGuiOutputFolderWidget : public QWidget {
    Q_OBJECT
public:
    explicit QtGuiOutputFolderWidget(QWidget *parent = nullptr);

    // Texts and the starting choice for the current action.
    bool initialize();
    // False (after telling why, unless the user declined to create the
    // folder) when the run must not start.
    bool validate();

signals:
    void selectedDirectory(QDir selecletFolder);

public slots:
    void clearSelectedDirectoryLine();

private slots:
    void on_userFolderRadioButton_toggled(bool checked);
    void selectDirectory();

protected:
    void changeEvent(QEvent *event) override;

private:
    void storeLineAsOutputFolder();

    QRadioButton *orginalFolderRadioButton = nullptr;
    QRadioButton *userFolderRadioButton = nullptr;
    QGroupBox *gridGroupBox = nullptr;
    QLineEdit *selectedDirectoryLineEdit = nullptr;
    QPushButton *selectDirectoryButton = nullptr;
};
