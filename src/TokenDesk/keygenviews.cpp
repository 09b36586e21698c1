/*
 * Builds the Qt windows for the key generation models and runs the whole command that creates a
 * key pair on a token. The views hold no choices of their own: a user action is passed to the
 * model, and Load then redraws the controls from it, with a loading flag that keeps the redraw
 * from being taken for input. The key generation window opens the curve and extra options windows
 * on temporary models and takes their results only after OK. RunGenerateKeysCommand keeps one
 * model across repeated windows, generates the keys, rereads the token's objects and then exports
 * the public key or writes a request if asked.
 */
#include "src/TokenDesk/keygenviews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/keygencommand.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/menuex.h"
#include "src/TokenDesk/objectcommandsui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/requestbuilders.h"
#include "src/TokenDesk/seededrandom.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/storerows.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The control number becomes the object name, which is how the key generation window finds the
// control to focus through findChild. It returns the same pointer with its own type, so creating
// and naming fit in one expression.
template <class W>
W *Named(W *widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

CText3DStatic *TitleBand(QWidget *owner, const QString &text, int image, QVBoxLayout *layout) {
    auto *title = Named(new CText3DStatic(owner), kCtlTitle);
    SetupTitleStatic(*title, text, image, 0);
    auto *separator = Named(new QFrame(owner), kCtlSeparator);
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(title);
    layout->addWidget(separator);
    return title;
}

// These overloads let FillCombo take the different item types of the models. They must stay above
// the template so that its body can find them; a new item type needs its own overload here.
int DataOf(const CurveListEntry &e) { return e.data; }
int DataOf(const CGenerateKeysDialog::Item &e) { return e.data; }
int DataOf(const CECOptionsDialog::Level &e) { return e.value; }

// Refills the box from nothing. Qt makes the first item added to an empty box current by itself,
// so the explicit index is needed even for -1, which leaves nothing selected.
template <class Items>
void FillCombo(QComboBox *combo, const Items &items, int selected) {
    combo->clear();
    for (const auto &item : items) combo->addItem(item.text, DataOf(item));
    combo->setCurrentIndex(selected);
}

// Connects Cancel only. Each caller connects its own OK, because it has to store or check the
// input before the window may be accepted. The caller also adds the returned row to its layout,
// which then owns it.
QHBoxLayout *OkCancel(QDialog *dialog, QPushButton *ok, QPushButton *cancel) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

}  // namespace

// ---- elliptic curve options (407)

