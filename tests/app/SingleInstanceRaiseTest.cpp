// The single-instance lock: a first copy hears a second one (the built program, started
// while this test holds the lock, asks this process to come forward and ends with exit
// code 1); only a live copy holding the lock ever stops a start; a lock that names no live
// copy is replaced and the check stays on; two users or two sessions never meet.
#include "program/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using pykora::SingleInstance;

Q_DECLARE_METATYPE(SingleInstance::Start)

namespace {

constexpr auto kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A temporary folder whose name holds Japanese, as a Japanese user's folders do.
std::unique_ptr<QTemporaryDir> JapaneseFolder()
{
    return std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/山田太郎のロック-XXXXXX"));
}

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
#ifdef Q_OS_UNIX
        // Under Wine the offscreen platform hangs at start: there the program takes Windows' own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
#endif
        second.start(QStringLiteral(PYKORA_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        // Serve the local socket while the second copy runs.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QTRY_COMPARE(raised.count(), 1);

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
        QTest::newRow("made by a copy that has not written it yet")
            << "fresh" << SingleInstance::Start::AlreadyRunning;
        QTest::newRow("left by a dead copy") << "dead" << SingleInstance::Start::Alone;
        QTest::newRow("folder of the lock's name") << "folder" << SingleInstance::Start::Unguarded;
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

        if (setup == QLatin1String("live")) {
            holder = std::make_unique<SingleInstance>(folder);
            QCOMPARE(holder->Acquire(), SingleInstance::Start::Alone);
        } else if (setup == QLatin1String("named")) {
            // A copy whose system could not lock the file against others still counts.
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
        if (setup == QLatin1String("dead")) {
            QCOMPARE(OwnerOf(lock), QCoreApplication::applicationPid());
        }
        QFile::setPermissions(dir->path(), kUserOnly);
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

private:
    std::unique_ptr<QProcess> other_;
};

QTEST_MAIN(SingleInstanceRaiseTest)
#include "SingleInstanceRaiseTest.moc"
