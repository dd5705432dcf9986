// SPDX-License-Identifier: GPL-3.0-or-later
// The window's command line. `pykora FILE` opens the file as the Open button opens the file
// its dialog gives, with the same messages; --help and --version answer on standard output
// and end, whether a copy runs or not and without a display; a file given to a later copy
// is opened by the running one, whose window comes forward; anything else reaching its
// socket changes nothing.
#include "../core/TestFiles.h"
#include "Errors.h"
#include "program/Program.h"
#include "program/SingleInstance.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using guitest::ReadAll;
using guitest::WriteAll;
using pykora::SingleInstance;

namespace {

// A roster of one Japanese name and a character of ASCII, in Shift_JIS.
const QByteArray kRoster = QByteArray("\x83\x7c\x83\x80\x91\xbe\x98\x59\t12345\t23456\t34567\t45678\t56789\t"
                                      "67890\t78901\t89012\t90123\t01234\r\n"
                                      "Bob\t00001\t00002\t00003\t00004\t00005\t00006\t00007\t00008\t00009\t00010\r\n");

QByteArray OverLimitRoster()
{
    QByteArray bytes;
    for (int i = 0; i < 101; ++i)
        bytes += "c" + QByteArray::number(i) + "\t00000\t11111\t22222\t33333\t44444\t55555\t66666\t77777\t88888\t99999\r\n";
    return bytes;
}

// What a run of the built program left.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The program's text output, with Windows' line ends as Linux's.
QString Text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

class CommandLineTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // Where the copies of the program and this test find each other's lock: a runtime folder
    // of the test's own on Unix; on Windows the session's own, which both find by themselves.
    std::unique_ptr<QTemporaryDir> runtime_;

    // The built program's surroundings: the test's runtime folder, the offscreen platform and
    // the C locale unless the test asks otherwise. Under Wine the offscreen platform hangs at
    // start: there the program takes Windows' own.
    QProcessEnvironment ProgramEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_UNIX
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.remove(QStringLiteral("LANG"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        return env;
    }

    // Runs the built program to its end, serving this process's events meanwhile (the
    // running copy may be this test).
    static Run RunProgram(const QStringList& arguments, const QProcessEnvironment& env,
                          const QString& folder = QString())
    {
        QProcess program;
        program.setProcessEnvironment(env);
        if (!folder.isEmpty())
            program.setWorkingDirectory(folder);
        program.start(QStringLiteral(PYKORA_EXECUTABLE), arguments);
        Run run;
        if (!program.waitForStarted())
            return run;
        QDeadlineTimer deadline(60000);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        run.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.out = Text(program.readAllStandardOutput());
        run.err = Text(program.readAllStandardError());
        if (run.code == -1)
            qWarning("the program did not end by itself: %s", qPrintable(run.err));
        return run;
    }

    void open(const QString& file)
    {
        AnswerFileDialog(file);
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
    }

    // Every cell of the list, row by row.
    QStringList Cells() const
    {
        QStringList cells;
        for (int row = 0; row < rows(); ++row) {
            for (int column = 0; column < model()->columnCount(); ++column)
                cells.append(cell(row, column));
        }
        return cells;
    }

    void keepOne()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(rows(), 1);
    }

    // The error box of a file that cannot be opened.
    static QString OpenError(const QString& file)
    {
        return pykora::ErrorBoxText(QString::fromUtf8(pykora::FileOpenError(pykora::ToPath(file)).what()));
    }

private slots:
    void initTestCase()
    {
        // Named as the program names itself: on Windows the lock's folder follows the name.
        pykora::SetUpApplication();
        pykora::ApplyLook();
    }

