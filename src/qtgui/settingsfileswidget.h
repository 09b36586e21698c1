#pragma once

// The settings page "Pliki": the three output folders (signing,
// verification and seal results), each with its switch. The page changes
// GuiConfig only in save().

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

class SettingsFilesWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsFilesWidget(QWidget *parent);
    ~SettingsFilesWidget() override;

    // The rows into GuiConfig; false when a folder cannot be created (rows
    // before it are stored, rows after it left as they were).
    bool save();

    struct Form;
    Form *form() const { return form_; }

public slots:
    void clearProtectPathLine();
    void clearUnprotectPathLine();
    void clearSealPathLine();
    void on_protPathCheckBox_stateChanged(int state);
    void on_unprotPathCheckBox_stateChanged(int state);
    void on_sealPathCheckBox_stateChanged(int state);
    void on_protectPathPushButton_clicked();
    void on_unprotectPathPushButton_clicked();
    void on_sealPathPushButton_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void chooseFolder(QLineEdit *lineEdit);

    Form *form_ = nullptr;
};

struct SettingsFilesWidget::Form {
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QCheckBox *protPathCheckBox = nullptr;
    QLineEdit *protectPathLineEdit = nullptr;
    QPushButton *protectPathPushButton = nullptr;
    QCheckBox *unprotPathCheckBox = nullptr;
    QLineEdit *unprotectPathlineEdit = nullptr;
    QPushButton *unprotectPathPushButton = nullptr;
    QCheckBox *sealPathCheckBox = nullptr;
    QLineEdit *sealPathLineEdit = nullptr;
    QPushButton *sealPathPushButton = nullptr;
    QFrame *line = nullptr;
};
