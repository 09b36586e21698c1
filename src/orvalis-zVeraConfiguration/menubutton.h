#pragma once

// A tile of the main window's menu: icon, bold title and wrapped
// description on a rounded white card that glows while the mouse is over it.
// It takes focus by Tab, shows it with a ring, and Enter or Space opens it.

#include <QFrame>

class QIcon;
class QLabel;

class MenuButton : public QFrame {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);
    ~MenuButton() override;

    void setIcon(const QIcon &icon);
    void setText(const QString &title, const QString &description);
    QString title() const;
    QString description() const;
    bool isHovered() const { return hovered; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *iconLabel;
    QLabel *titleLabel;
    QLabel *descriptionLabel;
    bool hovered = false;
};
