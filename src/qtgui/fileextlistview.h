#pragma once

// The list of file-name patterns ("*.PDF", "*.XML", "*.*" and the user's) on
// the signature and seal settings pages. The list edits only the patterns; the
// page owns the model (one item per pattern, its SignatureFileExtProfile under
// kProfileRole) and edits format and mode of the current row through the
// modelDataSave / modelDataSet signals.

#include <QStyledItemDelegate>
#include <QValidator>

#include "guiconfig.h"
#include "src/qtgui/rowswitchlistview.h"

class QMenu;
class QAction;

Q_DECLARE_METATYPE(SignatureFileExtProfile)

class FileExtListView : public RowSwitchListView {
    Q_OBJECT
public:
    // The row's SignatureFileExtProfile.
    static constexpr int kProfileRole = Qt::UserRole + 1;
    // True while the row is being removed; the page's handlers skip it.
    static constexpr int kRemovingRole = Qt::UserRole + 5;

    explicit FileExtListView(QWidget *parent = nullptr);

    // Emits modelDataSet for a valid index, nothing otherwise.
    void notifyDataSet(QModelIndex index);

    // The profile a new row starts with: not built in, "*.", XAdES, detached.
    static SignatureFileExtProfile newRowProfile();

    QMenu *contextMenu() const { return menu_; }
    QAction *menuAddAction() const { return addAct_; }
    QAction *menuDeleteAction() const { return deleteAct_; }

public slots:
    void onAddAction();
    void onDeleteAction();
    void showMenu(const QPoint &globalPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *menu_ = nullptr;
    QAction *addAct_ = nullptr;
    QAction *deleteAct_ = nullptr;
};

class FileExtListViewItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileExtListViewItemDelegate(FileExtListView *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

// Keeps the text a pattern: trimmed, upper case, "*." in front. Never rejects.
class FileExtValidator : public QValidator {
    Q_OBJECT
public:
    explicit FileExtValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};
