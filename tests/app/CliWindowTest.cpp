// SPDX-License-Identifier: GPL-3.0-or-later
// The command line against the window: the same seed, roster, check marks, options and
// exclusion list give the same numbers; the same winning numbers give the same checks.
#include "Cli.h"
#include "program/Program.h"
#include "RandomSource.h"
#include "Roster.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <sstream>

using guitest::WriteAll;

namespace {

// Result of one command-line run; code stays -1 until RunCli fills it, so it can never be mistaken
// for the success value 0 the tests expect.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs the command line in-process: the Qt arguments become std::string, the two output streams
// are caught in string streams and turned back into QStrings, and the exit code is kept.
CliRun RunCli(const QStringList& args, const QString& programFolder)
{
    std::vector<std::string> argv;
    for (const QString& arg : args)
        argv.push_back(arg.toStdString());
    std::ostringstream out;
    std::ostringstream err;
    pykora::cli::CliEnvironment environment;
    // Points the command line at the test's folder, so it reads the same "eliminate.txt" the
    // window finds there.
    environment.exclusionFolder = pykora::ToPath(programFolder);
    CliRun run;
    run.code = pykora::cli::RunCli(argv, out, err, environment);
    run.out = QString::fromStdString(out.str());
    run.err = QString::fromStdString(err.str());
    return run;
}

// Characters with CP932 names (one holding the trail byte 0x5C) and old numbers drawn from
// a fixed sequence; a few slots empty, blank or short.
QByteArray RosterBytes(int count)
{
    // A fresh generator with this fixed seed on every call, so RosterBytes(25) and RosterBytes(40)
    // write the same first 25 rows; checksGiveTheWindowsCodes_data reuses the seed to draw numbers
    // that match them.
    pykora::RandomSource random(20240601);
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        static const char* const names[] = {"\x83\x4c\x83\x83\x83\x89", "\x95\x5c\xc3\xbd\xc4", "Bob"};
        // The row index is appended, so names repeat only in their prefix: row 4 gets names[1]
        // followed by "4".
        bytes += QByteArray(names[i % 3]) + QByteArray::number(i);
        for (int s = 0; s < pykora::kSlotCount; ++s) {
            bytes += '\t';
            // Each slot is chosen from i + s: 3 mod 11 gives a single blank, else 5 mod 13 leaves
            // the slot empty, else digits follow, four of them when 4 mod 17. At s = 0, row 3 is
            // blank, row 5 empty and row 4 gets four digits. Only the digit branch draws from the
            // generator.
            if ((i + s) % 11 == 3)
                bytes += " ";
            else if ((i + s) % 13 != 5)
                bytes += QByteArray::fromStdString(random.RandomDigits((i + s) % 17 == 4 ? 4 : 5));
        }
        // CRLF line ends, as in the Windows files the roster reader takes.
        bytes += "\r\n";
    }
    return bytes;
}

// Reads a saved roster back into rows for comparison; the dim filled alongside is dropped.
pykora::Roster LoadRoster(const QString& path)
{
    pykora::_TinyDim dim;
    pykora::Roster rows;
    pykora::LoadRoster(pykora::ToPath(path), dim, rows);
    return rows;
}

} // namespace