CECOptionsDialogView::CECOptionsDialogView(CECOptionsDialog &m, QWidget *parent)
    : QDialog(parent), model(m), m_ui(this) {
    setObjectName(QStringLiteral("407"));
    setWindowTitle(U("Opcje wybranej krzywej eliptycznej"));
    setSizeGripEnabled(true);
    resize(600, 560);
    // The model gets its link to this window before OnInitDialog runs at the end of the
    // constructor.
    model.SetUi(&m_ui);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    m_title = TitleBand(this, U("Właściwości krzywej eliptycznej..."), 39, layout);
    auto *body = new QGridLayout;
    body->setContentsMargins(10, 4, 10, 0);
    layout->addLayout(body, 1);
    body->addWidget(new QLabel(U("&Wybierz parametry krzywej:"), this), 0, 0, 1, 2);
    m_curves = Named(new QComboBox(this), 1152);
    m_others = Named(new QPushButton(U("Inn&e >"), this), 1125);
    body->addWidget(m_curves, 1, 0);
    body->addWidget(m_others, 1, 1);
    body->addWidget(new QLabel(U("Szczegółowe &informacje o wybranej krzywej eliptycznej:"), this), 2, 0, 1, 2);
    m_details = Named(new CMTreeListCtrl(this), 1091);
    body->addWidget(m_details, 3, 0, 1, 2);
    body->setRowStretch(3, 1);

    auto *form = Named(new QGroupBox(U("Opcje zapisu:"), this), 1354);
    auto *formRow = new QHBoxLayout(form);
    m_named = Named(new QRadioButton(U("Zapisz jako krzywą &nazwaną"), form), 1141);
    m_explicit = Named(new QRadioButton(U("Zapisz parametry &bezpośrednio"), form), 1142);
    formRow->addWidget(m_named);
    formRow->addWidget(m_explicit);
    body->addWidget(form, 4, 0, 1, 2);

    auto *filters = Named(new QGroupBox(U("Pokaż parametry EC:"), this), 1355);
    auto *grid = new QGridLayout(filters);
    // Files the box under its filter flag, which is the key ReadChecks and Load use. The clicked
    // signal is used because setChecked in Load does not emit it, so redrawing a box does not
    // count as a click.
    auto check = [&](std::uint32_t flag, int id, const char *text, int row, int column) {
        auto *box = Named(new QCheckBox(U(text), filters), id);
        grid->addWidget(box, row, column);
        m_checks[flag] = box;
        connect(box, &QCheckBox::clicked, this, [this] { ReadChecks(); });
    };
    check(kEcCommonOnly, 1146, "tylko najczęściej (ogólnie) &używane parametry", 0, 0);
    check(kEcStrengthFilter, 1147, "o &sile szyfrowania", 1, 0);
    m_from = Named(new QComboBox(filters), 1144);
    m_to = Named(new QComboBox(filters), 1143);
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(U("&od:"), filters));
    range->addWidget(m_from);
    range->addWidget(new QLabel(U("&do:"), filters));
    range->addWidget(m_to);
    grid->addLayout(range, 1, 1);
    // The caption speaks of what is shown and the flag of what is hidden. The view does no
    // inversion: it hands over the raw check state and displays what model.Checked returns.
    check(kEcHidePrime, 1145, "nad ciałem &prostym (pierwszym)", 2, 0);
    check(kEcHideBinary, 1148, "nad ciałem binarnym (&charakterystyki 2)", 2, 1);
    check(kEcStandardFilter, 1151, "tylko ze wskazanej nor&my:", 3, 0);
    m_standard = Named(new QComboBox(filters), 1150);
    grid->addWidget(m_standard, 3, 1);
    check(kEcHideSame, 1149, "U&kryj krzywe o takich samych parametrach", 4, 0);
    body->addWidget(filters, 5, 0, 1, 2);

    m_ok = Named(new QPushButton(U("OK"), this), kCtlOk);
    auto *cancel = Named(new QPushButton(U("Anuluj"), this), kCtlCancel);
    layout->addLayout(OkCancel(this, m_ok, cancel));

    // The activated signal comes from user choices and not from setCurrentIndex, so refilling the
    // lists in Load does not call back into the model. The other combo boxes below work the same
    // way.
    connect(m_curves, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        model.OnCurveChanged(i);
        Load();
    });
    connect(m_from, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        model.OnStrengthFromChanged(i);
        Load();
    });
    connect(m_to, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        model.OnStrengthToChanged(i);
        Load();
    });
    connect(m_standard, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        model.OnStandardChanged(i);
        Load();
    });
    connect(m_named, &QRadioButton::clicked, this, [this] {
        model.OnRadio(true);
        Load();
    });
    connect(m_explicit, &QRadioButton::clicked, this, [this] {
        model.OnRadio(false);
        Load();
    });
    connect(m_others, &QPushButton::clicked, this, [this] { ShowOthersMenu(); });
    // The check boxes are read once more so that the model decides on what is on screen. When OnOK
    // returns false the window stays open.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        ReadChecks();
        if (model.OnOK()) accept();
    });
    // Must follow the creation of the controls and the SetUi call, since Load writes to each of
    // the widgets made above.
    model.OnInitDialog();
    Load();
}

// Passes the six filter boxes together, so the model sees one consistent set. Each flag used here
// must have been registered in the constructor: looking up a missing one would insert a null
// pointer and then use it.
void CECOptionsDialogView::ReadChecks() {
    if (m_loading) return;
    model.OnFilterChecks(m_checks[kEcCommonOnly]->isChecked(), m_checks[kEcHidePrime]->isChecked(),
                         m_checks[kEcHideBinary]->isChecked(), m_checks[kEcHideSame]->isChecked(),
                         m_checks[kEcStrengthFilter]->isChecked(), m_checks[kEcStandardFilter]->isChecked());
    Load();
}

