#pragma once

// The editor of the XML document types: the list of types, the add and delete
// buttons, and the name, XPointer and description of the current type. Edits
// of an entry are kept when another row becomes current; destroying the
// widget saves the store.

#include <QModelIndex>
#include <QWidget>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;
class QToolButton;
class XmlDocsConfigListView;

class SettingsXmlDocsConfigWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsXmlDocsConfigWidget(QWidget *parent = nullptr);
    ~SettingsXmlDocsConfigWidget() override;

    struct Form;
    Form *form() const { return form_; }

public slots:
    void buildView();
    void onModelDataSave(QModelIndex &index);
    void onModelDataSet(QModelIndex &index);
    void onAddAction();
    void onDeleteAction();
    void on_buttonBoxNewConfig_accepted();
    void on_buttonBoxNewConfig_rejected();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showItem(int row, int column);
    // Trims the name and XPointer fields in place; both must be non-empty, and
    // with `unique` the name must not be in the store yet.
    bool validateInput(bool unique, bool withMessages);
    void warn(const QString &text, bool withMessages);
    void retranslate();

    Form *form_ = nullptr;
    QStandardItemModel *model_ = nullptr;
};

struct SettingsXmlDocsConfigWidget::Form {
    QLabel *label_3 = nullptr;
    XmlDocsConfigListView *listView = nullptr;
    QToolButton *addToolButton = nullptr;
    QToolButton *deleteToolButton = nullptr;
    QLabel *labelNewConfigItem = nullptr;
    QLabel *labelFriendlyName = nullptr;
    QLineEdit *lineEditFriendlyName = nullptr;
    QLabel *labelXpointer = nullptr;
    QLineEdit *lineEditXpointer = nullptr;
    QLabel *labelDescription = nullptr;
    QPlainTextEdit *plainTextEditDescription = nullptr;
    QDialogButtonBox *buttonBoxNewConfig = nullptr;
};