    void init()
    {
        setUp();
        runtime_ = std::make_unique<QTemporaryDir>();
#ifdef Q_OS_UNIX
        QFile::setPermissions(runtime_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
#endif
        openWindow();
    }

    void cleanup()
    {
        tearDown();
        runtime_.reset();
    }

    void theCommandLineIsRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QString>("file");  // relative to the folder, or absolute
        QTest::addColumn<QString>("error"); // what the message names; empty for none
        const QString none;
        const QString absolute = QDir::temp().absoluteFilePath(QStringLiteral("名簿/CharList.txt"));
        QTest::newRow("nothing") << QStringList() << false << false << none << none;
        QTest::newRow("a file") << QStringList{QStringLiteral("CharList.txt")} << false << false
                                << QStringLiteral("CharList.txt") << none;
        QTest::newRow("a Japanese name in a folder")
            << QStringList{QStringLiteral("ポム 太郎/キャラ 一覧 (1).TXT")} << false << false
            << QStringLiteral("ポム 太郎/キャラ 一覧 (1).TXT") << none;
        QTest::newRow("an absolute path") << QStringList{absolute} << false << false << absolute << none;
        QTest::newRow("dots") << QStringList{QStringLiteral("./a/../b/./c.txt")} << false << false
                              << QStringLiteral("b/c.txt") << none;
        QTest::newRow("a name like an option after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << false << false
            << QStringLiteral("--help") << none;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true << false << none << none;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << true << false << none << none;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false << true << none << none;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false << true << none << none;
        QTest::newRow("--help with a file") << QStringList{QStringLiteral("a.txt"), QStringLiteral("--help")} << true
                                            << false << QStringLiteral("a.txt") << none;
        // Before the application object has taken Qt's own options out.
        QTest::newRow("--help among Qt's options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")} << true
            << false << none << QStringLiteral("-platform");
        QTest::newRow("-reverse is no -v")
            << QStringList{QStringLiteral("-reverse")} << false << false << none << QStringLiteral("-reverse");
        QTest::newRow("-stylesheet is no -h")
            << QStringList{QStringLiteral("-stylesheet=a.qss")} << false << false << none
            << QStringLiteral("-stylesheet");
        QTest::newRow("an unknown option") << QStringList{QStringLiteral("--bogus")} << false << false << none
                                           << QStringLiteral("--bogus");
        QTest::newRow("a value for --version") << QStringList{QStringLiteral("--version=2")} << false << true
                                               << none << QStringLiteral("--version");
        QTest::newRow("two files") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << false
                                   << false << none << QStringLiteral("2");
        QTest::newRow("an empty name") << QStringList{QString()} << false << false << none << QStringLiteral("*");
    }

    void theCommandLineIsRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("作業 フォルダ"));
        arguments.prepend(QStringLiteral("pykora"));
        for (const bool japanese : {false, true}) {
            const pykora::CommandLine given = pykora::ParseCommandLine(arguments, folder, japanese);
            QCOMPARE(given.help, help);
            QCOMPARE(given.version, version);
            if (error.isNull()) {
                QCOMPARE(given.error, QString());
                QCOMPARE(given.file, file.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absoluteFilePath(file)));
            } else {
                QVERIFY2(!given.error.isEmpty(), qPrintable(arguments.join(QLatin1Char(' '))));
                if (error != QLatin1String("*"))
                    QVERIFY2(given.error.contains(error), qPrintable(given.error));
                QCOMPARE(given.file, QString());
            }
        }
    }

    // Qt's own options are taken out as the application object takes them, wherever they
    // stand; what is left is read as the command line. So a wrong one is seen before any
    // platform is loaded.
    void qtOptionsGoThroughToQt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");  // what is opened; empty for none
        QTest::addColumn<QString>("error"); // what the message names; empty for none
        const QString none;
        const QString file = QStringLiteral("CharList.txt");
        const auto add = [](const char* name, const char* arguments, const QString& file, const QString& error) {
            QTest::newRow(name) << QString::fromUtf8(arguments).split(QLatin1Char(' ')) << file << error;
        };
        add("-platform", "-platform offscreen CharList.txt", file, none);
        add("two dashes", "--platform offscreen --style Windows CharList.txt", file, none);
        add("the platform's own", "-platformtheme gtk3 -platformpluginpath /p -plugin evdevtouch CharList.txt", file,
            none);
        add("-style", "-style Windows CharList.txt", file, none);
        add("-style=", "CharList.txt -style=Fusion", file, none);
        add("-stylesheet", "-stylesheet a.qss -stylesheet=b.qss CharList.txt", file, none);
        add("alone", "-reverse -widgetcount -testability -qdevel CharList.txt", file, none);
        add("window", "-qwindowgeometry 800x600 -qwindowtitle T -qwindowicon i.png CharList.txt", file, none);
        add("session", "-session 1a2b_3c CharList.txt", file, none);
        add("debugger", "-qmljsdebugger=port:1234 -qmljsdebugger port:5 CharList.txt", file, none);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        add("X11", "-geometry 800x600+0+0 -title T -icon i.png -display :0 -name p -visual 33 -nograb CharList.txt",
            file, none);
