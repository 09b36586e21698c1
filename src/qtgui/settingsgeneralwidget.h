#pragma once

// The settings page "Ogólne": the interface language (changed at once, put
// back when the dialog closes unsaved) and the program's own file dialogs.

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;

class SettingsGeneralWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGeneralWidget(QWidget *parent = nullptr);
    ~SettingsGeneralWidget() override;

    // The shown language becomes the one a close returns to; true.
    bool save();
    // Back to the language last saved (or shown at opening) when another
    // one is shown.
    void revertLanguage();

    QString savedLanguageCode() const { return savedLanguage; }
    // The language a close returns to, after a save that was not stored.
    void setSavedLanguageCode(const QString &code) { savedLanguage = code; }

    struct Form;
    Form *form() const { return form_; }

signals:
    void languageChanged(QString code);

public slots:
    void languageCurrentIndexChanged(int index);
    void dontUseNativeFileDialogsClicked(bool ticked);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslate();
    QString currentCode() const;

    Form *form_ = nullptr;
    QString savedLanguage;
};

struct SettingsGeneralWidget::Form {
    QGroupBox *guiSettingsGroupBox = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *languageLabel = nullptr;
    QComboBox *languageComboBox = nullptr;
    QCheckBox *dontUseNativeFileDialogsCheckBox = nullptr;
};