// The window looks for "eliminate.txt" in the test's folder, as the command line is told to.
class CliWindowTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // The roster's check codes as the command line prints them.
    QStringList windowCodes()
    {
        // One line per roster row, the slots' Code() values joined by tabs, the same shape the
        // command line prints after its status line with --codes.
        QStringList lines;
        for (int r = 0; r < static_cast<int>(document->Rows().size()); ++r) {
            QStringList codes;
            for (int s = 0; s < pykora::kSlotCount; ++s)
                codes.append(QString::number(document->HitDim().At(r, s).Code()));
            lines.append(codes.join(QLatin1Char('\t')));
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        // Set once for the whole test case, before any window is opened.
        SetPauseScale(0);
    }

    // QTest calls init and cleanup around every data row, so each row gets its own fixture, folder
    // and window.
    void init() { setUp(); }

    void cleanup() { tearDown(); }

    void generateGivesTheWindowsNumbers_data()
    {
        QTest::addColumn<QStringList>("boxes");    // check boxes to switch on
        QTest::addColumn<QStringList>("flags");    // the same options for the command line
        QTest::addColumn<QList<int>>("ticked");    // 0-based rows
        QTest::addColumn<QByteArray>("eliminate"); // "eliminate.txt", none when null
        QTest::addColumn<uint>("seed");

        // A null array means no file is written; an empty but non-null one would still write an
        // empty "eliminate.txt".
        const QByteArray none;
        QTest::newRow("defaults") << QStringList() << QStringList() << QList<int>() << none << 11u;
        // The leading '-' makes the test switch this box off instead of on, which the command line
        // expresses as --allow-dupes.
        QTest::newRow("duplicates allowed")
            << QStringList{QStringLiteral("-CbNoDupe")} << QStringList{QStringLiteral("--allow-dupes")}
            << QList<int>() << none << 12u;
        // The window's rows are 0-based while --tick takes 1-based numbers: "2,7" ticks rows 1 and
        // 6.
        QTest::newRow("aim4 and 5th prize") << QStringList{QStringLiteral("CbAim4"), QStringLiteral("CbHit5")}
                                            << QStringList{QStringLiteral("--aim4"), QStringLiteral("--hit5"),
                                                           QStringLiteral("--tick"), QStringLiteral("2,7")}
                                            << QList<int>{1, 6} << none << 13u;
        // "25" is the last of the 25 rows written by RosterBytes(25), row 24 in the window.
        QTest::newRow("5th prize alone")
            << QStringList{QStringLiteral("CbHit5")}
            << QStringList{QStringLiteral("--hit5"), QStringLiteral("--tick"), QStringLiteral("25")}
            << QList<int>{24} << none << 14u;
        // "1,3" on the command line matches rows 0 and 2 in the window.
        QTest::newRow("statues") << QStringList{QStringLiteral("CbHitZou")}
                                 << QStringList{QStringLiteral("--statues"), QStringLiteral("--tick"),
                                                QStringLiteral("1,3")}
                                 << QList<int>{0, 2} << none << 15u;
        QTest::newRow("aim3") << QStringList{QStringLiteral("CbAim3")}
                              << QStringList{QStringLiteral("--aim3")} << QList<int>() << none << 16u;
        // Fewer than four kinds of digit takes in triple runs and triple digits, so it has
        // a row of its own.
        QTest::newRow("digit filters")
            << QStringList{QStringLiteral("CbNo3"), QStringLiteral("CbNo2"), QStringLiteral("CbNo4Ren"),
                           QStringLiteral("CbNoFastZero")}
            << QStringList{QStringLiteral("--no-triple-run"), QStringLiteral("--no-double-run"),
                           QStringLiteral("--no-four-step"), QStringLiteral("--no-leading-zero")}
            << QList<int>() << none << 17u;
        QTest::newRow("four kinds") << QStringList{QStringLiteral("CbNo4Up")}
                                    << QStringList{QStringLiteral("--min-four-kinds")} << QList<int>() << none
                                    << 20u;
        QTest::newRow("built-in exclusions")
            << QStringList{QStringLiteral("CbOldPom"), QStringLiteral("CbNo3No"),
                           QStringLiteral("CbNoZeroRen")}
            << QStringList{QStringLiteral("--exclude-listed"), QStringLiteral("--no-triple-digit"),
                           QStringLiteral("--no-leading-zero-run")}
            << QList<int>() << none << 18u;
        // Entries that reject a good share of the candidates, with comments and invalid lines.
        QByteArray listed;
        // Entries run 100, 107, ... up to 100 + 99 * 7 = 793, each followed by a bracketed comment
        // in CP932 bytes.
        for (int i = 0; i < 100; ++i)
            listed += QByteArray::number(100 + i * 7) + "(\x83\x4c)\r\n";
        listed += "12\r\n 345\r\n";
        QTest::newRow("eliminate.txt")
            << QStringList{QStringLiteral("CbOldPom")} << QStringList{QStringLiteral("--exclude-listed")}
            << QList<int>() << listed << 19u;
    }

    // Both sides start from the same roster file, options, ticks and seed; the command line's
    // standard output must equal the window's status text and its output file must hold the
    // window's rows.
    void generateGivesTheWindowsNumbers()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, flags);
        QFETCH(QList<int>, ticked);
        QFETCH(QByteArray, eliminate);
        QFETCH(uint, seed);

        const QString roster = path("roster.txt");
        QVERIFY(WriteAll(roster, RosterBytes(25)));
        if (!eliminate.isNull())
            QVERIFY(WriteAll(path("eliminate.txt"), eliminate));

        openWindow(Wait::Idle);
        QVERIFY(window->LoadRoster(roster));
        for (const QString& name : boxes) {
            // A name starting with '-' switches the box named by the rest of the string off; any
            // other name switches it on.
            const bool on = !name.startsWith(QLatin1Char('-'));
            find<QCheckBox>(qPrintable(on ? name : name.mid(1)))->setChecked(on);
        }
        for (int row : ticked)
            QVERIFY(
                model()->setData(model()->index(row, 0), Qt::Checked, Qt::CheckStateRole));
        // Seeded right before the click, so the window draws from the same starting state the
        // command line sets up with --seed.
        document->Random().Seed(seed);
        QTest::mouseClick(find<QToolButton>("BtMakeNo"), Qt::LeftButton);

        const CliRun run =
            RunCli(QStringList{QStringLiteral("generate"), roster, QStringLiteral("-o"), path("out.txt"),
                               QStringLiteral("--seed"), QString::number(seed)} +
                       flags,
                   dir->path());
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QString());
        // The command line prints exactly the window's status text followed by a newline.
        QCOMPARE(run.out, statusText() + QLatin1Char('\n'));

        // shown is a local copy, so clearing its ticks leaves the document untouched; the rows
        // read back from out.txt are compared without tick marks.
        pykora::Roster shown = document->Rows();
        for (pykora::RosterRow& row : shown)
            row.checked = false;
        QCOMPARE(LoadRoster(path("out.txt")), shown);
    }

    // The golden file of the command line was made on Linux: a seeded run of the window,
    // saved with 保存, writes the same bytes on every system (this runs under Wine too).
    void seededWindowSavesTheGoldenBytes()
    {
        // A name with non-ASCII characters and a space checks that the path survives loading and
        // saving.
        const QString roster = path(QStringLiteral("名簿 その１.txt"));
        QVERIFY(QFile::copy(QStringLiteral(PYKORA_TEST_DATA "/roster_mixed.txt"), roster));
        openWindow(Wait::Idle);
        QVERIFY(window->LoadRoster(roster));
        find<QCheckBox>("CbHit5")->setChecked(true);
        // Ticks the second row, as the seeded run that made the golden file did.
        QVERIFY(model()->setData(model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        document->Random().Seed(20261216);
        QTest::mouseClick(find<QToolButton>("BtMakeNo"), Qt::LeftButton);

        const QString saved = path(QStringLiteral("出力 1.txt"));
        // The answer is queued before the click so the save dialog returns this path.
        AnswerFileDialog(saved);
        QTest::mouseClick(find<QToolButton>("BtSave"), Qt::LeftButton);
        // No message was raised while saving.
        QCOMPARE(platform->messages.size(), 0);
        QFile golden(QStringLiteral(PYKORA_TEST_DATA "/roster_mixed_seed20261216.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // Compared byte for byte, so line ends and encoding must match as well.
        QCOMPARE(guitest::ReadAll(saved), golden.readAll());
    }

    void checksGiveTheWindowsCodes_data()
    {
        QTest::addColumn<QStringList>("numbers"); // 1st to 5th prize boxes
        QTest::addColumn<bool>("highPrizes");     // a 1st and a 2nd prize are won

        QTest::newRow("one each") << QStringList{QStringLiteral("12345"), QStringLiteral("2345"),
                                                 QStringLiteral("345"), QStringLiteral("45"),
                                                 QStringLiteral("5")}
                                  << false;
        // Several numbers per box separated by commas, leading zeros kept, and a trailing comma in
        // the 4th prize box.
        QTest::newRow("lists and zeros")
            << QStringList{QStringLiteral("00000"), QStringLiteral("0000,1234,5678"),
                           QStringLiteral("000,123,456,789"), QStringLiteral("00,05,50,99,"),
                           QStringLiteral("0,3,7")}
            << false;
        // Pasted text: blanks and tabs separate numbers like commas, in both.
        QTest::newRow("pasted blanks")
            << QStringList{QStringLiteral("00000"), QStringLiteral("0000 1234, 5678"),
                           QStringLiteral(" 000\t123  456 789 "), QStringLiteral("00 05 50 99"),
                           QStringLiteral("0 3 7")}
            << false;
        // Pasted as players copy them: full-width digits, commas and spaces, blanks around.
        QTest::newRow("pasted full-width")
            << QStringList{QStringLiteral("\u3000１２３４５ "), QStringLiteral("２３４５，９９９９"),
                           QStringLiteral("３４５\u3000６７８"), QStringLiteral("０５"), QStringLiteral("０")}
            << false;
        // Winning numbers drawn from the roster's own sequence, so that high prizes occur.
        pykora::RandomSource random(20240601);
        // The first two draws of this seed are row 0's slots 0 and 1, both five digits (0 and 1
        // miss every blank, empty or four-digit rule in RosterBytes). first thus equals row 0 slot
        // 0, and the last four digits of the second draw match row 0 slot 1, so row 0 starts with
        // codes 1 and 2.
        const QString first = QString::fromStdString(random.RandomDigits(5));
        const QString second = QString::fromStdString(random.RandomDigits(5)).right(4);
        QTest::newRow("hits") << QStringList{first, second + QStringLiteral(",1111"), QStringLiteral("111"),
                                             QStringLiteral("11"), QStringLiteral("1")}
                              << true;
    }

    // Forty rows, the five prize boxes filled in the window, then the prize check and the near-pin
    // check each compared with the command line's codes.
    void checksGiveTheWindowsCodes()
    {
        QFETCH(QStringList, numbers);
        QFETCH(bool, highPrizes);
        const QString roster = path("roster.txt");
        QVERIFY(WriteAll(roster, RosterBytes(40)));
        openWindow(Wait::Idle);
        QVERIFY(window->LoadRoster(roster));

        const char* const boxes[] = {"EdLuckyNum", "EdLuckyNum2", "EdLuckyNum3", "EdLuckyNum4",
                                     "EdLuckyNum5"};
        for (int i = 0; i < 5; ++i)
            find<QLineEdit>(boxes[i])->setText(numbers[i]);

        // The prize check.
        QTest::mouseClick(find<QToolButton>("BtCheck"), Qt::LeftButton);
        CliRun run =
            RunCli(QStringList{QStringLiteral("check"), roster, QStringLiteral("--first"), numbers[0],
                               QStringLiteral("--second"), numbers[1], QStringLiteral("--third"), numbers[2],
                               QStringLiteral("--fourth"), numbers[3], QStringLiteral("--fifth"), numbers[4],
                               QStringLiteral("--codes")},
                   dir->path());
        QCOMPARE(run.code, 0);
        // The output ends with '\n', so split leaves an empty last element, which is checked and
        // dropped; the first line is the status text and the rest are codes.
        QStringList lines = run.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), statusText());
        // The check must have filled codes for all 40 rows before they are compared.
        QCOMPARE(document->HitDim().Count(), 40);
        QCOMPARE(lines, windowCodes());
        if (highPrizes) {
            QVERIFY2(lines.first().startsWith(QStringLiteral("1\t2\t")), qPrintable(lines.first()));
            QCOMPARE(platform->messages.size(), 1); // the 1st-prize greeting
        }

        // The near-pin check.
        QTest::mouseClick(find<QToolButton>("BtNearCheck"), Qt::LeftButton);
        // The near-pin check is given only the 1st and 2nd prize numbers.
        run = RunCli(QStringList{QStringLiteral("nearpin"), roster, QStringLiteral("--first"), numbers[0],
                                 QStringLiteral("--second"), numbers[1], QStringLiteral("--codes")},
                     dir->path());
        QCOMPARE(run.code, 0);
        lines = run.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), statusText());
        QCOMPARE(lines, windowCodes());
    }

    // 0 and 4294967295, the smallest and largest unsigned 32-bit seed, with one ordinary value
    // between.
    void drawGivesTheNumbersOfTheRandomButton_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::newRow("0") << 0u;
        QTest::newRow("4711") << 4711u;
        QTest::newRow("largest") << 4294967295u;
    }

    void drawGivesTheNumbersOfTheRandomButton()
    {
        QFETCH(uint, seed);
        openWindow(Wait::Idle);
        document->Random().Seed(seed);
        // The button fills all five prize boxes from the seeded generator; their texts are read in
        // box order, 1st to 5th.
        QTest::mouseClick(find<QToolButton>("BtLuckyNum5"), Qt::LeftButton);
        QStringList shown;
        for (const char* box : {"EdLuckyNum", "EdLuckyNum2", "EdLuckyNum3", "EdLuckyNum4", "EdLuckyNum5"})
            shown.append(find<QLineEdit>(box)->text());

        const CliRun run =
            RunCli(QStringList{QStringLiteral("draw"), QStringLiteral("--seed"), QString::number(seed)},
                   dir->path());
        QCOMPARE(run.code, 0);
        // The command line prints the five numbers one per line, in box order, ending with a
        // newline.
        QCOMPARE(run.out, shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
};

// QTEST_MAIN supplies main(); the moc include below is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(CliWindowTest)
#include "CliWindowTest.moc"
