#pragma once

// The settings page "Import danych": a CRL file into the engine's local CRL
// store, a trusted-list file into the trusted-list store, and clearing the
// local cache. Each action runs when its button is pressed; nothing to save.

#include <QMessageBox>
#include <QString>
#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class SettingsImportDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsImportDataWidget(QWidget *parent = nullptr);
    ~SettingsImportDataWidget() override;

    // The box an import result is shown in: its icon and text.
    struct Outcome {
        QMessageBox::Icon icon;
        QString text;
    };
    // Result of the CRL install (a warning counts as an error).
    static Outcome crlOutcome(int code);
    // Result of the trusted-list install.
    static Outcome tslOutcome(int code);

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_crlPathPushButton_clicked();
    void on_installCrlListButton_clicked();
    void on_tslPathPushButton_clicked();
    void on_installTslButton_clicked();
    void on_clearCacheButton_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Form *form_ = nullptr;
};

struct SettingsImportDataWidget::Form {
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QLabel *label = nullptr;
    QLineEdit *crlPathLineEdit = nullptr;
    QPushButton *crlPathPushButton = nullptr;
    QPushButton *installCrlListButton = nullptr;
    QFrame *line = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *tslPathLineEdit = nullptr;
    QPushButton *tslPathPushButton = nullptr;
    QPushButton *installTslButton = nullptr;
    QFrame *line_2 = nullptr;
    QGroupBox *groupBox = nullptr;
    QPushButton *clearCacheButton = nullptr;
};