void CECOptionsDialogView::Load() {
    // While this is set ReadChecks returns at once, so a half-filled window cannot be read back
    // into the model.
    m_loading = true;
    FillCombo(m_curves, model.Curves(), model.CurveIndex());
    FillCombo(m_from, model.FromLevels(), model.FromIndex());
    FillCombo(m_to, model.ToLevels(), model.ToIndex());
    FillCombo(m_standard, model.Standards(), model.StandardIndex());
    for (auto &[flag, box] : m_checks) box->setChecked(model.Checked(flag));
    m_from->setEnabled(model.strengthEnabled);
    m_to->setEnabled(model.strengthEnabled);
    m_standard->setEnabled(model.standardEnabled);
    m_ok->setEnabled(model.okEnabled);
    m_named->setEnabled(model.namedEnabled);
    m_explicit->setEnabled(model.explicitEnabled);
    // Qt does not let the checked button of an exclusive group be unchecked directly. Exclusivity
    // is lifted so that both buttons can take the model's values, including neither being checked,
    // and is restored for the user's next click.
    m_named->setAutoExclusive(false);
    m_explicit->setAutoExclusive(false);
    m_named->setChecked(model.namedChecked);
    m_explicit->setChecked(model.explicitChecked);
    m_named->setAutoExclusive(true);
    m_explicit->setAutoExclusive(true);
    // The tree gets its root again on each load and is then expanded, so nodes the user had
    // collapsed open again after a change.
    m_details->SetRoot(&model.details);
    m_details->expandAll();
    m_loading = false;
}

