#pragma once

// The data viewer (template 422): a title band, the object's name and its
// bytes as text, as hexadecimal or as an ASN.1 tree.

#include <QDialog>

#include <cstdint>
#include <vector>

class CMTreeListCtrl;
class CText3DStatic;
class ObjectProperties;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;

class CTextDialog : public QDialog {
public:
    // view: 1 text, 2 hexadecimal, 3 ASN.1, 0 chosen from the content.
    CTextDialog(const QString &title, int iconIndex, const QString &objectName, std::vector<std::uint8_t> data,
                int view, QWidget *parent = nullptr);
    ~CTextDialog() override;

    int GetView() const { return m_view; }
    // Switches the view; the ASN.1 view falls back to hex for other data.
    void SetView(int view);
    QString GetShownText() const;
    const ObjectProperties &GetAsn1Rows() const;

private:
    std::vector<std::uint8_t> m_data;
    int m_view = 2;
    CText3DStatic *m_title;
    QStackedWidget *m_pages;
    QPlainTextEdit *m_text;
    CMTreeListCtrl *m_tree;
    QRadioButton *m_buttons[3];
    ObjectProperties *m_rows;
};
