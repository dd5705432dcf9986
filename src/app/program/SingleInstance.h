// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LocalSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace pykora {

class InstanceLock;

// Lets one copy of the program run per user session. The first copy holds a lock file in a
// folder of the user's own and listens on a local socket named like it; a later copy finds
// the lock held by that live copy, hands it its request (come to the front, with the
// launcher's activation token; open a file) and ends. A lock that names
// no live copy (one that crashed, or a file cut short or spoilt) is stale: the next start
// replaces it and keeps the check. Only trouble with the folder itself (it cannot be made
// or written, or holds no socket) makes the program run without the check, never keeps the
// user from starting.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Start {
        Alone,           // this copy holds the lock and listens for later ones
        AlreadyRunning,  // a live copy holds the lock
        Unguarded,       // no lock could be taken; Problem() says why
    };

    // The lock lives in UserFolder() under SessionName().
    explicit SingleInstance(QObject* parent = nullptr);
    // The lock lives in the given folder under SessionName().
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    // The lock lives in the given folder under the given name.
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // What a later copy asks of the running one: to come to the front, and to open a file.
    struct Request {
        // The roster to open: an absolute path; empty for none.
        QString file;
        // The activation token the later copy's launcher gave it (XDG_ACTIVATION_TOKEN on
        // Wayland), which lets the running copy's window take the focus; empty for none.
        QString token;
    };

    // Takes the lock and listens for later copies. Alone only with both: a copy that holds
    // the lock but cannot be reached would turn every later start away, so when no channel
    // can be made the lock goes again and the start is Unguarded.
    Start Acquire();

    enum class Handover {
        Handed,     // the running copy answered that it took the request
        NoAnswer,   // a running copy holds the lock but did not take the request in time
        NoCopy,     // no copy holds the lock (any more)
    };
    // Hands the request to the running copy. A copy that has just taken the lock may not
    // listen yet, and one flooded by others may turn a request away: while the lock stays
    // held, the request is sent again for up to SetConnectWait().
    Handover HandOver(const Request& request);
    // HandOver() that was answered.
    bool NotifyRunning(const Request& request = {}) { return HandOver(request) == Handover::Handed; }

    // What a start comes to: this copy runs (with the check or without), or a running copy
    // took the request or did not answer. When the running copy ends while a later one hands
    // it the request, the later one takes its place.
    enum class Outcome { Running, RunningUnguarded, Handed, NoAnswer };
    Outcome StartOrHandOver(const Request& request);

    QString Problem() const { return problem_; }

    // The request as it travels: ASCII lines, each value percent-encoded UTF-8,
    //   pykora-request 1 / token VALUE (optional) / file VALUE (optional) / end
    // and the running copy's answer, "ok". Empty when the request cannot travel (a value that
    // breaks the rules below, a message over kMaxMessageBytes).
    static QByteArray EncodeRequest(const Request& request);
    // The request a message holds; nothing unless the bytes are exactly such a message: the
    // first line and the last, each key at most once and in that order, a token of at most
    // kMaxTokenLength characters and none of them a control character, a file that is an
    // absolute path of at most kMaxPathLength characters without a control character.
    static std::optional<Request> DecodeRequest(const QByteArray& message);
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;
    static constexpr qsizetype kMaxTokenLength = 1024;
    static constexpr qsizetype kMaxPathLength = 4096;
    // Later copies heard at once. One more takes the place of the one heard longest, once
    // that one has had SetSlotHold() to say everything; before that it is turned away.
    static constexpr int kMaxPeers = 8;
    void SetSlotHold(std::chrono::milliseconds hold) { slotHold_ = hold; }
    int PeersBeingHeard() const { return static_cast<int>(hearings_.size()); }
    // How long a later copy has to say everything; it is cut off after that.
    void SetPeerTimeout(std::chrono::milliseconds timeout) { peerTimeout_ = timeout; }
    // How long a later copy waits for the running one's answer.
    void SetAnswerTimeout(std::chrono::milliseconds timeout) { answerTimeout_ = timeout; }
    // How long a later copy keeps trying while the lock is held and no one hears it.
    void SetConnectWait(std::chrono::milliseconds wait) { connectWait_ = wait; }

    QString LockPath() const;
    // The name the running copy listens on: a socket in the folder on Unix (on Linux an
    // abstract socket named after it when the folder's path is too long for a socket); a pipe
    // name on Windows, where pipes are one namespace for the whole machine.
    QString ServerName() const;

    // Unix: the runtime folder, else a folder in the user's cache made with access for the
    // user alone; never the shared temporary folder, where another user could plant a lock
    // file. Windows: the program's folder in the user's local (not roaming) application data.
    // Empty when none can be had.
    static QString UserFolder();

    // What the lock and the server of this user's session are called: "pykora" on Unix,
    // where the folder is the user's own; on Windows SessionName(user, session) of the
    // process's user and session.
    static QString SessionName();
    // "pykora-", a hash of the user (a SID, or a user name; case does not count, as on
    // Windows), "-" and the session number: a name for a file and a pipe that differs
    // between two users of one machine and between two sessions of one user.
    static QString SessionName(const QString& user, quint32 session);

signals:
    // A later copy's well-formed request (or a connection closed without a word, as copies
    // before the requests made): come to the front, with the token if not empty, and open
    // the file if not empty.
    void activationRequested(const QString& file, const QString& token);

private:
    struct Hearing;
    enum class Sent { Answered, NotHeard, NoAnswer };

    Start Listen();
    // One try at handing a message over.
    Sent SendOnce(const QByteArray& message);
    // Reads a later copy's request: bounded in size and time, ignored unless well-formed,
    // answered "ok" when taken.
    void Hear(LocalSocket* peer);
    // Whether there is a slot for one more later copy, made by cutting off the one heard
    // longest when it has had its time.
    bool MakeRoom();
    void Raise(const QString& file, const QString& token);

    QString folder_;
    QString name_;
    QString problem_;
    std::unique_ptr<InstanceLock> lock_;
    LocalServer* server_ = nullptr;
    // The later copies being heard, the one heard longest first.
    std::vector<std::shared_ptr<Hearing>> hearings_;
    std::chrono::steady_clock::time_point lastBareRaise_{};
    std::chrono::milliseconds peerTimeout_{5000};
    std::chrono::milliseconds slotHold_{250};
    std::chrono::milliseconds answerTimeout_{10000};
    std::chrono::milliseconds connectWait_{5000};
};

}  // namespace pykora
