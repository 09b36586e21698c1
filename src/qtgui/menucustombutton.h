#pragma once

// The large picture button of the main window's action column: a picture
// above the button's text, raised a little while the mouse is over it.

#include <QPixmap>
#include <QPushButton>
#include <QString>

class MenuCustomButton : public QPushButton {
    Q_OBJECT
public:
    explicit MenuCustomButton(QWidget *parent);

    // Loads the picture, scaled so that both sides end at least 64 pixels;
    // a file that cannot be loaded leaves the button without picture.
    void setPicture(const QString &path);

    bool hasPicture() const { return picturePresent; }
    const QPixmap &pictureImage() const { return picture; }
    bool isHovered() const { return hovered; }
    void setCaption(const QString &text) { caption = text; }

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool hovered = false;
    QString caption;
    QPixmap picture;
    bool picturePresent = false;
};
