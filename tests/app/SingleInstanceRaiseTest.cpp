// The single-instance lock: a first copy hears a second one (the built program, started
// while this test holds the lock, asks this process to come forward and ends with exit
// code 1), and only a live copy holding the lock ever stops a start.
#include "program/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using pykora::SingleInstance;

Q_DECLARE_METATYPE(SingleInstance::Start)

class SingleInstanceRaiseTest : public QObject {
    Q_OBJECT

private slots:
    void secondCopyAsksTheFirstToComeForward()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

        pykora::SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        QSignalSpy raised(&first, &pykora::SingleInstance::activationRequested);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(PYKORA_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        // Serve the local socket while the second copy runs.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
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
        QTest::newRow("left by a dead copy") << "dead" << SingleInstance::Start::Alone;
        QTest::newRow("empty file of the lock's name") << "empty" << SingleInstance::Start::Unguarded;
        QTest::newRow("folder of the lock's name") << "folder" << SingleInstance::Start::Unguarded;
        QTest::newRow("folder that cannot be made") << "missing" << SingleInstance::Start::Unguarded;
        QTest::newRow("read-only folder") << "readonly" << SingleInstance::Start::Unguarded;
    }

    void onlyALiveHolderStopsAStart()
    {
        QFETCH(QString, setup);
        QFETCH(SingleInstance::Start, expected);
        QTemporaryDir dir;
        QString folder = dir.path();
        const QString lock = QDir(folder).filePath(QStringLiteral("pykora.lock"));
        std::unique_ptr<SingleInstance> holder;

        if (setup == QLatin1String("live")) {
            holder = std::make_unique<SingleInstance>(folder);
            QCOMPARE(holder->Acquire(), SingleInstance::Start::Alone);
        } else if (setup == QLatin1String("dead")) {
            // The lock of a copy of the program that crashed.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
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
        } else if (setup == QLatin1String("empty")) {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lock));
        } else if (setup == QLatin1String("missing")) {
            folder = QDir(folder).filePath(QStringLiteral("no/such"));
        } else if (setup == QLatin1String("readonly")) {
            if (geteuid() == 0)
                QSKIP("the superuser writes into a read-only folder");
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }

        SingleInstance start(folder);
        QCOMPARE(start.Acquire(), expected);
        QCOMPARE(start.Problem().isEmpty(), expected != SingleInstance::Start::Unguarded);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_MAIN(SingleInstanceRaiseTest)
#include "SingleInstanceRaiseTest.moc"
