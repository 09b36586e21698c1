#pragma once

// The settings page of the remote seal account: server address, seal
// identifier and user name, kept in the signing profile, and a test of the
// typed account against the server. The seal password is never stored here.

#include <QString>
#include <QWidget>

class QEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class SettingsOrvSealWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsOrvSealWidget(QWidget *parent);
    ~SettingsOrvSealWidget() override;

    // After an edit, stores the trimmed account in the profile (or deletes it
    // when the address is empty); true.
    bool save();
    // Puts the typed account into the engine context's profile, asks the seal
    // password and tests the login; the engine's result, 35 when the prompt
    // was cancelled.
    int testConnection();

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_testConncectionButton_clicked();
    void on_clearButton_clicked();
    void sealChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslate();

    Form *form_ = nullptr;
    QString savedAddress_, savedId_, savedLogin_;
    bool changed_ = false;
};

struct SettingsOrvSealWidget::Form {
    QScrollArea *scrollArea = nullptr;
    QGroupBox *jPeltQGroupBox = nullptr;
    QLabel *jPeltAddressLabel = nullptr;
    QLineEdit *jPeltAddressLineEdit = nullptr;
    QLabel *jPeltIdLabel = nullptr;
    QLineEdit *jPeltIdLineEdit = nullptr;
    QLabel *jPeltLoginLabel = nullptr;
    QLineEdit *jPeltLoginLineEdit = nullptr;
    QPushButton *testConncectionButton = nullptr;
    QPushButton *clearButton = nullptr;
    QFrame *line = nullptr;
};