#endif
        add("a value like an option", "-style --bogus CharList.txt", file, none);
        add("-platform as the last", "-platform", none, none);
        add("-style as the last", "-style", none, QStringLiteral("-style"));
        add("an unknown option among them", "-style Windows -reverse --bogus", none, QStringLiteral("--bogus"));
        add("a value given with =", "-platform=offscreen", none, QStringLiteral("-platform"));
        add("two files among them", "-style Windows a.txt -qwindowtitle T b.txt", none, QStringLiteral("2"));
        add("no Qt option", "--bogus", none, QStringLiteral("--bogus"));
    }

    void qtOptionsGoThroughToQt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QString folder = QDir::temp().absoluteFilePath(QStringLiteral("作業 フォルダ"));
        arguments.prepend(QStringLiteral("pykora"));
        const pykora::CommandLine given =
            pykora::ParseCommandLine(pykora::WithoutQtOptions(arguments), folder, false);
        if (error.isEmpty())
            QCOMPARE(given.error, QString());
        else
            QVERIFY2(given.error.contains(error), qPrintable(given.error));
        QCOMPARE(given.file, file.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absoluteFilePath(file)));
    }

    // Both answer on standard output and end with 0, and never reach a running copy.
    void helpAndVersionAnswerAndEnd_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("expected");
        const QString version = QStringLiteral("pykora " PYKORA_EXPECTED_VERSION "\n");
        for (const bool running : {false, true}) {
            const char* copy = running ? "a copy running" : "alone";
            QTest::addRow("--version, %s", copy) << QStringList{QStringLiteral("--version")} << QStringLiteral("C")
                                                 << running << version;
            QTest::addRow("-v, %s", copy) << QStringList{QStringLiteral("-v")} << QStringLiteral("C") << running
                                          << version;
            QTest::addRow("--version with a file, %s", copy)
                << QStringList{QStringLiteral("CharList.txt"), QStringLiteral("--version")} << QStringLiteral("C")
                << running << version;
            QTest::addRow("--help, %s", copy) << QStringList{QStringLiteral("--help")} << QStringLiteral("C")
                                              << running << pykora::HelpText(false);
            QTest::addRow("-h, %s", copy) << QStringList{QStringLiteral("-h")} << QStringLiteral("C") << running
                                          << pykora::HelpText(false);
            QTest::addRow("--help in Japanese, %s", copy)
                << QStringList{QStringLiteral("--help")} << QStringLiteral("ja_JP.UTF-8") << running
                << pykora::HelpText(true);
        }
    }

    void helpAndVersionAnswerAndEnd()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, locale);
        QFETCH(bool, running);
        QFETCH(QString, expected);
        std::unique_ptr<SingleInstance> first;
        std::unique_ptr<QSignalSpy> raised;
        if (running) {
            first = std::make_unique<SingleInstance>();
            QCOMPARE(first->Acquire(), SingleInstance::Start::Alone);
            raised = std::make_unique<QSignalSpy>(first.get(), &SingleInstance::activationRequested);
        }
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        const Run run = RunProgram(arguments, env);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, expected);
        QCOMPARE(run.err, QString());
        if (running) {
            QTest::qWait(200);
            QCOMPARE(raised->count(), 0);
        }
    }

    // No window, so no display is needed: even with the X11 platform named and no display.
    void helpAndVersionNeedNoDisplay()
    {
#ifndef Q_OS_UNIX
        QSKIP("a Unix display");
#else
        QProcessEnvironment env = ProgramEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Run run = RunProgram({QStringLiteral("--version")}, env);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("pykora " PYKORA_EXPECTED_VERSION "\n"));
        run = RunProgram({QStringLiteral("--help")}, env);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, pykora::HelpText(false));
