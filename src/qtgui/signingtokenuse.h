#pragma once

// The worker tasks using the signing token, counted across the process. A
// task's logout at its end (the PIN asked for every document) is made by
// the last task out, on its own engine context: a task left behind by its
// window never logs the token out inside a later task's signature, and once
// no task uses the token it is logged out.

struct ORVctx;

class SigningTokenUse {
public:
    // Worker thread, before the task's first engine call; waits while the
    // last task out is logging the device out.
    SigningTokenUse();
    // Ends the use without a logout unless end() did.
    ~SigningTokenUse();
    SigningTokenUse(const SigningTokenUse &) = delete;
    SigningTokenUse &operator=(const SigningTokenUse &) = delete;

    // The task's end: with `logout` the device is owed a logout, which the
    // last task out makes on `context` (the engine context it holds).
    void end(ORVctx *context, bool logout);

private:
    bool ended_ = false;
};
