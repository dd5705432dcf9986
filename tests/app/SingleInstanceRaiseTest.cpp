// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance lock: a first copy hears a second one (the built program, started
// while this test holds the lock, asks this process to come forward and ends with exit
// code 1); only a live copy holding the lock ever stops a start; a lock that names no live
// copy is replaced and the check stays on; two users or two sessions never meet. What a
// later copy sends arrives whole, and anything else on the socket is ignored.
#include "program/InstanceLock.h"
#include "program/SingleInstance.h"
#include "platform/LocalSocket.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using pykora::InstanceLock;
using pykora::SingleInstance;

Q_DECLARE_METATYPE(SingleInstance::Start)
Q_DECLARE_METATYPE(SingleInstance::Handover)

namespace {

constexpr char kStandIn[] = "--stand-in-copy";
constexpr auto kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A temporary folder whose name holds Japanese, as a Japanese user's folders do.
std::unique_ptr<QTemporaryDir> JapaneseFolder()
{
    return std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/山田太郎のロック-XXXXXX"));
}

// A running copy in a folder of its own, with a spy on its calls to come forward.
struct FirstCopy {
    std::unique_ptr<QTemporaryDir> dir = JapaneseFolder();
    SingleInstance instance{dir->path()};
    QSignalSpy raised{&instance, &SingleInstance::activationRequested};

    bool Started() { return dir->isValid() && instance.Acquire() == SingleInstance::Start::Alone; }
    // A peer connected to its socket, as a later copy connects.
    bool Connect(QLocalSocket& peer)
    {
        peer.connectToServer(instance.ServerName());
        return peer.waitForConnected(5000);
    }
    // Whether it still hears a later copy: one more call to come forward arrives.
    bool HearsALaterCopy()
    {
        const qsizetype before = raised.count();
        return SingleInstance(dir->path()).NotifyRunning({}) &&
               QTest::qWaitFor([&] { return raised.count() == before + 1; }, 5000);
    }
};

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A process of another program that stays until it is killed.
void StartOtherProgram(QProcess& process)
{
#ifdef Q_OS_WIN
    // Reads commands from its standard input, which stays open.
    process.start(QStringLiteral("cmd.exe"), {QStringLiteral("/q"), QStringLiteral("/k")});
#else
    process.start(QStringLiteral("sleep"), {QStringLiteral("600")});
#endif
}

// The name QLockFile gives the program of a process of another program.
QByteArray OtherProgramName()
{
#ifdef Q_OS_WIN
    return "cmd";
#else
    return "sleep";
#endif
}

// Holds a lock file the way a copy that has just made it does, before it wrote a byte.
class FreshLock {
public:
    explicit FreshLock(const QString& path)
    {
#ifdef Q_OS_WIN
        file_ = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                            GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = file_ != INVALID_HANDLE_VALUE;
#else
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
    }
    ~FreshLock()
    {
#ifdef Q_OS_WIN
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
#else
        if (fd_ >= 0)
            ::close(fd_);
#endif
    }
    FreshLock(const FreshLock&) = delete;
    FreshLock& operator=(const FreshLock&) = delete;
    bool held() const { return held_; }

private:
#ifdef Q_OS_WIN
    HANDLE file_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
};

}  // namespace

class SingleInstanceRaiseTest : public QObject {
    Q_OBJECT

private:
    // What QLockFile writes for this process: its program's name and the machine's.
    QByteArray ownProgram_;
    QByteArray host_;

    // A lock file's owner as QLockFile reads it; 0 when it names none.
    static qint64 OwnerOf(const QString& path)
    {
        qint64 pid = 0;
        return QLockFile(path).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
    }

private slots:
    void initTestCase()
    {
        // As the program names itself: on Windows the lock's folder follows the name.
        QCoreApplication::setApplicationName(QStringLiteral("Pykora"));
        QTemporaryDir dir;
        QLockFile probe(dir.filePath(QStringLiteral("probe.lock")));
        QVERIFY(probe.tryLock(0));
        QString program;
        QString host;
        qint64 pid = 0;
        QVERIFY(probe.getLockInfo(&pid, &host, &program));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        ownProgram_ = program.toUtf8();
        host_ = host.toUtf8();
    }

