// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery copy of an unsaved roster: kept current while the program runs, removed when
// the roster is saved, left behind when the program ends with changes unsaved.
#include "program/CloseSignals.h"
#include "Locations.h"
#include "Recovery.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <csignal>
#include <string>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using guitest::ReadAll;
using guitest::WriteAll;
using namespace std::chrono_literals;

class RecoveryTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    std::filesystem::path folder() const { return pykora::RecoveryFolder(pykora::UserDataFolder()); }
    std::vector<pykora::RecoveryCopy> copies() const { return pykora::ListRecoveryCopies(folder()); }
    QByteArray bytesOf(const std::filesystem::path& path) const { return ReadAll(pykora::FromPath(path)); }
    QByteArray roster() const { return QByteArray::fromStdString(document->RosterBytes()); }
    // Waits until the one copy holds the roster as it is now.
    bool copyIsCurrent(std::chrono::milliseconds within = 5s)
    {
        return QTest::qWaitFor(
            [this] { return copies().size() == 1 && bytesOf(copies().front().path) == roster(); },
            static_cast<int>(within.count()));
    }
    QString writeRoster(const char* name, const QByteArray& bytes)
    {
        if (!WriteAll(path(name), bytes))
            qFatal("cannot write %s", name);
        return path(name);
    }

private slots:
    void initTestCase() { SetPauseScale(0); }

    void init()
    {
        setUp();
        createWindow();
        window->SetRecoveryDelay(50ms);
        showWindow(Wait::Idle);
    }

    void cleanup() { tearDown(); }

    // With the delay the program uses: nothing at once, the copy a moment later.
    void aChangeIsKeptAMomentLater()
    {
        window->SetRecoveryDelay(2000ms);
        click("BtNew");
        click("BtMakeNo");
        QVERIFY(copies().empty());
        QVERIFY(copyIsCurrent(6s));
        QVERIFY(pykora::IsRecoveryCopyName(copies().front().path.filename().string()));
    }

    // One copy for the session, brought up to date by every change, gone with the save.
    void oneCopyFollowsTheChangesUntilTheSave()
    {
        click("BtNew");
        QVERIFY(copyIsCurrent());
        const std::filesystem::path first = copies().front().path;
        click("BtMakeNo");
        QVERIFY(copyIsCurrent());
        click("BtNew");
        QVERIFY(copyIsCurrent());
        QCOMPARE(copies().front().path, first);
        QCOMPARE(window->RecoveryCopyPath(), first);

        AnswerFileDialog(path("saved.txt"));
        click("BtSave");
        QVERIFY(copies().empty());
        // The next change starts a copy again.
        click("BtNew");
        QVERIFY(copyIsCurrent());
    }

    void undoBackToTheFileRemovesTheCopy()
    {
        AnswerFileDialog(writeRoster("r.txt", "Alpha\t11111\r\n"));
        click("BtOpen");
        QTest::qWait(200);
        QVERIFY(copies().empty());
        click("BtNew");
        QVERIFY(copyIsCurrent());
        QVERIFY(document->Undo());
        QVERIFY(copies().empty());
        QVERIFY(document->Redo());
        QVERIFY(copyIsCurrent());
    }

    // Opening a file over unsaved changes leaves them in a copy of their own at once; they
    // are gone from the window but for the undo.
    void openingOverUnsavedChangesKeepsThem()
    {
        click("BtNew");
        click("BtMakeNo");
        const QByteArray unsaved = roster();
        AnswerFileDialog(writeRoster("r.txt", "Alpha\t11111\r\n"));
        click("BtOpen");
        QCOMPARE(copies().size(), std::size_t(1));
        QCOMPARE(bytesOf(copies().front().path), unsaved);
        QTest::qWait(200);
        QCOMPARE(copies().size(), std::size_t(1));

        click("BtNew");
        QVERIFY(QTest::qWaitFor([this] { return copies().size() == 2; }, 5000));
        QCOMPARE(bytesOf(copies().front().path), roster());
        QCOMPARE(bytesOf(copies().back().path), unsaved);
    }

    void closingKeepsTheLatestCopy()
    {
        click("BtNew");
        QVERIFY(copyIsCurrent());
        window->SetRecoveryDelay(60000ms);
        click("BtMakeNo");
        const QByteArray last = roster();
        QVERIFY(window->close());
        QCOMPARE(copies().size(), std::size_t(1));
        QCOMPARE(bytesOf(copies().front().path), last);
    }

    // The end of the desktop session writes the copy at once; the window stays, as the
    // session may still be called off.
    void sessionEndWritesAtOnce()
    {
        window->SetRecoveryDelay(60000ms);
        click("BtNew");
        click("BtMakeNo");
        QVERIFY(copies().empty());
        window->KeepUnsavedRosterNow();
        QCOMPARE(copies().size(), std::size_t(1));
        QCOMPARE(bytesOf(copies().front().path), roster());
        QVERIFY(window->isVisible());
    }

    void politeKillClosesAndKeepsTheRoster_data()
    {
        QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
#else
        QTest::newRow("none") << 0;
#endif
    }

    void politeKillClosesAndKeepsTheRoster()
    {
#ifndef Q_OS_UNIX
        QSKIP("no SIGTERM or SIGHUP on this system");
#else
        QFETCH(int, signal);
        pykora::CloseSignals signals_;
        connect(&signals_, &pykora::CloseSignals::closeRequested, window.get(),
                [this] { window->CloseForSignal(); });
        window->SetRecoveryDelay(60000ms);
        click("BtNew");
        click("BtMakeNo");
        const QByteArray last = roster();
        QCOMPARE(::raise(signal), 0);
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(platform->quits, 1);
        QCOMPARE(copies().size(), std::size_t(1));
        QCOMPARE(bytesOf(copies().front().path), last);
#endif
    }

    // The program itself ends normally on SIGTERM, rather than being killed by it: from the
    // first moment anyone can see it running (its lock names it), however slowly the machine
    // brings up the window after that.
    void theProgramEndsNormallyOnSigterm()
    {
#ifndef Q_OS_UNIX
        QSKIP("no SIGTERM on this system");
#else
        QTemporaryDir home;
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PYKORA_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        // Running once the lock holds its owner.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(home.path()).filePath(QStringLiteral("pykora.lock"))).size() > 0,
                                 30000);
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
#endif
    }
};

QTEST_MAIN(RecoveryTest)
#include "RecoveryTest.moc"
