#pragma once

// The tree of readers, tokens and certificates of Pkcs11Utils::buildTokenModel;
// a newly selected row becomes one typed signal.

#include <QItemSelection>
#include <QModelIndex>
#include <QSharedPointer>
#include <QTreeView>

#include "src/qtgui/tokendescription.h"

class TokenTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TokenTreeView(QWidget *parent = nullptr);

signals:
    void certificateElementSelected(QSharedPointer<SignedCertificate> certPtr, QModelIndex modelIndex);
    void tokenElementSelected(QSharedPointer<CK_TOKEN_INFO> tokenPtr, QModelIndex modelIndex);
    void slotElementSelected(QSharedPointer<CK_SLOT_INFO> slotPtr);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
};
