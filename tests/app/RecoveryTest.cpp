// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery copy of an unsaved roster: kept current while the program runs, removed when
// the roster is saved, left behind when the program ends with changes unsaved.
#include "program/CloseSignals.h"
#include "program/Settings.h"
#include "Locations.h"
#include "Recovery.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <csignal>
#include <string>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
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
    bool copyIsCurrent(std::chrono::milliseconds within = 30s)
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

    // The recovery folder cannot be had (here a file stands in its place, which stops root
    // too): no copy is kept, and the player is told where the copies should go and why.
    [[nodiscard]] bool spoilTheRecoveryFolder()
    {
        std::filesystem::create_directories(folder().parent_path());
        return WriteAll(pykora::FromPath(folder()), "not a folder");
    }
    QString statusMessage() const { return find<QStatusBar>("StatusBar")->currentMessage(); }
    bool saysNoCopy() const
    {
        const QString message = statusMessage();
        return message.startsWith(QStringLiteral("保存していない変更の復旧用コピーを ")) &&
               message.contains(QDir::toNativeSeparators(pykora::FromPath(folder())));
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

    void aCopyThatCannotBeKeptIsSaidUntilOneIsKept()
    {
        QVERIFY(spoilTheRecoveryFolder());
        click("BtNew");
        QTRY_VERIFY_WITH_TIMEOUT(saysNoCopy(), 30000);
        // A change clears the status line; the notice comes back.
        click("BtMakeNo");
        QTRY_VERIFY_WITH_TIMEOUT(saysNoCopy(), 30000);
        QVERIFY(statusMessage().contains(QStringLiteral("名簿を保存してください")));
        // The folder can be had again: the next copy is kept and the notice goes.
        QVERIFY(QFile::remove(pykora::FromPath(folder())));
        click("BtNew");
        QVERIFY(copyIsCurrent(30s));
        QTRY_VERIFY_WITH_TIMEOUT(statusMessage().isEmpty(), 30000);
    }

    // The player's close of changes no copy holds asks first: 保存, 保存しない, キャンセル (also
    // Esc); only a save that happened or 保存しない lets the window go.
    void closingWithoutACopyAsks_data()
    {
        QTest::addColumn<QList<int>>("answers"); // the question's answer, then the save dialog's (1: a file)
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("キャンセル") << QList<int>{2} << false << false;
        QTest::newRow("Esc") << QList<int>{} << false << false;
        QTest::newRow("保存しない") << QList<int>{1} << true << false;
        QTest::newRow("保存") << QList<int>{0, 1} << true << true;
        QTest::newRow("保存, then the dialog cancelled") << QList<int>{0, 0} << false << false;
    }

    void closingWithoutACopyAsks()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        QVERIFY(spoilTheRecoveryFolder());
        window->SetRecoveryDelay(60000ms);
        click("BtNew");
        click("BtMakeNo");
        const QByteArray unsaved = roster();
        if (!answers.isEmpty())
            platform->answers.push_back(answers.front());
        if (answers.size() > 1)
            AnswerFileDialog(answers.at(1) ? std::optional<QString>(path("kept.txt")) : std::nullopt);

        QCOMPARE(window->close(), closes);
        QCOMPARE(platform->questions.size(), 1);
        const pykora::Question& asked = platform->questions.front();
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("保存"), QStringLiteral("保存しない"),
                                             QStringLiteral("キャンセル")}));
        QCOMPARE(asked.escapeButton, 2);
        QCOMPARE(asked.defaultButton, 0);
        QVERIFY(asked.text.contains(QStringLiteral("保存しますか")));
        QCOMPARE(window->isVisible(), !closes);
        QCOMPARE(ReadAll(path("kept.txt")), saved ? unsaved : QByteArray());
        QCOMPARE(document->IsModified(), !saved);
        QCOMPARE(roster(), unsaved);
    }

    // A copy that is kept asks nothing; a roster without changes neither.
    void closingWithACopyOrNothingUnsavedAsksNothing()
    {
        QVERIFY(window->close());
        createWindow();
        showWindow(Wait::Idle);
        click("BtNew");
        QVERIFY(window->close());
        QVERIFY(platform->questions.isEmpty());
        QCOMPARE(copies().size(), std::size_t(1));
    }

    // A signal cannot ask: when the recovery folder takes no copy, it goes to a folder of the
    // user's alone elsewhere, and the next start says where.
    void aSignalKeepsTheCopyElsewhereWhenItMust()
    {
#ifndef Q_OS_UNIX
        QSKIP("no SIGTERM on this system");
#else
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            if (hadRuntime)
                qputenv("XDG_RUNTIME_DIR", runtime);
            else
                qunsetenv("XDG_RUNTIME_DIR");
        });
        qputenv("XDG_RUNTIME_DIR", dir->path().toUtf8());
        const std::filesystem::path elsewhere = pykora::ToPath(path("pykora-recovery"));
        QVERIFY(spoilTheRecoveryFolder());
        createWindow();
        showWindow(Wait::Idle);
        pykora::CloseSignals signals_;
        connect(&signals_, &pykora::CloseSignals::closeRequested, window.get(), [this] { window->CloseForSignal(); });
        window->SetRecoveryDelay(60000ms);
        click("BtNew");
        click("BtMakeNo");
        const QByteArray last = roster();
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(platform->questions.isEmpty());
        const std::vector<pykora::RecoveryCopy> kept = pykora::ListRecoveryCopies(elsewhere);
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(bytesOf(kept.front().path), last);
        QCOMPARE(std::filesystem::status(elsewhere).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_all);

        createWindow();
        showWindow(Wait::Idle);
        QVERIFY2(statusMessage().contains(QDir::toNativeSeparators(pykora::FromPath(elsewhere))),
                 qPrintable(statusMessage()));
        QVERIFY(window->findChild<QAction*>(QStringLiteral("RecoverAction")) != nullptr);
#endif
    }

    // What the window keeps about the player's files is the user's alone, whatever the umask.
    void theSettingsFileIsTheUsersAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("the user's profile keeps its own access list");
#else
        const mode_t mask = ::umask(0);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        pykora::settings::SetRosterFolder(path("rosters"));
        const QFileInfo file(pykora::settings::FileName());
        QVERIFY(file.exists());
        QCOMPARE(std::filesystem::status(pykora::ToPath(file.absoluteFilePath())).permissions() &
                     std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        QCOMPARE(std::filesystem::status(pykora::ToPath(file.absolutePath())).permissions() &
                     std::filesystem::perms::all,
                 std::filesystem::perms::owner_all);
        QCOMPARE(pykora::settings::RosterFolder(), path("rosters"));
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
