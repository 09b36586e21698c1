#pragma once

// The details view of the card manager (right pane): a header with the
// shown node's caption and image, and the tree-list of its rows.

#include <QTreeWidget>
#include <QWidget>

class CLeftView;
class ObjectProperties;
class QLabel;

// A two-column tree-list over an ObjectProperties root: column 0 the
// caption, column 1 the value, or the summary while the row shows no
// children. Top-level rows start expanded unless they carry a summary.
class CMTreeListCtrl : public QTreeWidget {
public:
    explicit CMTreeListCtrl(QWidget *parent = nullptr);
    // Shows the rows below `root` (null: none).
    void SetRoot(const ObjectProperties *root);
    // Column width code -3 sizes a column to its content; the last column
    // stretches to the right edge.
    void SetColumnWidth(int column, int width);

private:
    void Fill(QTreeWidgetItem *item, const ObjectProperties &row);
    void UpdateValue(QTreeWidgetItem *item);
};

class CPropertiesView : public QWidget {
public:
    explicit CPropertiesView(QWidget *parent = nullptr);

    // Shows the root's caption and the image of the index (27 beyond the
    // image list) with its rows; null clears the view.
    void ShowItem(const ObjectProperties *root, int imageIndex);
    void SetTreeView(CLeftView *tree) { m_tree = tree; }
    CLeftView *GetTreeView() const { return m_tree; }
    const QString &GetCaption() const { return m_caption; }
    int GetImageIndex() const { return m_imageIndex; }
    CMTreeListCtrl *GetList() const { return m_list; }

private:
    CLeftView *m_tree = nullptr;
    QLabel *m_icon;
    QLabel *m_header;
    CMTreeListCtrl *m_list;
    QString m_caption;
    int m_imageIndex = -1;
};
