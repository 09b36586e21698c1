#pragma once

// The settings page "Proxy": the signing profile's network proxy (the
// system's settings or one HTTP proxy with optional authentication), saved
// into the profile and, on request, into the remote-token file.

#include <QString>
#include <QWidget>

#include "src/qtgui/textqlineeditfilter.h"

class QCheckBox;
class QEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace SettingsProxyWidgetNamespace {

// Besides Escape, Backspace, Return and Enter ask for the whole line to be
// cleared (requireLineCleared) and are swallowed; every other event passes.
class PasswordLineFilter : public TextQLineEditFilter {
    Q_OBJECT
public:
    explicit PasswordLineFilter(QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace SettingsProxyWidgetNamespace

class SettingsProxyWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsProxyWidget(QWidget *parent);
    ~SettingsProxyWidget() override;

    // False (after the message "Niepoprawne ustawienia proxy!") when an own
    // proxy has a bad port, no address, or authentication without both texts.
    bool validateSettings();
    // Writes the profile when anything changed and offers the remote-token
    // file; true.
    bool saveSettings();

    struct Form;
    Form *form() const { return form_; }

public slots:
    void on_useSystemCheckBox_stateChanged(int state);
    void on_useProxyCheckBox_stateChanged(int state);
    void on_useAuthCheckBox_stateChanged(int state);
    void on_proxyPortLineEdit_textEdited(QString newText);
    void clearPasswordLine();
    void clearAddressLine();
    void clearLoginLine();
    void clearProxyLine();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Remembered;

    void buildForm();
    void retranslate();
    void load();
    void installFilters();

    Form *form_ = nullptr;
    Remembered *remembered_ = nullptr;
};

struct SettingsProxyWidget::Form {
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGroupBox *groupBox = nullptr;
    QCheckBox *useSystemCheckBox = nullptr;
    QGroupBox *proxySettingQGropuBox = nullptr;
    QCheckBox *useProxyCheckBox = nullptr;
    QGroupBox *useProxyQGroupBox = nullptr;
    QLabel *proxyAddressLabel = nullptr;
    QLineEdit *proxyAddressLineEdit = nullptr;
    QLabel *proxyPortLabel = nullptr;
    QLineEdit *proxyPortLineEdit = nullptr;
    QCheckBox *useAuthCheckBox = nullptr;
    QGroupBox *authenticationGroupBox = nullptr;
    QLabel *proxyLoginLabel = nullptr;
    QLineEdit *proxyLoginLineEdit = nullptr;
    QLabel *proxyPasswordLabel = nullptr;
    QLineEdit *proxyPasswordLineEdit = nullptr;
    QFrame *line = nullptr;
};
