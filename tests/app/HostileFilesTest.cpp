// SPDX-License-Identifier: GPL-3.0-or-later
// Files that other programs, other encodings and broken disks made, opened through the real
// window: each loads correctly or shows the error box, nothing crashes or hangs, and the
// roster in memory stays when a file cannot be read.
#include "../core/TestFiles.h"
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"
#include "document/ExclusionLoad.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <optional>

using guitest::ReadAll;
using guitest::WriteAll;

// Each test drives the real window through the fixture: it writes bytes to a test path, answers
// the file dialog, clicks Open or Save, then checks the rows and cells shown, the messages the
// platform recorded and the bytes on disk. Each test gets a fresh window from init, and cleanup
// tears it down. The open and save helpers set the dialog's answer before clicking, so the dialog
// the click brings up gets that path. Where the file system cannot lock a file or folder, the test
// is skipped rather than failed.
class HostileFilesTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // The answer is queued first because the click itself opens the dialog that reads it.
    void open(const QString& file)
    {
        AnswerFileDialog(file);
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
    }
    void save(const QString& file)
    {
        AnswerFileDialog(file);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
    }
    // A roster of one character the tests expect to survive a failed open.
    void keepOne()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(rows(), 1);
    }

private slots:
    void initTestCase() { pykora::ApplyLook(); }

    void init()
    {
        setUp();
        openWindow();
    }

    void cleanup() { tearDown(); }

    void fiftyMegabyteRosterLoadsItsFirstHundred()
    {
        QByteArray line("character\t12345\t23456\t34567\t45678\t56789\t67890\t78901\t89012\t90123\t01234\r\n");
        QByteArray bytes;
        // The loop appends whole lines until it reaches at least 50 MiB, so the last append can go
        // past that by up to one line; reserving one extra line keeps that last append from
        // reallocating.
        bytes.reserve(50 * 1024 * 1024 + line.size());
        while (bytes.size() < 50 * 1024 * 1024)
            bytes += line;
        QVERIFY(WriteAll(path(QStringLiteral("big.txt")), bytes));
        open(path(QStringLiteral("big.txt")));
        // The file holds far more than a hundred lines: only the first hundred load, and a single
        // warning box says the rest were cut.
        QCOMPARE(rows(), 100);
        QCOMPARE(platform->messages.size(), 1);
        QVERIFY(platform->messages.first().text.startsWith(QStringLiteral("キャラデータが１００人を超えています")));
        // The last field of the hundredth row must be intact, showing that even the last kept row
        // was read in full.
        QCOMPARE(cell(99, 10), QStringLiteral("01234"));
    }

    void tenMegabyteLineWithoutBreakLoadsAndSavesWhole()
    {
        // With no tab and no line end, the whole file is one character's name and its ten slots
        // are empty.
        const QByteArray name(10 * 1024 * 1024, 'n');
        QVERIFY(WriteAll(path(QStringLiteral("long.txt")), name));
        open(path(QStringLiteral("long.txt")));
        QCOMPARE(rows(), 1);
        QVERIFY(platform->messages.isEmpty());
        // The list shows the start of the name; the name itself stays whole.
        QVERIFY(cell(0, 0).size() < 1000);
        QVERIFY(cell(0, 0).startsWith(QStringLiteral("nnnn")));
        QCOMPARE(document->Rows()[0].name.size(), std::size_t(name.size()));
        window->findChild<QWidget*>(QStringLiteral("LvList"))->repaint();
        save(path(QStringLiteral("long2.txt")));
        // The save writes the full name, one tab before each of the ten empty slots, then CR LF.
        QCOMPARE(ReadAll(path(QStringLiteral("long2.txt"))), name + QByteArray(10, '\t') + "\r\n");
    }

    void nulByteEndsTheText()
    {
        // Not "nul.txt": Windows takes that name for its null device.
        QVERIFY(WriteAll(path(QStringLiteral("zero-byte.txt")),
                         QByteArray("a\t11111\r\nb\t22", 14) + QByteArray(1, '\0') + "222\r\nc\r\n"));
        // Text after the NUL byte is dropped: row b keeps only "22" in its first slot, and row c
        // never loads.
        open(path(QStringLiteral("zero-byte.txt")));
        QCOMPARE(rows(), 2);
        QCOMPARE(cell(1, 0), QStringLiteral("b"));
        QCOMPARE(cell(1, 1), QStringLiteral("22"));
    }

    void bytesThatAreNotCp932SurviveLoadAndSave()
    {
        // A lone lead byte, undefined lead bytes, a bad trail byte; eleven fields, CR LF.
        QByteArray bytes("\x81\tab\x83\t\xff\xfe\t\x85\x40\t\xa0\t\x80\t\xfd\x7f\t" "12345\t\t\t\x82\r\n");
        QVERIFY(WriteAll(path(QStringLiteral("odd.txt")), bytes));
        open(path(QStringLiteral("odd.txt")));
        QCOMPARE(rows(), 1);
        QVERIFY(cell(0, 0).contains(QChar(0xFFFD)));
        // Painting the list first means the saved bytes are checked after names holding
        // replacement characters have been drawn.
        window->findChild<QWidget*>(QStringLiteral("LvList"))->repaint();
        save(path(QStringLiteral("odd2.txt")));
        // The file must come back byte for byte even though the shown name contains U+FFFD; the
        // line already has eleven fields, so nothing is padded.
        QCOMPARE(ReadAll(path(QStringLiteral("odd2.txt"))), bytes);
    }

    void unicodeFilesWithAByteOrderMarkLoadAsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expectedRows");
        // The UTF-8 mark is not treated as an encoding hint: the file is read as bytes and both
        // lines load as rows.
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF" "名前\t12345\r\n次\t54321\r\n") << 2;
        // UTF-16: the first NUL byte ends the text, so one short row remains.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE" "a\0\t\0" "1\0\r\0\n\0", 12) << 1;
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0a\0\t\0" "1\0\r\0\n", 12) << 1;
    }

    void unicodeFilesWithAByteOrderMarkLoadAsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expectedRows);
        QVERIFY(WriteAll(path(QStringLiteral("bom.txt")), bytes));
        open(path(QStringLiteral("bom.txt")));
        QCOMPARE(rows(), expectedRows);
        QVERIFY(platform->messages.isEmpty());
        // Whatever the list shows, the bytes go back out as they came (padded to eleven fields).
        window->findChild<QWidget*>(QStringLiteral("LvList"))->repaint();
        save(path(QStringLiteral("bom2.txt")));
        // Reopening the saved copy must give the same row count, so the save gives back bytes that
        // load the same way.
        open(path(QStringLiteral("bom2.txt")));
        QCOMPARE(rows(), expectedRows);
    }

    void folderNamedLikeARosterEmptiesTheListWithoutMessage()
    {
        keepOne();
        QVERIFY(QDir().mkpath(path(QStringLiteral("x.TXT"))));
        open(path(QStringLiteral("x.TXT")));
        // The kept row is gone and no box appears: a folder opens as an empty roster, unlike the
        // unreadable file below, which keeps the roster.
        QCOMPARE(rows(), 0);
        QVERIFY(platform->messages.isEmpty());
    }

    void unreadableFileKeepsTheRoster()
    {
        keepOne();
        TempFolder folder;
        // On Windows it is unreadable only while it is held: held for the whole test.
        const auto locked = UnreadableFile(folder);
        // The dialog takes a QString, so the locked file's filesystem path is converted first.
        const QString unreadable = pykora::FromPath(locked);
        open(unreadable);
        QCOMPARE(platform->messages.size(), 1);
        QVERIFY(platform->messages.first().error);
        // The path in the error text uses the platform's native separators.
        QCOMPARE(platform->messages.first().text, QStringLiteral("ファイル %1 は開けません.").arg(QDir::toNativeSeparators(unreadable)));
        QCOMPARE(rows(), 1);
        // After a failed open the old roster stays and can still be saved.
        QVERIFY(button("BtSave")->isEnabled());
    }

    void japanesePathWithBlanks()
    {
        const QString folder = path(QStringLiteral("ポム 太郎の フォルダ"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/キャラ 一覧 (1).TXT");
        QVERIFY(WriteAll(file, "\x83\x7c\x83\x80\t00000\r\n"));
        open(file);
        QCOMPARE(rows(), 1);
        // The two CP932 characters in the file must show as ポム, even though the path holds
        // Japanese and blanks.
        QCOMPARE(cell(0, 0), QStringLiteral("ポム"));
        save(file);
        // Saving pads to eleven fields: the name, the one number, then nine empty fields, each
        // with its tab.
        QCOMPARE(ReadAll(file), QByteArray("\x83\x7c\x83\x80\t00000\t\t\t\t\t\t\t\t\t\r\n"));
    }

    void saveIntoAReadOnlyFolderRewritesTheFileInPlace()
    {
        const QString folder = path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/roster.txt");
        QVERIFY(WriteAll(file, "old\r\n"));
        keepOne();
        {
            UnwritableFolder locked(pykora::ToPath(folder));
            // The lock only lasts while this block is open, so the save below runs against a
            // folder that cannot be written.
            if (!locked.ok())
                QSKIP("this file system cannot lock a folder");
            save(file);
        }
        QVERIFY(platform->messages.isEmpty());
        // A new character saves as "No Name" with a single blank in each slot, written straight
        // into the existing file.
        QCOMPARE(ReadAll(file), QByteArray("No Name\t \t \t \t \t \t \t \t \t \t \r\n"));
        // Hidden files are listed too, so no leftover temporary or backup file may remain beside
        // the roster.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("roster.txt")});
    }

    void saveOverWhatMayNotBeReplacedShowsTheCreateError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only file") << QStringLiteral("read-only");
#ifdef Q_OS_UNIX
        // Only Unix systems get the FIFO case, because it needs mkfifo.
        QTest::newRow("FIFO") << QStringLiteral("fifo");
#endif
    }

    void saveOverWhatMayNotBeReplacedShowsTheCreateError()
    {
        QFETCH(QString, kind);
        const QString folder = path(QStringLiteral("targets"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/roster.txt");
        const std::filesystem::path target = pykora::ToPath(file);
        // The lock is optional so that only the read-only case holds one, and it can be released
        // before the folder is listed and the file removed.
        std::optional<UnwritableFile> locked;
        if (kind == QStringLiteral("fifo")) {
#ifdef Q_OS_UNIX
            QCOMPARE(::mkfifo(target.c_str(), 0644), 0);
#endif
        } else {
            QVERIFY(WriteAll(file, "old\r\n"));
            locked.emplace(target);
            if (!locked->ok())
                QSKIP("this file system cannot lock a file");
        }
        keepOne();
        save(file);
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, QStringLiteral("ファイル %1 を作成できません.").arg(QDir::toNativeSeparators(file)));
        // symlink_status reads the entry itself, so the check shows the FIFO was neither replaced
        // nor turned into a regular file.
        if (kind == QStringLiteral("fifo"))
            QVERIFY(std::filesystem::is_fifo(std::filesystem::symlink_status(target)));
        else
            QCOMPARE(ReadAll(file), QByteArray("old\r\n"));
        locked.reset();
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("roster.txt")});
        std::filesystem::remove(target);
    }

    void hundredThousandLineExclusionListLoadsAndGenerationHonoursIt()
    {
        // The window is destroyed first so that the new window, made after the list file exists,
        // reads it at start-up.
        window.reset();
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += QByteArray::number(i).rightJustified(5, '0') + "(old)\r\n";
        QVERIFY(WriteAll(path(QStringLiteral("eliminate.txt")), bytes));
        createWindow();
        auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("MmDelNo"));
        QTRY_COMPARE(window->IdleRuns(), 1);
        // The memo fills in the background after the first idle run, so the test waits up to a
        // minute for it to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        // The memo shows the first lines, and the status line tells of the rest.
        QCOMPARE(memo->blockCount(), static_cast<int>(pykora::kShownExclusionLines));
        QVERIFY(find<QStatusBar>("StatusBar")->currentMessage().contains(QStringLiteral("全100,000件")));

        // Every five-digit number is excluded: each slot takes its 1000th candidate.
        SetPauseScale(0);
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        window->findChild<QCheckBox*>(QStringLiteral("CbOldPom"))->setChecked(true);
        QTest::mouseClick(button("BtMakeNo"), Qt::LeftButton);
        QTRY_VERIFY(window->isEnabled());
        // One character with ten slots, at 1000 regenerations per slot, gives 10000.
        QCOMPARE(statusText(), QStringLiteral(" オプション条件により 10000 回乱数を再生成しました。"));
    }
};

QTEST_MAIN(HostileFilesTest)
#include "HostileFilesTest.moc"
