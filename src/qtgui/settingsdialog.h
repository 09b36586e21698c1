#pragma once

// The settings dialog behind the main window's "Ustawienia...": a header,
// the tab widget of pages and the buttons "Zamknij" and "Zapisz". It holds
// an engine context while it is open and drops it, with the profile, when it
// goes, so that the next window starts the engine from what was saved.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class SettingsTabWidget;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // exec(); 0 without showing when the profile's device is of kind 1 and
    // no engine context exists.
    int run();

    struct Form;
    Form *form() const { return form_; }

signals:
    void languageChanged(QString code);

public slots:
    void saveButtonCliked();
    void cancelButtonCliked();
    // Every way of closing without saving (Escape too) reverts and stops the pages.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void retranslate();
    void fitToScreen();

    Form *form_ = nullptr;
};

struct SettingsDialog::Form {
    QWidget *topWidget = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle = nullptr;
    QFrame *line = nullptr;
    QWidget *centralWidget = nullptr;
    SettingsTabWidget *settingsWidget = nullptr;
    QFrame *line_2 = nullptr;
    QWidget *buttonWidget = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *saveButton = nullptr;
};
