/*
 * A clickable tile with an icon, a title and a description, which reports a left press or an
 * activation key through one clicked() signal. Child labels in a grid show the content, while
 * paintEvent() draws the card behind them by hand. The enter and leave handlers keep the hovered
 * flag, and focus is asked for at paint time; each such change calls update() so that the glow,
 * accent bar and focus ring follow it.
 */
#include "src/orvalis-zVeraConfiguration/menubutton.h"

#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

MenuButton::MenuButton(QWidget *parent)
    : QFrame(parent), iconLabel(new QLabel(this)), titleLabel(new QLabel(this)), descriptionLabel(new QLabel(this)) {
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setContentsMargins(12, 12, 12, 12);
    setFixedHeight(114);
    setAttribute(Qt::WA_TranslucentBackground);
    // QLabel derives from QFrame, so this selector reaches the child labels too and keeps them
    // from covering the painted card.
    setStyleSheet(QStringLiteral("QFrame { border: none; background-color: transparent; }"));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(17, 22, 10, 10);
    layout->setVerticalSpacing(2);
    layout->setHorizontalSpacing(0);
    layout->setColumnStretch(1, 1);

    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFixedSize(48, 48);
    iconLabel->setStyleSheet(QStringLiteral("border: none; background-color: transparent;"));
    // The icon spans both rows of column 0, beside the title and the description; column 1 takes
    // the spare width.
    layout->addWidget(iconLabel, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);

    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setStyleSheet(
        QStringLiteral("border: none; font-size: 15px; font-weight: bold; color: #1a3a6e;"));
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A title longer than the tile is wide (some translations) takes a second line.
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel, 0, 1, Qt::AlignBottom);

    descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setStyleSheet(
        QStringLiteral("border: none; color: #45689C; font-size: 13px; margin-top: 6px;"));
    descriptionLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addWidget(descriptionLabel, 1, 1, Qt::AlignTop);
}

MenuButton::~MenuButton() = default;

void MenuButton::setIcon(const QIcon &icon) {
    // The pixmap is requested at 40x40, which fits inside the 48x48 label.
    iconLabel->setPixmap(icon.pixmap(40, 40, QIcon::Normal, QIcon::Off));
}

void MenuButton::setText(const QString &title, const QString &description) {
    titleLabel->setText(title);
    descriptionLabel->setText(description);
}

QString MenuButton::title() const { return titleLabel->text(); }

QString MenuButton::description() const { return descriptionLabel->text(); }

void MenuButton::mousePressEvent(QMouseEvent *event) {
    // The signal goes out on the press, not the release, and before the base class sees the event.
    if (event->button() == Qt::LeftButton) emit clicked();
    QFrame::mousePressEvent(event);
}

void MenuButton::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key sends repeated presses; only the first one counts, and the repeats are
        // dropped without reaching the base class.
        if (event->isAutoRepeat()) break;
        emit clicked();
        break;
    default:
        QFrame::keyPressEvent(event);
    }
}

void MenuButton::focusInEvent(QFocusEvent *event) {
    // The focus ring exists only in paintEvent(), so gaining or losing focus needs a repaint.
    update();
    QFrame::focusInEvent(event);
}

void MenuButton::focusOutEvent(QFocusEvent *event) {
    update();
    QFrame::focusOutEvent(event);
}

void MenuButton::enterEvent(QEvent *event) {
    hovered = true;
    update();
    QFrame::enterEvent(event);
}

void MenuButton::leaveEvent(QEvent *event) {
    hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void MenuButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 5 px margin is room for what is drawn outside the card. At the fixed height of 114 the
    // card is 104 high.
    const QRectF r = QRectF(rect()).adjusted(5, 5, -5, -5);
    const QColor accent(QStringLiteral("#5aabf0"));
    if (hovered) {
        for (int i = 1; i <= 5; ++i) {
            const double fade = 1.0 - i / 5.0;
            // The alpha falls off with the square of the distance: i = 1 gives 40 * 0.64 = 25, i =
            // 2 gives 14, and i = 5 gives 0.
            QColor glow(90, 171, 240, static_cast<int>(40 * fade * fade));
            painter.setPen(QPen(glow, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r.adjusted(-i, -i, i, i), 15 + i, 15 + i);
            const double inner = 15 - i > 0 ? 15 - i : 0;
            painter.drawRoundedRect(r.adjusted(i, i, -i, -i), inner, inner);
        }
    }
    QPainterPath card;
    card.addRoundedRect(r, 15, 15);
    // Filled after the glow, so the white covers any glow that falls within the card.
    painter.fillPath(card, Qt::white);
    painter.setPen(QPen(hovered ? accent : QColor(QStringLiteral("#dce8f5")), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1 px outline inside the card's edge.
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    if (hasFocus()) {
        // The keyboard focus: a ring just outside the card, visible also under the mouse's glow.
        painter.setPen(QPen(QColor(QStringLiteral("#1a3a6e")), 2, Qt::DashLine));
        // With a 2 px pen centred 3 px out, the ring covers 2 to 4 px beyond the card and stays
        // within the margin.
        painter.drawRoundedRect(r.adjusted(-3, -3, 3, 3), 17, 17);
    }
    if (hovered) {
        QPainterPath bar;
        bar.addRect(QRectF(r.left(), r.top() + 4.5, 4, r.height() - 4.5));
        // Intersecting with the card trims the 4 px bar to the rounded corners; it is painted last
        // so that it lies over the outline.
        painter.fillPath(card.intersected(bar), accent);
    }
}