#endif
    }

    // A wrong command line is told of on standard error, naming what is wrong, and ends the
    // start with 2: no window, no hand-over. It is refused before any platform is loaded, so
    // the same holds without a display and without a platform named (where loading one would
    // end the program with SIGABRT); Qt's own options go through.
    void aWrongCommandLineIsTold_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QString unknown = QStringLiteral("pykora: unknown option '--bogus'\nTry 'pykora --help'.\n");
        const QString unknownJa =
            QStringLiteral("pykora: 不明なオプション '--bogus' です\n使い方は 'pykora --help' で表示されます。\n");
        const QString two = QStringLiteral("pykora: one FILE at most, not 2\nTry 'pykora --help'.\n");
        const QString twoJa = QStringLiteral(
            "pykora: 開けるファイルは1つだけです（2 個指定されました）\n使い方は 'pykora --help' で表示されます。\n");
        const QString c = QStringLiteral("C");
        const QString ja = QStringLiteral("ja_JP.UTF-8");
        const auto words = [](const char* arguments) { return QString::fromUtf8(arguments).split(QLatin1Char(' ')); };
        QTest::newRow("unknown option") << words("--bogus") << c << unknown;
        QTest::newRow("unknown option in Japanese") << words("--bogus") << ja << unknownJa;
        QTest::newRow("two files") << words("a.txt b.txt") << c << two;
        QTest::newRow("two files in Japanese") << words("a.txt b.txt") << ja << twoJa;
        QTest::newRow("unknown option among Qt's") << words("-style Windows -reverse --bogus") << c << unknown;
        QTest::newRow("two files among Qt's") << words("-style Windows a.txt -qwindowtitle T b.txt") << ja << twoJa;
        QTest::newRow("a Qt option without its value")
            << words("-style") << c << QStringLiteral("pykora: unknown option '-style'\nTry 'pykora --help'.\n");
    }

    void aWrongCommandLineIsTold()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        QList<bool> displays{true};
#ifdef Q_OS_UNIX
        displays.append(false);
