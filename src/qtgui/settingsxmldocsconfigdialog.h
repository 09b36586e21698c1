#pragma once

// The window around the XML document types editor, with one Close button.
// Destroying it destroys the editor, which saves the types.

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class SettingsXmlDocsConfigWidget;

class SettingsXmlDocsConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsXmlDocsConfigDialog(QWidget *parent = nullptr);
    ~SettingsXmlDocsConfigDialog() override;

    struct Form;
    Form *form() const { return form_; }

public slots:
    void buildView();
    void on_buttonBox_rejected();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Form *form_ = nullptr;
};

struct SettingsXmlDocsConfigDialog::Form {
    QWidget *widget = nullptr;
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle = nullptr;
    SettingsXmlDocsConfigWidget *widget_2 = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