void CECOptionsDialogView::ShowOthersMenu() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("418"));
    for (const MenuSpecItem &item : model.OthersMenu()) {
        QAction *action = menu.addAction(item.text);
        action->setObjectName(QString::number(item.id));
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    // The point is the button's lower right corner in screen coordinates, as the menu is not
    // placed inside this window.
    const QPoint at = m_others->mapToGlobal(QPoint(m_others->width(), m_others->height()));
    // The menu is asked to return the chosen id, which is then handled here. With an id of 0 or
    // less no command runs, though the controls are still reloaded.
    const int id = TrackPopupMenuAtCursor(&menu, this, &at, 0, kTrackReturnCommand);
    // Loading from a file is handled apart from the other commands because the view must first ask
    // for a path. Cancelling that question leaves before Load, with the model and the controls as
    // they were.
    if (id == kCmdEcLoadFromFile) {
        QFileDialog dialog(this, U("Wczytaj z pliku"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(RequestNameFilters(EcParametersFileFilter().toUtf8().constData()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        model.LoadFromFile(dialog.selectedFiles().front());
    } else if (id > 0) {
        model.OnCommand(id);
    }
    Load();
}

// ---- extra options (433)

CGenerateKeysExtraOptionsDialogView::CGenerateKeysExtraOptionsDialogView(CGenerateKeysExtraOptionsDialog &m,
                                                                         QWidget *parent)
    : QDialog(parent), model(m) {
    setObjectName(QStringLiteral("433"));
    setWindowTitle(U("Zaawansowane atrybuty generowanych kluczy"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    TitleBand(this, model.TitleText(), 39, layout);
    // Has to come before the loop below, which reads the state and visibility that this call works
    // out for each box.
    model.OnInitDialog();
    auto *groups = new QHBoxLayout;
    groups->setContentsMargins(10, 4, 10, 0);
    auto *privateGroup = new QGroupBox(U("Dodatkowe atrybuty klucza pr&ywatnego"), this);
    auto *publicGroup = new QGroupBox(U("Dodatkowe atrybuty klucza pu&blicznego"), this);
    auto *privateColumn = new QVBoxLayout(privateGroup);
    auto *publicColumn = new QVBoxLayout(publicGroup);
    for (const auto &box : CGenerateKeysExtraOptionsDialog::Boxes()) {
        QWidget *group = box.privateKey ? privateGroup : publicGroup;
        auto *check = Named(new QCheckBox(U(box.caption), group), box.id);
        // Allows the user to click through to the third state, which removes the attribute from
        // the list instead of setting it to FALSE.
        check->setTristate(true);
        const int state = model.State(box.id);
        check->setCheckState(state == kTriChecked     ? Qt::Checked
                             : state == kTriUnchecked ? Qt::Unchecked
                                                      : Qt::PartiallyChecked);
        // A hidden box is still created and entered in m_boxes, so on OK its state goes back to
        // the model unchanged.
        check->setVisible(model.Visible(box.id));
        (box.privateKey ? privateColumn : publicColumn)->addWidget(check);
        m_boxes[box.id] = check;
    }
    privateColumn->addStretch(1);
    auto *legend = new QGroupBox(U("Legenda:"), this);
    auto *legendColumn = new QVBoxLayout(legend);
    // The legend shows the three states with real check boxes. They are not entered in m_boxes, so
    // OK does not read them.
    const struct {
        int id;
        const char *text;
        Qt::CheckState state;
    } samples[] = {{1373, "Atrybut ustawiony na FALSE", Qt::Unchecked},
                   {1393, "Atrybut ustawiony na TRUE", Qt::Checked},
                   {1394, "Atrybut nie używany przy generowaniu", Qt::PartiallyChecked}};
    for (const auto &sample : samples) {
        auto *check = Named(new QCheckBox(U(sample.text), legend), sample.id);
        check->setTristate(true);
        check->setCheckState(sample.state);
        // Ignoring the mouse and refusing focus keeps a sample in its fixed state without giving
        // it the grey look of a disabled box.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setFocusPolicy(Qt::NoFocus);
        legendColumn->addWidget(check);
    }
    publicColumn->addStretch(1);
    publicColumn->addWidget(legend);
    groups->addWidget(privateGroup);
    groups->addWidget(publicGroup);
    layout->addLayout(groups, 1);
    auto *ok = Named(new QPushButton(U("OK"), this), kCtlOk);
    auto *cancel = Named(new QPushButton(U("Anuluj"), this), kCtlCancel);
    layout->addLayout(OkCancel(this, ok, cancel));
    // First the states of the boxes go to the model, then OnOK turns them into list entries.
    // Cancel does neither, so the lists keep the contents they had when the window opened.
    connect(ok, &QPushButton::clicked, this, [this] {
        for (auto &[id, check] : m_boxes)
            model.SetState(id, check->checkState() == Qt::Checked     ? kTriChecked
                               : check->checkState() == Qt::Unchecked ? kTriUnchecked
                                                                      : kTriIndeterminate);
        model.OnOK();
        accept();
    });
}

// ---- key generation (411)

CGenerateKeysDialogView::CGenerateKeysDialogView(CGenerateKeysDialog &m, QWidget *parent)
    : QDialog(parent), model(m), m_ui(this) {
    setObjectName(QStringLiteral("411"));
    setWindowTitle(U("Generowanie pary kluczy"));
    model.SetUi(&m_ui);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    m_title = TitleBand(this, model.TitleText(), 26, layout);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 4, 10, 0);
    layout->addLayout(grid);
    int row = 0;
    // Adds one captioned row. Without an extra widget the field spans columns 1 and 2; with one,
    // the field takes column 1 and the extra column 2, as for the length and its "..." button. The
    // label is returned for callers that must name it or change its text later.
    auto add = [&](const QString &caption, QWidget *field, QWidget *extra = nullptr) {
        auto *label = new QLabel(caption, this);
        // With a buddy set, the letter marked by & in the caption moves the focus to the field.
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
        return label;
    };
    m_label = Named(new QLineEdit(this), kCtlKeyLabel);
    add(U("Przyjazna &nazwa:"), m_label);
    m_algorithm = Named(new QComboBox(this), kCtlKeyAlgorithm);
    add(U("&Algorytm klucza:"), m_algorithm);
    m_storage = Named(new QComboBox(this), kCtlPublicKeyStorage);
    // The position in this list is the stored value of publicKeyStorage: 0 device, 1 file, 2 not
    // saved. RunGenerateKeysCommand exports the key on 1, so the order must not change.
    m_storage->addItems({U("Zapisz na urzadzeniu"), U("Zapisz do pliku"), U("Nie zapisuj")});
    add(U("Klucz &publiczny: "), m_storage);
    m_length = Named(new QComboBox(this), kCtlKeyLength);
    m_length->setMaxVisibleItems(30);
    m_curveButton = Named(new QPushButton(U("..."), this), kCtlCurveOptions);
    m_curveButton->setFixedWidth(32);
    // The caption starts empty because Load sets it from the model, which may name either a length
    // or a curve.
    m_lengthCaption = Named(add(QString(), m_length, m_curveButton), 1134);
    m_keyIdMode = Named(new QComboBox(this), kCtlKeyIdMode);
    add(U("&Identyfikator klucza"), m_keyIdMode);
    m_keyId = Named(new QLineEdit(this), kCtlKeyIdText);
    add(QString(), m_keyId);
    m_request = Named(new QComboBox(this), kCtlRequestType);
    Named(add(U(" Zgłoszenie &certyfikacyjne:"), m_request), 1133);
    m_panel = Named(new QGroupBox(this), 1131);
    auto *panelRow = new QVBoxLayout(m_panel);
    m_placeholder = Named(new QWidget(m_panel), 1130);
    auto *panels = new QVBoxLayout(m_placeholder);
    panels->setContentsMargins(0, 0, 0, 0);
    panelRow->addWidget(m_placeholder);
    // Seven rows were added above, numbered 0 to 6, so the panel goes to row 7 across the three
    // columns.
    grid->addWidget(m_panel, row++, 0, 1, 3);
    m_advanced = Named(new QPushButton(U("&Zaawansowane..."), this), kCtlAdvanced);
    m_ok = Named(new QPushButton(U("&Wygeneruj"), this), kCtlOk);
    auto *cancel = Named(new QPushButton(U("Anuluj"), this), kCtlCancel);
    auto *buttons = OkCancel(this, m_ok, cancel);
    buttons->insertWidget(0, m_advanced);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The textEdited signal reports typing only; the setText call in Load does not raise it and so
    // cannot start a loop.
    connect(m_label, &QLineEdit::textEdited, this,
            [this](const QString &text) { Apply([&] { model.OnLabelChanged(text); }); });
    connect(m_algorithm, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { Apply([&] { model.OnAlgorithmChanged(i); }); });
    // Writes the index straight to the model without Apply, as no other control is redrawn for
    // this choice.
    connect(m_storage, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { model.publicKeyStorage = i; });
    // The curve window opens inside the same Apply call, so the Load that follows already shows
    // what was chosen there. After a cancelled curve window it shows the choice the model holds.
    connect(m_length, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        Apply([&] {
            if (model.OnLengthChanged(i, m_length->currentText())) OpenCurveOptions();
        });
    });
    connect(m_keyIdMode, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { Apply([&] { model.OnKeyIdModeChanged(i); }); });
    // In the read-only modes the field shows a text supplied by the model, which must not be taken
    // back as if the user had typed it.
    connect(m_keyId, &QLineEdit::editingFinished, this, [this] {
        Apply([&] {
            if (!m_keyId->isReadOnly()) model.OnKeyIdKillFocus(m_keyId->text());
        });
    });
    connect(m_request, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { Apply([&] { model.OnRequestChanged(i); }); });
    connect(m_curveButton, &QPushButton::clicked, this, [this] { Apply([&] { OpenCurveOptions(); }); });
    connect(m_advanced, &QPushButton::clicked, this, [this] { Apply([&] { OpenExtraOptions(); }); });
    // Typed text may not have reached the model yet, as typing in the length box does not raise
    // activated, so the length, identifier and panel are read first. Whether the name list has the
    // focus is asked before the panel is read and tells the model how to treat Enter. If the model
    // refuses, the PKCS#10 panel is written again to show what OnOK left in it.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        ReadLengthText();
        if (!m_keyId->isReadOnly()) model.OnKeyIdKillFocus(m_keyId->text());
        const bool listFocus = m_pkcs10 != nullptr && model.visiblePanel == 1 && m_pkcs10->DnListHasFocus();
        ReadPanel();
        if (model.OnOK(listFocus) == IDOK) accept();
        else if (m_pkcs10 != nullptr && model.visiblePanel == 1) m_pkcs10->WriteControls();
    });

    // Load creates the request panels, so the focus can be set only after it; earlier, a control
    // inside a panel would not exist yet.
    model.OnInitDialog();
    Load();
    if (model.focusControl != 0) {
        // The dialog's own control, else the visible panel's.
        const QString name = QString::number(model.focusControl);
        QWidget *panel = model.visiblePanel == 1 ? static_cast<QWidget *>(m_pkcs10)
                         : model.visiblePanel == 2 ? static_cast<QWidget *>(m_cv)
                                                   : nullptr;
        // The dialog's own controls are its direct children. Limiting the first search to them
        // keeps a control in a panel with the same number from being found in their place.
        QWidget *w = findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        if (w == nullptr && panel != nullptr) w = panel->findChild<QWidget *>(name);
        if (w != nullptr) w->setFocus();
    }
}

// Reads the panel on display and leaves the hidden one's model data alone. It does nothing if no
// panel is shown or the panel has not been created.
void CGenerateKeysDialogView::ReadPanel() {
    if (m_pkcs10 != nullptr && model.visiblePanel == 1) m_pkcs10->ReadControls();
    if (m_cv != nullptr && model.visiblePanel == 2) m_cv->ReadControls();
}

// The common path for user changes. The panel is read before the change because Load rewrites both
// panels from the model and would otherwise discard what was just typed there. Calls that arrive
// during a load, such as editingFinished from a field losing focus, are ignored.
void CGenerateKeysDialogView::Apply(const std::function<void()> &change) {
    if (m_loading) return;
    ReadPanel();
    change();
    Load();
}

// For EC keys the box holds the name of a curve, not a typed length, so its text is not taken.
void CGenerateKeysDialogView::ReadLengthText() {
    if (model.keyType != kKeyEc && model.lengthEditable) model.lengthEditText = m_length->currentText();
}

void CGenerateKeysDialogView::Load() {
    m_loading = true;
    m_label->setText(model.label);
    FillCombo(m_algorithm, model.algorithms, model.algorithmIndex);
    m_storage->setCurrentIndex(model.publicKeyStorage);
    m_lengthCaption->setText(model.lengthCaption);
    // The order matters: setEditText has no effect on a box that is not editable, and filling the
    // list replaces the edit text. So the box is made editable first, then filled, and the typed
    // text is put back last.
    m_length->setEditable(model.lengthEditable);
    FillCombo(m_length, model.lengths, model.lengthIndex);
    if (model.lengthEditable) m_length->setEditText(model.lengthEditText);
    m_curveButton->setVisible(model.curveButtonVisible);
    FillCombo(m_keyIdMode, model.keyIdModes, model.keyIdIndex);
    m_keyId->setText(model.keyIdShown);
    m_keyId->setReadOnly(model.keyIdReadOnly);
    FillCombo(m_request, model.requestTypes, model.requestIndex);
    m_panel->setVisible(model.visiblePanel != 0);
    // A panel is made on its first use and lives as long as the window.
    if (model.PanelCreated(1) && m_pkcs10 == nullptr) {
        // The view works on the panel model inside the dialog's model, so what was entered there
        // is still available when the command opens a new window after a failure.
        m_pkcs10 = new CPkcs10PanelView(model.pkcs10Panel, m_placeholder);
        m_placeholder->layout()->addWidget(m_pkcs10);
    }
    if (model.PanelCreated(2) && m_cv == nullptr) {
        m_cv = new CCvPanelView(model.cvPanel, m_placeholder);
        m_placeholder->layout()->addWidget(m_cv);
    }
    if (m_pkcs10 != nullptr) {
        // Both panels may exist at once, with at most one visible. The hidden one is written too,
        // so it is up to date when it is shown next.
        m_pkcs10->setVisible(model.visiblePanel == 1);
        m_pkcs10->WriteControls();
    }
    if (m_cv != nullptr) {
        m_cv->setVisible(model.visiblePanel == 2);
        m_cv->WriteControls();
    }
    m_panel->setTitle(model.visiblePanel == 2 ? U("Zgłoszenie dla CV-Certyfikatu")
                                              : U("Zgłoszenie dla certyfikatu X.509 (format PKCS#10)"));
    m_advanced->setVisible(model.advancedVisible);
    m_loading = false;
    // Showing or hiding a panel changes the height needed, so the window is fitted again after
    // each load.
    adjustSize();
}

// Works on a temporary model, so a cancelled window leaves the key generation model without the
// edited values. The view refers to that model and is declared after it, so it is destroyed first.
void CGenerateKeysDialogView::OpenCurveOptions() {
    CECOptionsDialog options;
    model.PrepareCurveOptions(options);
    CECOptionsDialogView view(options, this);
    if (view.exec() == QDialog::Accepted) model.TakeCurveOptions(options);
}

void CGenerateKeysDialogView::OpenExtraOptions() {
    // Apply calls Load after this function, which restores the length text from the model; a
    // length typed but not yet stored would be lost without this.
    ReadLengthText();
    CGenerateKeysExtraOptionsDialog extra;
    // Without an application object the version already in the model is kept.
    if (const CTokendeskApp *app = CTokendeskApp::Instance()) model.pkcs11Version = app->Pkcs11Version();
    model.PrepareExtraOptions(extra);
    CGenerateKeysExtraOptionsDialogView view(extra, this);
    if (view.exec() == QDialog::Accepted) model.TakeExtraOptions(extra);
}

// ---- the command

namespace {

// The public key kept off the card, saved where the user chooses.
void ExportNewPublicKey(QWidget *owner, Token &token, CGenerateKeysDialog &dialog,
                        const tokendesk::KeyGenerationOutcome &made) {
    SubPubKeyInfo info;
    WidgetObjectCommandUi ui(owner);
    // The key is read back from the token through the handle that the generation returned. If that
    // fails, only the export is given up: the command still goes on to a request and reports
    // success.
    if (!tokendesk::ReadPublicKeyInfo(*token.GetDevice(), token.GetSlotIndex(), made.publicKey,
                                      static_cast<CK_ULONG>(dialog.keyType), info)) {
        ui.Ask(U("Nie można odczytać klucza publicznego."), U("Eksport klucza"), MB_OK | MB_ICONERROR);
        return;
    }
    ExportGeneratedPublicKey(info, dialog.label, ui);
}

// The request the dialog asked for, signed with the new key and saved.
void WriteRequestForNewKey(QWidget *owner, Token &token, CGenerateKeysDialog &dialog,
                           const tokendesk::KeyGenerationOutcome &made) {
    const CString caption = U("Tworzenie zgłoszenia dla wygenerowanego klucza");
    // The private key object is looked up by its new handle, so this runs after the token's
    // objects have been read again. The cast gives null both for a missing object and for one that
    // is not a PrvKey.
    auto *key = dynamic_cast<PrvKey *>(token.FindObject(made.privateKey));
    SubPubKeyInfo info;
    // The null test stands first so that the public key is not read when there is nothing to sign
    // with.
    if (key == nullptr || !tokendesk::ReadPublicKeyInfo(*token.GetDevice(), token.GetSlotIndex(), made.publicKey,
                                                        static_cast<CK_ULONG>(dialog.keyType), info)) {
        ShowMessageBox(owner, U("Błąd tworzenia zgłoszenia certyfikacyjnego."), caption, MB_OK | MB_ICONERROR);
        return;
    }
    std::vector<std::uint8_t> request;
    CK_RV rv = CKR_OK;
    // The caller lets only types 1 and 2 through, so the else branch means a CV request. Both
    // builders get a signer made from the new private key and fill the same buffer.
    if (dialog.requestType == 1)
        rv = BuildPkcs10Request(dialog.pkcs10Panel.subjectDn, info, dialog.pkcs10Panel.keyUsageEnabled != 0,
                                dialog.pkcs10Panel.keyUsageBits, dialog.signatureAlgorithm, CardKeySigner(*key),
                                request);
    else
        rv = BuildCvRequest(info, dialog.signatureAlgorithm, dialog.cvPanel.chr,
                            dialog.cvPanel.carUsed ? dialog.cvPanel.car : EmptyCString(), CardKeySigner(*key), request);
    // A failed request is reported and nothing is saved. The key pair has already been generated
    // by then and is not removed here.
    if (rv != CKR_OK) {
        ShowMessageBox(owner, U("Błąd tworzenia zgłoszenia certyfikacyjnego.\n") + token.GetDevice()->GetErrorText(1),
                       caption, MB_OK | MB_ICONERROR);
        return;
    }
    // The name is remembered only once a PKCS#10 request has been built from it and if it is not
    // empty. This happens before the file is saved and so does not depend on how the saving ends.
    if (dialog.requestType == 1 && dialog.pkcs10Panel.dnNotEmpty) StoreUserDn(dialog.pkcs10Panel.subjectDn);
    SaveRequestFile(owner, dialog.requestType, request);
}

}  // namespace

// Returns true once the keys exist, even if the later export or request fails. It returns false
// when there is no device, the user cancels, or generation fails with no control to go back to.
bool RunGenerateKeysCommand(QWidget *owner, Token &token, CPropertiesView *details,
                            const std::function<void(bool before)> &objectsRead) {
    tokendesk::P11Device *device = token.GetDevice();
    if (device == nullptr) return false;
    const CTokendeskApp *app = CTokendeskApp::Instance();
    const bool advanced = app != nullptr && app->AdvancedCommandsEnabled();
    const int slot = token.GetSlotIndex();
    // Declared outside the loop, so the user's choices survive a failed attempt, while the window
    // itself is built anew for each one.
    CGenerateKeysDialog dialog;
    tokendesk::PrepareKeyGenerationDialog(*device, slot, token.tokenInfo, advanced, dialog);
    if (app != nullptr) dialog.pkcs11Version = app->Pkcs11Version();
    for (;;) {
        CGenerateKeysDialogView view(dialog, owner);
        if (view.exec() != QDialog::Accepted) return false;
        // Stored as soon as the window is accepted, so the choice is remembered even if the
        // generation then fails.
        tokendesk::WriteSavePublicKeysStorage(dialog.publicKeyStorage);
        // Fresh random bytes for each attempt. In identifier modes 2 and 4 the summary shows them,
        // and the same bytes are handed to GenerateKeyPairFromDialog; in the other modes the
        // summary shows the dialog's identifier text.
        std::vector<std::uint8_t> temporary(20);
        FillRandomFromSeed(temporary.data(), temporary.size(), nullptr, 0);
        const CString idText = dialog.keyIdMode == 2 || dialog.keyIdMode == 4
                                   ? BytesToHexCString(temporary.data(), temporary.size())
                                   : dialog.keyIdText;
        ObjectProperties summary;
        summary.SetCaption(U("Generowanie kluczy..."));
        DescribeKeyGeneration(&summary, dialog.label, true, static_cast<unsigned long>(dialog.keyType),
                              static_cast<std::uint32_t>(dialog.CurrentKeyLength()), dialog.keyIdMode, idText,
                              CString());
        if (details != nullptr) details->ShowItem(&summary, 26);
        tokendesk::KeyGenerationOutcome made;
        {
            // The inner block closes the waiting window as soon as the generation returns, before
            // a message box can appear.
            CWaitDlg wait(owner);
            wait.ShowText(U("Generowanie kluczy..."));
            made = tokendesk::GenerateKeyPairFromDialog(*device, slot, dialog, temporary);
        }
        // The summary is a local object of this round of the loop, so it is taken off the details
        // view before it is destroyed, on success and failure alike.
        if (details != nullptr) details->ShowItem(nullptr, 0);
        if (made.code != tokendesk::E_P11D_OK) {
            ShowMessageBox(owner, U("Błąd generowania kluczy: ") + device->GetErrorText(made.code),
                           U("Generowanie kluczy..."), MB_OK | MB_ICONERROR);
            // A failure that names a control can be corrected by the user: the window is shown
            // again with the focus there. Without one the command ends.
            if (made.focusControl == 0) return false;
            dialog.focusControl = made.focusControl;
            continue;
        }
        // The callback is called on both sides of the reread, with true before and false after, so
        // the caller can act while the old objects are still in place.
        if (objectsRead) objectsRead(true);
        token.ReadObjects();
        if (objectsRead) objectsRead(false);
        // Both steps come after ReadObjects because the request looks up the new private key in
        // the token. They are independent, so one run can save the public key and also write a
        // request.
        if (dialog.publicKeyStorage == 1) ExportNewPublicKey(owner, token, dialog, made);
        if (dialog.requestType == 1 || dialog.requestType == 2) WriteRequestForNewKey(owner, token, dialog, made);
        return true;
    }
}