    void secondCopyAsksTheFirstToComeForward()
    {
        QTemporaryDir runtime;
#ifdef Q_OS_UNIX
        QFile::setPermissions(runtime.path(), kUserOnly);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
#endif
        // On Windows both find the folder and the name of this user's session by themselves.
        pykora::SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        QSignalSpy raised(&first, &pykora::SingleInstance::activationRequested);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_UNIX
        // Under Wine the offscreen platform hangs at start: there the program takes Windows' own.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
        // As a Wayland desktop starts a program: the token goes to the running copy.
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("kwin-1234_TIME5678"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(PYKORA_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        // Serve the local socket while the second copy runs.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        // It was answered, and says where the window went (on Windows in text mode, CR LF).
        QCOMPARE(second.readAllStandardError().replace("\r\n", "\n"),
                 QByteArray("pykora: brought the running copy to the front\n"));
        QTRY_COMPARE(raised.count(), 1);
        QCOMPARE(raised.front().at(0).toString(), QString());
        QCOMPARE(raised.front().at(1).toString(), QStringLiteral("kwin-1234_TIME5678"));

        // A second lock in this process is refused too.
        pykora::SingleInstance another;
        QCOMPARE(another.Acquire(), SingleInstance::Start::AlreadyRunning);
    }

    void onlyALiveHolderStopsAStart_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<SingleInstance::Start>("expected");
        QTest::newRow("free folder") << "none" << SingleInstance::Start::Alone;
        QTest::newRow("held by a live copy") << "live" << SingleInstance::Start::AlreadyRunning;
        QTest::newRow("naming a live copy, not held open") << "named" << SingleInstance::Start::AlreadyRunning;
        // After a restart (or under Wine) an earlier copy's number can come round to this one.
        QTest::newRow("naming this very process, not held open") << "self" << SingleInstance::Start::Alone;
        QTest::newRow("made by a copy that has not written it yet")
            << "fresh" << SingleInstance::Start::AlreadyRunning;
        QTest::newRow("left by a dead copy") << "dead" << SingleInstance::Start::Alone;
        QTest::newRow("folder of the lock's name") << "folder" << SingleInstance::Start::Unguarded;
        // Nothing at the lock's place keeps a start waiting, and what is not a file is replaced.
        QTest::newRow("a FIFO") << "fifo" << SingleInstance::Start::Alone;
        QTest::newRow("a link to a file elsewhere") << "link" << SingleInstance::Start::Alone;
        QTest::newRow("a socket") << "socket" << SingleInstance::Start::Alone;
        QTest::newRow("folder that cannot be made") << "missing" << SingleInstance::Start::Unguarded;
        QTest::newRow("read-only folder") << "readonly" << SingleInstance::Start::Unguarded;
    }

    void onlyALiveHolderStopsAStart()
    {
        QFETCH(QString, setup);
        QFETCH(SingleInstance::Start, expected);
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        QString folder = dir->path();
        const QString lock = SingleInstance(folder).LockPath();
        QVERIFY(lock.startsWith(folder));
        std::unique_ptr<SingleInstance> holder;
        std::unique_ptr<FreshLock> fresh;
        QProcess standIn;

        if (setup == QLatin1String("live")) {
            holder = std::make_unique<SingleInstance>(folder);
            QCOMPARE(holder->Acquire(), SingleInstance::Start::Alone);
        } else if (setup == QLatin1String("named")) {
            // A copy whose system could not lock the file against others still counts: a
            // second copy of this program that stays until its input closes.
            standIn.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStandIn)});
            QVERIFY(standIn.waitForStarted());
            QVERIFY(WriteFile(lock, QByteArray::number(standIn.processId()) + '\n' + ownProgram_ + '\n' +
                                        host_ + '\n'));
        } else if (setup == QLatin1String("self")) {
            QVERIFY(WriteFile(lock, QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                        ownProgram_ + '\n' + host_ + '\n'));
        } else if (setup == QLatin1String("fresh")) {
            fresh = std::make_unique<FreshLock>(lock);
            QVERIFY(fresh->held());
            QCOMPARE(QFileInfo(lock).size(), 0);
        } else if (setup == QLatin1String("dead")) {
#ifndef Q_OS_UNIX
            QSKIP("the program's own lock folder cannot be moved here; a dead owner's pid is in the table below");
#else
            // The lock of a copy of the program that crashed.
            QVERIFY(QFile::setPermissions(folder, kUserOnly));
            QProcess crashed;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            crashed.setProcessEnvironment(env);
            crashed.start(QStringLiteral(PYKORA_EXECUTABLE), {});
            QVERIFY(crashed.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(lock).size() > 0, 30000);
            crashed.kill();
            QVERIFY(crashed.waitForFinished());
            QVERIFY(QFileInfo::exists(lock));
#endif
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lock));
        } else if (setup == QLatin1String("fifo") || setup == QLatin1String("link") ||
                   setup == QLatin1String("socket")) {
#ifndef Q_OS_UNIX
            QSKIP("Unix file types");
#else
            const QByteArray path = QFile::encodeName(lock);
            if (setup == QLatin1String("fifo")) {
                QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            } else if (setup == QLatin1String("link")) {
                QVERIFY(WriteFile(dir->filePath(QStringLiteral("elsewhere.txt")), "keep me\n"));
                QVERIFY(QFile::link(dir->filePath(QStringLiteral("elsewhere.txt")), lock));
            } else {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                QVERIFY(fd >= 0);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                QVERIFY(static_cast<std::size_t>(path.size()) < sizeof address.sun_path);
                std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
                const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                ::close(fd);
                QCOMPARE(bound, 0);
            }
#endif
        } else if (setup == QLatin1String("missing")) {
            folder = QDir(folder).filePath(QStringLiteral("no/such"));
        } else if (setup == QLatin1String("readonly")) {
#ifndef Q_OS_UNIX
            QSKIP("no read-only folder to make here");
#else
            if (geteuid() == 0)
                QSKIP("the superuser writes into a read-only folder");
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
#endif
        }

        SingleInstance start(folder);
        QCOMPARE(start.Acquire(), expected);
        QCOMPARE(start.Problem().isEmpty(), expected != SingleInstance::Start::Unguarded);
        if (setup == QLatin1String("dead") || setup == QLatin1String("fifo") || setup == QLatin1String("link") ||
            setup == QLatin1String("socket")) {
            QCOMPARE(OwnerOf(lock), QCoreApplication::applicationPid());
            QVERIFY(!QFileInfo(lock).isSymLink());
        }
        if (setup == QLatin1String("link")) {
            QFile elsewhere(dir->filePath(QStringLiteral("elsewhere.txt")));
            QVERIFY(elsewhere.open(QIODevice::ReadOnly));
            QCOMPARE(elsewhere.readAll(), QByteArray("keep me\n"));
        }
        QFile::setPermissions(dir->path(), kUserOnly);
        if (standIn.state() != QProcess::NotRunning) {
            standIn.closeWriteChannel();
            QVERIFY(standIn.waitForFinished());
        }
    }

    // What a crash between making and writing the lock leaves, and worse: each is replaced,
    // and the copy that replaced it is found by the next one.
    void aLockNamingNoLiveCopyIsReplaced_data()
    {
        // A process that has ended, and one of another program that runs.
        QProcess ended;
#ifdef Q_OS_WIN
        ended.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit")});
#else
        ended.start(QStringLiteral("true"), QStringList());
#endif
        QVERIFY(ended.waitForStarted());
        const QByteArray endedPid = QByteArray::number(ended.processId());
        QVERIFY(ended.waitForFinished());
        other_ = std::make_unique<QProcess>();
        StartOtherProgram(*other_);
        QVERIFY(other_->waitForStarted());
        const QByteArray otherPid = QByteArray::number(other_->processId());

        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        static const char junk[] = "\x00\xff\xfe\x80 \x93\xfa\x96\x7b\r\n\x01";
        QTest::newRow("junk bytes") << QByteArray(junk, sizeof junk - 1);
        QTest::newRow("a pid of no live process") << endedPid + '\n' + ownProgram_ + '\n' + host_ + '\n';
        QTest::newRow("a live process of another program")
            << otherPid + '\n' + OtherProgramName() + '\n' + host_ + '\n';
        QTest::newRow("a live process of another program, under this one's name")
            << otherPid + '\n' + ownProgram_ + '\n' + host_ + '\n';
        QTest::newRow("a live process of another program, nothing else") << otherPid + '\n';
        // Read as pid 1: the last digit goes with the missing end of the line.
        QTest::newRow("a pid line cut short") << QByteArray("12");
        QTest::newRow("cut short after the pid") << otherPid + '\n' + ownProgram_.left(3);
        QTest::newRow("another machine's copy") << otherPid + "\nPykora\nno-such-host.invalid\n";
    }

    void aLockNamingNoLiveCopyIsReplaced()
    {
        QFETCH(QByteArray, contents);
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        SingleInstance first(dir->path());
        QVERIFY(WriteFile(first.LockPath(), contents));

        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        QCOMPARE(first.Problem(), QString());
        QCOMPARE(OwnerOf(first.LockPath()), QCoreApplication::applicationPid());
        // The check is on: a later copy finds this one and reaches it.
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        SingleInstance second(dir->path());
        QCOMPARE(second.Acquire(), SingleInstance::Start::AlreadyRunning);
        second.NotifyRunning();
        QTRY_COMPARE(raised.count(), 1);
    }

    void cleanupTestCase()
    {
        if (other_) {
            other_->kill();
            other_->waitForFinished();
        }
    }

    // Two users of one machine, or two sessions of one user, have names of their own; a
    // user's name is the same whatever its case, as Windows treats it.
    void sessionNamesNeverCollide()
    {
        const QStringList users = {
            QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001"),
            QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1002"),
            QStringLiteral("山田太郎"),
            QStringLiteral("山田花子"),
            QStringLiteral("taro"),
            QString(),
        };
        const QList<quint32> sessions = {0, 1, 2, 4294967295u};
        const QRegularExpression shape(QStringLiteral("^pykora-[0-9a-f]{16}-[0-9]{1,10}$"));
        QSet<QString> names;
        for (const QString& user : users) {
            for (const quint32 session : sessions) {
                const QString name = SingleInstance::SessionName(user, session);
                QVERIFY2(shape.match(name).hasMatch(), qPrintable(name));
                QVERIFY2(!names.contains(name), qPrintable(name));
                names.insert(name);
                QCOMPARE(SingleInstance::SessionName(user, session), name);
            }
        }
        QCOMPARE(SingleInstance::SessionName(QStringLiteral("TARO"), 1),
                 SingleInstance::SessionName(QStringLiteral("taro"), 1));
#ifdef Q_OS_WIN
        // This process's own: its session number from the system.
        DWORD session = 0;
        QVERIFY(ProcessIdToSessionId(GetCurrentProcessId(), &session));
        const QString own = SingleInstance::SessionName();
        QVERIFY2(shape.match(own).hasMatch(), qPrintable(own));
        QVERIFY2(own.endsWith(QLatin1Char('-') + QString::number(session)), qPrintable(own));
        QVERIFY(SingleInstance().LockPath().endsWith(QStringLiteral("/Pykora/") + own + QStringLiteral(".lock")));
        QCOMPARE(SingleInstance().ServerName(), own);
#else
        QCOMPARE(SingleInstance::SessionName(), QStringLiteral("pykora"));
#endif
    }

    // Sessions that share a folder (and on Windows the machine's one namespace of pipes)
    // each hold their own lock and hear only their own later copies.
    void sessionsInOneFolderKeepApart()
    {
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        const QString names[] = {SingleInstance::SessionName(QStringLiteral("山田太郎"), 1),
                                 SingleInstance::SessionName(QStringLiteral("山田太郎"), 2),
                                 SingleInstance::SessionName(QStringLiteral("山田花子"), 1)};
        std::vector<std::unique_ptr<SingleInstance>> running;
        std::vector<std::unique_ptr<QSignalSpy>> raised;
        for (const QString& name : names) {
            running.push_back(std::make_unique<SingleInstance>(dir->path(), name));
            QCOMPARE(running.back()->Acquire(), SingleInstance::Start::Alone);
            raised.push_back(std::make_unique<QSignalSpy>(running.back().get(), &SingleInstance::activationRequested));
        }
        SingleInstance later(dir->path(), names[1]);
        QCOMPARE(later.Acquire(), SingleInstance::Start::AlreadyRunning);
        later.NotifyRunning();
        QTRY_COMPARE(raised[1]->count(), 1);
        QTest::qWait(200);
        QCOMPARE(raised[0]->count(), 0);
        QCOMPARE(raised[2]->count(), 0);
    }

    // A request arrives as it was sent: a token, a file named in Japanese with characters
    // that a URL or a line would take for its own, both, or neither; the later copy is told
    // that it was taken.
    void requestsArriveWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("token");
        const QString file = QDir::temp().absoluteFilePath(QStringLiteral("山田の名簿 #1 %41+&=?.txt"));
        const QString token = QStringLiteral("gnome-shell/Pykora/2727-1-host_TIME12345");
        QTest::newRow("neither") << QString() << QString();
        QTest::newRow("a token") << QString() << token;
        QTest::newRow("a file") << file << QString();
        QTest::newRow("both") << file << token;
        QTest::newRow("the longest") << QDir::temp().absoluteFilePath(QString(4000, QChar(0x540D))).left(4096)
                                     << QString(1024, QLatin1Char('t'));
    }

    void requestsArriveWhole()
    {
        QFETCH(QString, file);
        QFETCH(QString, token);
        FirstCopy first;
        QVERIFY(first.Started());
        SingleInstance second(first.dir->path());
        QCOMPARE(second.Acquire(), SingleInstance::Start::AlreadyRunning);
        QVERIFY(second.NotifyRunning({file, token}));
        QTRY_COMPARE(first.raised.count(), 1);
        QCOMPARE(first.raised.front().at(0).toString(), file);
        QCOMPARE(first.raised.front().at(1).toString(), token);

        const QByteArray message = SingleInstance::EncodeRequest({file, token});
        QVERIFY(!message.isEmpty());
        QVERIFY(message.size() <= SingleInstance::kMaxMessageBytes);
        const std::optional<SingleInstance::Request> decoded = SingleInstance::DecodeRequest(message);
        QVERIFY(decoded);
        QCOMPARE(decoded->file, file);
        QCOMPARE(decoded->token, token);
    }

    // A request that could not be read whole is not sent; a token that may not travel is
    // left out and the rest goes.
    void unusableRequestsAreNotSent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("sent");
        const QString absolute = QDir::temp().absoluteFilePath(QStringLiteral("CharList.txt"));
        QTest::newRow("relative path") << QStringLiteral("CharList.txt") << QString() << false;
        QTest::newRow("a line end in the path") << absolute + QStringLiteral("\n") << QString() << false;
        QTest::newRow("path too long") << QDir::temp().absoluteFilePath(QString(4097, QLatin1Char('a')))
                                       << QString() << false;
        QTest::newRow("token with a line end") << absolute << QStringLiteral("a\nfile /etc/passwd") << true;
        QTest::newRow("token too long") << absolute << QString(1025, QLatin1Char('t')) << true;
    }

    void unusableRequestsAreNotSent()
    {
        QFETCH(QString, file);
        QFETCH(QString, token);
        QFETCH(bool, sent);
        QVERIFY(SingleInstance::EncodeRequest({file, token}).isEmpty());
        FirstCopy first;
        QVERIFY(first.Started());
        SingleInstance second(first.dir->path());
        QCOMPARE(second.NotifyRunning({file, token}), sent);
        if (sent) {
            QTRY_COMPARE(first.raised.count(), 1);
            QCOMPARE(first.raised.front().at(0).toString(), file);
            QCOMPARE(first.raised.front().at(1).toString(), QString());
        } else {
            QTest::qWait(200);
            QCOMPARE(first.raised.count(), 0);
        }
    }

    // Whatever else reaches the socket is ignored: no signal, no answer, and the running copy
    // hears the next later copy as before.
    void malformedMessagesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("message");
        static const char junk[] = "\x00\xff junk\r\n\x01";
        QTest::newRow("junk") << QByteArray(junk, sizeof junk - 1);
        QTest::newRow("no first line") << QByteArray("token abc\nend\n");
        QTest::newRow("another version") << QByteArray("pykora-request 2\nend\n");
        QTest::newRow("no end") << QByteArray("pykora-request 1\ntoken abc\n");
        QTest::newRow("bytes after the end") << QByteArray("pykora-request 1\nend\nfile %2Fa\n");
        QTest::newRow("an end line alone") << QByteArray("\nend\n");
        QTest::newRow("unknown key") << QByteArray("pykora-request 1\ncolour red\nend\n");
        QTest::newRow("a key twice") << QByteArray("pykora-request 1\nfile %2Fa\nfile %2Fb\nend\n");
        QTest::newRow("keys out of order") << QByteArray("pykora-request 1\nfile %2Fa\ntoken b\nend\n");
        QTest::newRow("a key without its space") << QByteArray("pykora-request 1\nfile\nend\n");
        QTest::newRow("an empty value") << QByteArray("pykora-request 1\ntoken \nend\n");
        QTest::newRow("relative path") << QByteArray("pykora-request 1\nfile CharList.txt\nend\n");
        QTest::newRow("control character in the path")
            << QByteArray("pykora-request 1\nfile %2Ftmp%2Fa%0Ab\nend\n");
        QTest::newRow("broken escape") << QByteArray("pykora-request 1\nfile %2Ftmp%2Fa%G1\nend\n");
        QTest::newRow("escape cut short") << QByteArray("pykora-request 1\nfile %2Ftmp%2F%4\nend\n");
        QTest::newRow("bytes not escaped") << QByteArray("pykora-request 1\nfile /tmp/a b\nend\n");
        QTest::newRow("not UTF-8") << QByteArray("pykora-request 1\nfile %2Ftmp%2F%FF%FE\nend\n");
        QTest::newRow("UTF-8 of a surrogate") << QByteArray("pykora-request 1\nfile %2Ftmp%2F%ED%A0%80\nend\n");
        QTest::newRow("token with a control character") << QByteArray("pykora-request 1\ntoken a%07b\nend\n");
        QTest::newRow("token too long")
            << QByteArray("pykora-request 1\ntoken ") + QByteArray(1025, 'a') + QByteArray("\nend\n");
        QTest::newRow("path too long")
            << QByteArray("pykora-request 1\nfile %2F") + QByteArray(4096, 'a') + QByteArray("\nend\n");
        QTest::newRow("CR LF lines") << QByteArray("pykora-request 1\r\nend\r\n");
        static const char nul[] = "pykora-request 1\nfile %2Fa\x00\nend\n";
        QTest::newRow("a NUL byte") << QByteArray(nul, sizeof nul - 1);
        QTest::newRow("bytes above ASCII") << QByteArray("pykora-request 1\nfile /\xe5\xb1\xb1\nend\n");
    }

    void malformedMessagesAreIgnored()
    {
        QFETCH(QByteArray, message);
        QVERIFY(!SingleInstance::DecodeRequest(message));
        FirstCopy first;
        QVERIFY(first.Started());

        QLocalSocket peer;
        QByteArray answer;
        connect(&peer, &QLocalSocket::readyRead, &peer, [&] { answer += peer.readAll(); });
        QVERIFY(first.Connect(peer));
        peer.write(message);
        QTRY_COMPARE(peer.bytesToWrite(), 0);
        QTest::qWait(300);
        if (peer.state() == QLocalSocket::ConnectedState)
            peer.disconnectFromServer();
        QTest::qWait(300);
        QCOMPARE(first.raised.count(), 0);
        QCOMPARE(answer, QByteArray());

        QVERIFY(first.HearsALaterCopy());
    }

    // More than a request may hold is cut off as it arrives, without waiting for an end.
    void anOversizedMessageIsCutOff()
    {
        FirstCopy first;
        QVERIFY(first.Started());

        QLocalSocket peer;
        QVERIFY(first.Connect(peer));
        const QByteArray message = QByteArray("pykora-request 1\nfile %2F") +
                                   QByteArray(4 * SingleInstance::kMaxMessageBytes, 'a');
        peer.write(message);
        // Cut off long before its peer timeout.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QLocalSocket::UnconnectedState, 4000);
        QCOMPARE(first.raised.count(), 0);

        QVERIFY(first.HearsALaterCopy());
    }

    // A later copy that says nothing is cut off after a while; no more than a few are heard
    // at once, the rest turned away at once; then later copies are heard again.
    void silentPeersAreCutOffAndFewAreHeardAtOnce()
    {
        FirstCopy first;
        QVERIFY(first.Started());
        first.instance.SetPeerTimeout(std::chrono::milliseconds(3000));
        // None of them has had its time yet.
        first.instance.SetSlotHold(std::chrono::hours(1));

        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < SingleInstance::kMaxPeers; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            QVERIFY(first.Connect(*silent.back()));
        }
        QTest::qWait(300);
        QLocalSocket oneTooMany;
        oneTooMany.connectToServer(first.instance.ServerName());
        QTRY_VERIFY_WITH_TIMEOUT(oneTooMany.state() == QLocalSocket::UnconnectedState, 2000);
        for (const auto& peer : silent)
            QCOMPARE(peer->state(), QLocalSocket::ConnectedState);
        for (const auto& peer : silent)
            QTRY_VERIFY_WITH_TIMEOUT(peer->state() == QLocalSocket::UnconnectedState, 6000);
        QTest::qWait(100);
        QCOMPARE(first.raised.count(), 0);

        QVERIFY(first.HearsALaterCopy());
    }

    // Peers that hold every slot without a word give way to a later copy once they have had
    // their time: the one heard longest goes first, the request is heard.
    void aRequestTakesTheSlotOfAPeerThatSaidNothing()
    {
        FirstCopy first;
        QVERIFY(first.Started());
        first.instance.SetPeerTimeout(std::chrono::hours(1));
        first.instance.SetSlotHold(std::chrono::milliseconds(0));
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < SingleInstance::kMaxPeers; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            QVERIFY(first.Connect(*silent.back()));
            // Heard in the order they came.
            QTRY_COMPARE(first.instance.PeersBeingHeard(), i + 1);
        }
        const QString file = QDir::temp().absoluteFilePath(QStringLiteral("名簿.txt"));
        SingleInstance later(first.dir->path());
        QCOMPARE(later.HandOver({file, QString()}), SingleInstance::Handover::Handed);
        QTRY_COMPARE(first.raised.count(), 1);
        QCOMPARE(first.raised.front().at(0).toString(), file);
        QTRY_COMPARE(silent.front()->state(), QLocalSocket::UnconnectedState);
        for (std::size_t i = 1; i < silent.size(); ++i)
            QCOMPARE(silent[i]->state(), QLocalSocket::ConnectedState);
    }

    // A copy that has just taken the lock does not listen yet: a later copy keeps trying
    // while the lock is held, and is heard once it listens.
    void aLaterCopyWaitsUntilTheRunningOneListens()
    {
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        SingleInstance later(dir->path());
        // The lock of a copy still on its way up.
        InstanceLock held(later.LockPath());
        QCOMPARE(held.Take(), InstanceLock::Outcome::Taken);
        later.SetConnectWait(std::chrono::minutes(2));

        // It starts to listen a while after the later copy began to try.
        std::atomic<bool> trying = false;
        QByteArray heard;
        const QString name = later.ServerName();
        std::unique_ptr<QThread> listener(QThread::create([&] {
            while (!trying)
                QThread::msleep(10);
            QThread::msleep(300);
            pykora::LocalServer server;
            QEventLoop loop;
            QObject::connect(&server, &pykora::LocalServer::newConnection, &loop, [&] {
                pykora::LocalSocket* peer = server.nextPendingConnection();
                QObject::connect(peer, &pykora::LocalSocket::readyRead, &loop, [&, peer] {
                    heard += peer->readAll();
                    if (heard.endsWith("\nend\n")) {
                        peer->write("ok\n");
                        peer->disconnectFromServer();
                    }
                });
                QObject::connect(peer, &pykora::LocalSocket::disconnected, &loop, &QEventLoop::quit);
            });
            QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
            if (server.listen(name))
                loop.exec();
        }));
        listener->start();
        trying = true;
        const QString file = QDir::temp().absoluteFilePath(QStringLiteral("山田.txt"));
        const SingleInstance::Handover handed = later.HandOver({file, QString()});
        QVERIFY(listener->wait(std::chrono::minutes(3)));
        QCOMPARE(handed, SingleInstance::Handover::Handed);
        QCOMPARE(SingleInstance::DecodeRequest(heard).value_or(SingleInstance::Request{}).file, file);
    }

    // Without a running copy to hear it, a later copy learns which of the two it is: none
    // holds the lock (take its place), or one holds it and never answers.
    void aHandOverWithNoOneToHearIt_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<SingleInstance::Handover>("expected");
        QTest::newRow("no lock") << false << SingleInstance::Handover::NoCopy;
        QTest::newRow("a lock held, no channel") << true << SingleInstance::Handover::NoAnswer;
    }

    void aHandOverWithNoOneToHearIt()
    {
        QFETCH(bool, held);
        QFETCH(SingleInstance::Handover, expected);
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        SingleInstance later(dir->path());
        later.SetConnectWait(std::chrono::milliseconds(300));
        InstanceLock lock(later.LockPath());
        if (held)
            QCOMPARE(lock.Take(), InstanceLock::Outcome::Taken);
        QCOMPARE(later.HandOver({}), expected);
        // A look at the lock leaves it as it was.
        QCOMPARE(InstanceLock(later.LockPath()).Take(),
                 held ? InstanceLock::Outcome::Held : InstanceLock::Outcome::Taken);
    }

    // A copy that cannot listen must not hold the lock: every later copy would find it and
    // never reach it. It runs without the check and leaves the lock to the next.
    void aCopyThatCannotListenLeavesTheLock()
    {
#ifndef Q_OS_UNIX
        QSKIP("a pipe's name cannot be blocked here the way a socket's place can");
#else
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        SingleInstance first(dir->path());
        // A folder where the socket goes.
        QVERIFY(QDir().mkdir(first.ServerName()));
        QCOMPARE(first.Acquire(), SingleInstance::Start::Unguarded);
        QVERIFY2(first.Problem().contains(first.ServerName()), qPrintable(first.Problem()));
        QCOMPARE(InstanceLock(first.LockPath()).Take(), InstanceLock::Outcome::Taken);
#endif
    }

    // A runtime folder whose path is too long for a socket still holds a way in (on Linux, a
    // name of no file), so a later copy reaches the running one.
    void aLongFolderPathStillHearsLaterCopies()
    {
#ifndef Q_OS_UNIX
        QSKIP("a pipe's name does not depend on a folder's path");
#else
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        QString folder = dir->path();
        while (QFile::encodeName(folder).size() < 120)
            folder += QStringLiteral("/長いフォルダ名");
        QVERIFY(QDir().mkpath(folder));
        SingleInstance first(folder);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
#ifdef Q_OS_LINUX
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        QVERIFY2(first.ServerName().startsWith(QLatin1Char('@')), qPrintable(first.ServerName()));
        SingleInstance later(folder);
        QCOMPARE(later.Acquire(), SingleInstance::Start::AlreadyRunning);
        const QString file = QDir::temp().absoluteFilePath(QStringLiteral("名簿.txt"));
        QVERIFY(later.NotifyRunning({file, QString()}));
        QTRY_COMPARE(raised.count(), 1);
        QCOMPARE(raised.front().at(0).toString(), file);
#else
        // No other way in here: the copy says so and runs alone, and the lock stays free.
        QCOMPARE(first.Acquire(), SingleInstance::Start::Unguarded);
        QVERIFY(!first.Problem().isEmpty());
        QCOMPARE(InstanceLock(first.LockPath()).Take(), InstanceLock::Outcome::Taken);
#endif
#endif
    }

    // A copy from before the requests connects and closes without a word: still a call to
    // come forward.
    void aCopyFromBeforeTheRequestsStillRaises()
    {
        FirstCopy first;
        QVERIFY(first.Started());
        QLocalSocket peer;
        QVERIFY(first.Connect(peer));
        peer.disconnectFromServer();
        QTRY_COMPARE(first.raised.count(), 1);
        QCOMPARE(first.raised.front().at(0).toString(), QString());
        QCOMPARE(first.raised.front().at(1).toString(), QString());
    }

    // Nobody to answer: the later copy knows from the failed connection, without waiting
    // for an answer (an hour here, far past the test's own time limit).
    void noRunningCopyNoAnswer()
    {
        const auto dir = JapaneseFolder();
        QVERIFY(dir->isValid());
        SingleInstance later(dir->path());
        later.SetAnswerTimeout(std::chrono::hours(1));
        QVERIFY(!later.NotifyRunning({}));
    }

private:
    std::unique_ptr<QProcess> other_;
};

// Started with this argument, the program is a stand-in copy of itself: it does nothing and
// ends when its input closes.
int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kStandIn) == 0) {
        while (std::fgetc(stdin) != EOF) {
        }
        return 0;
    }
    QApplication app(argc, argv);
    SingleInstanceRaiseTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "SingleInstanceRaiseTest.moc"