#endif
        for (const bool display : displays) {
            QProcessEnvironment env = ProgramEnvironment();
            env.insert(QStringLiteral("LC_ALL"), locale);
            if (!display) {
                for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                    env.remove(QString::fromLatin1(name));
            }
            const Run run = RunProgram(arguments, env);
            QVERIFY2(run.code == 2, qPrintable(QStringLiteral("display %1: exit %2, %3")
                                                   .arg(display)
                                                   .arg(run.code)
                                                   .arg(run.err)));
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, expected);
        }
        QTest::qWait(200);
        QCOMPARE(raised.count(), 0);
    }

    // The same rows, file name and messages as the Open button gives for the file.
    void aGivenFileOpensAsTheOpenButtonOpensIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a roster") << kRoster;
        QTest::newRow("more than 100 characters") << OverLimitRoster();
        QTest::newRow("an empty file") << QByteArray();
    }

    void aGivenFileOpensAsTheOpenButtonOpensIt()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("キャラ 一覧.txt"));
        QVERIFY(WriteAll(file, bytes));
        keepOne();
        open(file);
        const QStringList cells = Cells();
        const QString name = document->FileName();
        const QList<MessageRecord> messages = platform->messages;
        platform->messages.clear();

        createWindow();
        showWindow();
        keepOne();
        window->OpenGivenFile(file);
        QTRY_COMPARE(Cells(), cells);
        QCOMPARE(document->FileName(), name);
        QCOMPARE(platform->messages.size(), messages.size());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            QCOMPARE(platform->messages[i].text, messages[i].text);
            QCOMPARE(platform->messages[i].error, messages[i].error);
        }
        // One step, as the Open button's, that Ctrl+Z takes back.
        QCOMPARE(document->UndoText(), QStringLiteral("開く"));
        QVERIFY(document->Undo());
        QCOMPARE(rows(), 1);
    }

    // A file that cannot be read gets the Open button's error; a name of no file, or of a
    // folder, gets the same error of a file that cannot be opened. The roster stays.
    void aFileThatCannotBeOpenedGetsTheOpenError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void aFileThatCannotBeOpenedGetsTheOpenError()
    {
        QFETCH(QString, kind);
        keepOne();
        TempFolder folder;
        // On Windows it is unreadable only while it is held: held for the whole test.
        const auto locked = UnreadableFile(folder);
        const QString unreadable = pykora::FromPath(locked);
        QString file = unreadable;
        if (kind == QLatin1String("missing")) {
            file = path(QStringLiteral("ない.txt"));
        } else if (kind == QLatin1String("folder")) {
            file = path(QStringLiteral("フォルダ.TXT"));
            QVERIFY(QDir().mkpath(file));
        } else {
            // What the Open button says of it.
            open(file);
            QCOMPARE(platform->messages.size(), 1);
            QCOMPARE(platform->messages.front().text, OpenError(file));
            platform->messages.clear();
        }
        window->OpenGivenFile(file);
        QTRY_COMPARE(platform->messages.size(), 1);
        QVERIFY(platform->messages.front().error);
        QCOMPARE(platform->messages.front().text, OpenError(file));
        QCOMPARE(rows(), 1);
        QVERIFY(button("BtSave")->isEnabled());
    }

    // While a dialog is up the file waits, then opens; of two files given meanwhile the
    // later one opens.
    void aGivenFileWaitsForADialog()
    {
        const QString earlier = path(QStringLiteral("earlier.txt"));
        const QString later = path(QStringLiteral("later.txt"));
        QVERIFY(WriteAll(earlier, OverLimitRoster()));
        QVERIFY(WriteAll(later, kRoster));
        keepOne();
        QDialog dialog(window.get());
        dialog.setModal(true);
        int rowsMeanwhile = -1;
        QTimer::singleShot(0, &dialog, [&] {
            window->OpenGivenFile(earlier);
            window->OpenGivenFile(later);
        });
        QTimer::singleShot(600, &dialog, [&] {
            rowsMeanwhile = rows();
            dialog.accept();
        });
        dialog.exec();
        QCOMPARE(rowsMeanwhile, 1);
        QTRY_COMPARE(rows(), 2);
        QCOMPARE(document->FileName(), later);
        QVERIFY(platform->messages.isEmpty());
    }

    // A handler that lets events through between its dialog and its work (the save here)
    // finishes on the roster it began with; the file opens after it.
    void aGivenFileWaitsForAHandler()
    {
        const QString given = path(QStringLiteral("given.txt"));
        const QString saved = path(QStringLiteral("saved.txt"));
        QVERIFY(WriteAll(given, kRoster));
        keepOne();
        window->OpenGivenFile(given);
        AnswerFileDialog(saved);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(ReadAll(saved).count('\n'), 1);
        QTRY_COMPARE(rows(), 2);
        QCOMPARE(document->FileName(), given);
    }

    // `pykora FILE` from a folder: the built program opens the file there, as its remembered
    // roster folder tells (it is remembered only when a file opened).
    void theProgramOpensTheFileItIsGiven()
    {
#ifndef Q_OS_UNIX
        QSKIP("the settings of the program under Wine are the prefix's own");
#else
        QTemporaryDir home;
        const QString folder = QDir(home.path()).filePath(QStringLiteral("名簿 置き場"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteAll(QDir(folder).filePath(QStringLiteral("キャラ 一覧.txt")), kRoster));
        QProcessEnvironment env = ProgramEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), home.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        // Qt's own options go through to Qt.
        program.start(QStringLiteral(PYKORA_EXECUTABLE),
                      {QStringLiteral("-style"), QStringLiteral("Windows"), QStringLiteral("キャラ 一覧.txt"),
                       QStringLiteral("-qwindowtitle"), QStringLiteral("Pykora")});
        QVERIFY(program.waitForStarted());
        const QString ini = QDir(home.path()).filePath(QStringLiteral("Pykora/Pykora.ini"));
        const auto remembered = [&] {
            return QSettings(ini, QSettings::IniFormat).value(QStringLiteral("files/rosterFolder")).toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(remembered(), folder, 30000);
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
#endif
    }

    // A later copy given a relative name hands the whole path, and the launcher's token, to
    // the running copy, whose window comes forward and opens the file; the later one ends
    // with 1 and says where the file went.
    void aFileGivenToALaterCopyOpensInTheRunningOne()
    {
        const QString folder = path(QStringLiteral("ポム 太郎"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(QStringLiteral("キャラ 一覧 (2).TXT"));
        QVERIFY(WriteAll(file, kRoster));
        keepOne();
        SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        pykora::ServeLaterCopies(first, *window);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        window->showMinimized();

        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-of-the-launcher"));
        const Run run = RunProgram({QStringLiteral("キャラ 一覧 (2).TXT")}, env, folder);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(raised.count(), 1);
        QVERIFY(QFileInfo(raised.front().at(0).toString()) == QFileInfo(file));
        QCOMPARE(run.err, QStringLiteral("pykora: %1 handed to the running copy to open\n")
                              .arg(QDir::toNativeSeparators(raised.front().at(0).toString())));
        QCOMPARE(raised.front().at(1).toString(), QStringLiteral("token-of-the-launcher"));
        QTRY_COMPARE(rows(), 2);
        QVERIFY(QFileInfo(document->FileName()) == QFileInfo(file));
        QVERIFY(platform->messages.isEmpty());
        QVERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());
        // The token served that activation alone.
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    // A later copy given a name of no file: the running copy says so as Open would, and
    // keeps its roster.
    void aMissingFileGivenToALaterCopyGetsTheOpenError()
    {
        keepOne();
        SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        pykora::ServeLaterCopies(first, *window);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        const Run run = RunProgram({QStringLiteral("ない.txt")}, ProgramEnvironment(), dir->path());
        QCOMPARE(run.code, 1);
        QCOMPARE(raised.count(), 1);
        // The later copy's folder, as it names it.
        const QString file = raised.front().at(0).toString();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("ない.txt"));
        QCOMPARE(QDir(QFileInfo(file).absolutePath()), QDir(dir->path()));
        QTRY_COMPARE(platform->messages.size(), 1);
        QVERIFY(platform->messages.front().error);
        QCOMPARE(platform->messages.front().text, OpenError(file));
        QCOMPARE(rows(), 1);
    }

    // What else reaches the socket leaves the window as it was: no file, no message.
    void aWrongMessageLeavesTheWindowAlone_data()
    {
        // FILE stands for the percent-encoded path of a roster that is there.
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("a relative path") << QByteArray("pykora-request 1\nfile %E3%82%AD.txt\nend\n");
        QTest::newRow("junk after the end") << QByteArray("pykora-request 1\nfile FILE\nend\njunk");
        QTest::newRow("oversized") << QByteArray("pykora-request 1\nfile FILE") +
                                          QByteArray(SingleInstance::kMaxMessageBytes, 'a') + "\nend\n";
        QTest::newRow("no first line") << QByteArray("file FILE\nend\n");
    }

    void aWrongMessageLeavesTheWindowAlone()
    {
        QFETCH(QByteArray, message);
        QVERIFY(WriteAll(path(QStringLiteral("キャラ.txt")), kRoster));
        message.replace("FILE", path(QStringLiteral("キャラ.txt")).toUtf8().toPercentEncoding());
        keepOne();
        SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        pykora::ServeLaterCopies(first, *window);
        QLocalSocket peer;
        peer.connectToServer(first.ServerName());
        QVERIFY(peer.waitForConnected(5000));
        peer.write(message);
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QLocalSocket::UnconnectedState || peer.bytesToWrite() == 0, 5000);
        QTest::qWait(300);
        peer.abort();
        QTest::qWait(300);
        QCOMPARE(rows(), 1);
        QVERIFY(platform->messages.isEmpty());
    }
};

QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
