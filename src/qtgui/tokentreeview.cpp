#include "src/qtgui/tokentreeview.h"

#include <QHeaderView>
#include <QMessageBox>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"

namespace {

// A row whose data does not hold its pointer type.
void warnNotValid(const char *text) {
    QMessageBox::warning(nullptr, OVGuiUtils::boxTitle(), QObject::tr(text), QMessageBox::Ok);
}

}  // namespace

TokenTreeView::TokenTreeView(QWidget *parent) : QTreeView(parent) {
    registerTokenMetaTypes();
    header()->hide();
}

void TokenTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) {
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty()) return;
    // The role order decides: certificate, token, reader.
    const QModelIndex index = indexes.first();
    if (const QVariant data = index.data(TokenModelRole::Certificate); data.isValid()) {
        const auto certificate = data.value<QSharedPointer<SignedCertificate>>();
        if (certificate.isNull())
            warnNotValid("QSharedPointer<SignedCertificate> is not valid");
        else
            emit certificateElementSelected(certificate, index);
    } else if (const QVariant data = index.data(TokenModelRole::Token); data.isValid()) {
        const auto token = data.value<QSharedPointer<CK_TOKEN_INFO>>();
        if (token.isNull())
            warnNotValid("QSharedPointer<CK_TOKEN_INFO> is not valid");
        else
            emit tokenElementSelected(token, index);
    } else if (const QVariant data = index.data(TokenModelRole::Slot); data.isValid()) {
        const auto slot = data.value<QSharedPointer<CK_SLOT_INFO>>();
        if (slot.isNull())
            warnNotValid("QSharedPointer<CK_SLOT_INFO> is not valid");
        else
            emit slotElementSelected(slot);
    }
}
