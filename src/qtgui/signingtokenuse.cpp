/*
 * Counts the live uses of the signing token under one process-wide lock, and makes an owed logout
 * when the count reaches zero on a call that brings a context.
 */
#include "src/qtgui/signingtokenuse.h"

#include <QMutex>
#include <QMutexLocker>

#include "src/base/api/orvapi.h"

namespace {

struct Users {
    QMutex lock;
    int count = 0;
    bool logoutOwed = false;
};

Users &users()
{
    static Users all;
    return all;
}

}  // namespace

SigningTokenUse::SigningTokenUse()
{
    Users &all = users();
    QMutexLocker lock(&all.lock);
    ++all.count;
}

SigningTokenUse::~SigningTokenUse()
{
    end(nullptr, false);
}

void SigningTokenUse::end(ORVctx *context, bool logout)
{
    if (ended_)
        return;
    ended_ = true;
    Users &all = users();
    // Held through the logout: a task starting meanwhile waits for it.
    QMutexLocker lock(&all.lock);
    --all.count;
    all.logoutOwed = all.logoutOwed || logout;
    // With two users, the first end(ctx, true) leaves count 1; the second pays the logout, even
    // with `logout` false.
    if (all.count == 0 && all.logoutOwed && context) {
        orvLogoutDevice(context);
        all.logoutOwed = false;
    }
}
