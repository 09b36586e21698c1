#pragma once

// The files of a second start handed to the running instance: a local socket
// named after the single-instance mark in the user's own lock folder, read
// only by its owner. One request per connection: the action and the
// absolute paths; the answer says whether the running instance took them.
// The answer goes out before the running program shows anything: the window
// judges the files afterwards.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>

class QLocalSocket;

class InstanceHandover : public QObject {
    Q_OBJECT
public:
    // Decides on a request at once, without a modal window; true when the
    // files were taken.
    using Receiver = std::function<bool(int action, const QStringList &files)>;
    // What a hand-over came to.
    enum class Outcome {
        Taken,       // the running instance took the files
        Refused,     // not taken, or no running instance listens
        Unanswered,  // the request went out, no answer came in time
    };

    explicit InstanceHandover(Receiver receiver, QObject *parent = nullptr);

    // Listens under `name` (a socket left by an ended instance is replaced);
    // false when the socket cannot be made.
    bool listen(const QString &name);
    // Hands the files to the instance listening under `name`. Relative paths
    // are made absolute here.
    static Outcome handOver(const QString &name, int action, const QStringList &files, int timeoutMs = 5000);
    // The socket's path, empty when the user has no private lock folder.
    static QString socketPath(const QString &name);

private:
    void readRequest(QLocalSocket *socket);

    Receiver receiver_;
    QLocalServer server_;
};
