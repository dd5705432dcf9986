// The first copy hears a second one: the built program, started while this test holds the
// single-instance lock, asks this process to come forward and ends with exit code 1.
#include "SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class SingleInstanceRaiseTest : public QObject {
    Q_OBJECT

private slots:
    void secondCopyAsksTheFirstToComeForward()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

        pykora::SingleInstance first;
        QVERIFY(first.Acquire());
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
        QVERIFY(!another.Acquire());
    }
};

QTEST_MAIN(SingleInstanceRaiseTest)
#include "SingleInstanceRaiseTest.moc"
