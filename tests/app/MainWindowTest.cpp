// SPDX-License-Identifier: GPL-3.0-or-later
#include "Prize.h"
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using guitest::ReadAll;
using guitest::WriteAll;

namespace {

// Builds count roster lines, each a name made of "c" and its index, one code and a CRLF ending;
// NamedLines(2) gives "c1\t11111\r\nc2\t11111\r\n", and a count of zero or less gives an empty
// array.
QByteArray NamedLines(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "c" + QByteArray::number(i) + "\t11111\r\n";
    return bytes;
}

}  // namespace

// Each test gets a fresh fixture and window from init() and loses them in cleanup(), so rows and
// the platform's recorded fileDialogs, messages, questions and answers never carry over from one
// test to the next.
class MainWindowTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // The dialog's answer is set before the click so that the file dialog the open button raises
    // finds it waiting.
    void clickOpen(const QString& file)
    {
        AnswerFileDialog(file);
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
    }
    // Fakes a drag of local files onto the window by sending the entering event and then the drop
    // straight to the window, both at the same point, without any real mouse or drag session.
    void drop(const QStringList& files)
    {
        QList<QUrl> urls;
        for (const QString& f : files)
            urls.append(QUrl::fromLocalFile(f));
        QMimeData data;
        data.setUrls(urls);
        // A drop reaches the widget that accepted the drag's entry.
        const QPoint at(400, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
    }

private slots:
    // The look is applied once for the whole run, before any window is made.
    void initTestCase() { pykora::ApplyLook(); }

    // The window is opened for every test here, so a test that needs another start, such as the
    // idle-load one, has to reset and create it again.
    void init()
    {
        setUp();
        openWindow();
    }

    void cleanup() { tearDown(); }

    void startsWithTheInitialStates()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("ポムタロン乱数発生ツール - Pykora"));
        QCOMPARE(window->size(), QSize(792, 563));
        QCOMPARE(window->minimumSize(), QSize(792, 563));
        for (const char* name : {"BtSave", "BtSaveHit", "BtCheck", "BtNearCheck", "BtMakeNo"})
            QVERIFY2(!button(name)->isEnabled(), name);
        for (const char* name : {"BtOpen", "BtNew", "BtLuckyNum5", "BtDelNoEdit"})
            QVERIFY2(button(name)->isEnabled(), name);
        // Every check box starts enabled, and the comparison makes CbNoDupe the only one checked.
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
            QVERIFY(box->isEnabled());
            QCOMPARE(box->isChecked(), box->objectName() == QStringLiteral("CbNoDupe"));
        }
        // PYKORA_EXPECTED_VERSION is joined to the literal at compile time, so it must expand to a
        // string literal.
        QCOMPARE(find<QLabel>("StatusPanel0")->text(), QStringLiteral("  Ver " PYKORA_EXPECTED_VERSION));
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), QString());

        auto* listModel = model();
        // The list has the name column plus ten slot columns, headed Orb01 to Orb10.
        QCOMPARE(listModel->columnCount(), 11);
        QCOMPARE(listModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("キャラ名"));
        QCOMPARE(listModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Orb01"));
        QCOMPARE(listModel->headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Orb10"));
        QCOMPARE(find<QTreeView>("LvList")->header()->sectionSize(10), 55);
        // The regions: tool panel on top, option panel left, list filling the rest.
        QCOMPARE(find<QWidget>("PnlTool")->height(), 61);
        QCOMPARE(find<QWidget>("PnlInfo")->width(), 113);
        QCOMPARE(find<QWidget>("StatusBar")->height(), 21);
    }

    void openLoadsTheRosterAndEnablesSaveAndGenerate()
    {
        // The name holds a space and non-ASCII text, so the path has to reach the loader whole.
        const QString file = path("キャラ 一覧.TXT");
        // "テスト" in CP932, then a character with a missing field.
        QVERIFY(WriteAll(file, QByteArray("\x83\x65\x83\x58\x83\x67\t12345\t00001\r\n\tx\r\nB\r\n")));
        clickOpen(file);

        // The line with an empty name is not a row, so only two remain; "B" has no codes, so its
        // slot cells, up to column 10, read empty.
        QCOMPARE(rows(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("テスト"));
        QCOMPARE(cell(0, 1), QStringLiteral("12345"));
        QCOMPARE(cell(0, 2), QStringLiteral("00001"));
        QCOMPARE(cell(1, 0), QStringLiteral("B"));
        QCOMPARE(cell(1, 10), QString());
        QVERIFY(button("BtSave")->isEnabled());
        QVERIFY(button("BtMakeNo")->isEnabled());
        // The hit-result save stays disabled, since no check has run yet.
        QVERIFY(!button("BtSaveHit")->isEnabled());

        // The next save offers the file just opened.
        AnswerFileDialog(std::nullopt);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->fileDialogs.last().fileName, file);
    }

    // With one row present, opening a missing file clears the list without a message and leaves
    // Save usable, unlike the fresh window in the next test.
    void openOfAMissingFileEmptiesTheListOnly()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(rows(), 1);
        clickOpen(path("missing.txt"));
        QCOMPARE(rows(), 0);
        QVERIFY(platform->messages.isEmpty());
        QVERIFY(button("BtSave")->isEnabled());
    }

    void missingFileOnAFreshWindowEnablesNothing()
    {
        clickOpen(path("missing.txt"));
        QVERIFY(!button("BtSave")->isEnabled());
        QVERIFY(!button("BtMakeNo")->isEnabled());
    }

    void emptyFileGivesAnEmptyListAndEnablesButtons()
    {
        QVERIFY(WriteAll(path("empty.txt"), QByteArray()));
        clickOpen(path("empty.txt"));
        QCOMPARE(rows(), 0);
        QVERIFY(button("BtSave")->isEnabled());
        QVERIFY(button("BtMakeNo")->isEnabled());
    }

    // Permission bits do not hold back root, so as root the test turns to /proc/self/mem instead
    // of a file with no permissions; elsewhere guitest::HeldFile keeps the file held while the
    // window tries it.
    void unreadableFileShowsTheErrorBoxAndKeepsTheList()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
#ifdef Q_OS_UNIX
        QString unreadable = QStringLiteral("/proc/self/mem");
        if (geteuid() != 0) {
            unreadable = path("locked.txt");
            QVERIFY(WriteAll(unreadable, "x\r\n"));
            QFile::setPermissions(unreadable, QFileDevice::Permissions());
        }
#else
        const QString unreadable = path("locked.txt");
        QVERIFY(WriteAll(unreadable, "x\r\n"));
        guitest::HeldFile held(unreadable);
        QVERIFY(held.ok());
#endif
        clickOpen(unreadable);

        QCOMPARE(platform->messages.size(), 1);
        const auto& box = platform->messages.first();
        QVERIFY(box.error);
        // The path in the message uses the platform's separators and the text ends with a full
        // stop, as ErrorBoxText adds.
        QCOMPARE(box.text, QStringLiteral("ファイル %1 は開けません.").arg(QDir::toNativeSeparators(unreadable)));
        QCOMPARE(box.title, QStringLiteral("ポムタロン乱数発生ツール"));
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        // The program goes on: the window still takes clicks.
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(rows(), 2);
    }

    // With 101 lines, only the first hundred load, in order, so row 99 is "c100", and the limit
    // note is shown once, not once per skipped line.
    void moreThanHundredCharactersShowTheLimitOnce()
    {
        QVERIFY(WriteAll(path("big.txt"), NamedLines(101)));
        clickOpen(path("big.txt"));
        QCOMPARE(rows(), 100);
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().title, QStringLiteral("エラー"));
        QCOMPARE(platform->messages.first().text,
                 QStringLiteral("キャラデータが１００人を超えています（リミットオーバー）\n"
                                "１００人目以降の読み込みをスキップします"));
        QCOMPARE(cell(99, 0), QStringLiteral("c100"));
    }

    // 99 loaded rows plus one added make exactly the hundred with no message; the next add leaves
    // 100 rows and shows the limit once.
    void addingStopsAtHundred()
    {
        QVERIFY(WriteAll(path("99.txt"), NamedLines(99)));
        clickOpen(path("99.txt"));
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(rows(), 100);
        QVERIFY(platform->messages.isEmpty());
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(rows(), 100);
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text,
                 QStringLiteral("１処理単位の上限は１００人までとなってます\n"
                                "１００人を超える場合はファイルを分けて管理してください"));
    }

    // A new row is named "No Name" and shows a single space in each slot, so the saved line is the
    // name, ten tab-separated spaces and CRLF; with no file opened, the dialog offers
    // CharList.txt.
    void addThenSaveWritesNoNameWithBlankSlots()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QVERIFY(button("BtSave")->isEnabled());
        QVERIFY(button("BtMakeNo")->isEnabled());
        QCOMPARE(cell(0, 3), QStringLiteral(" "));

        AnswerFileDialog(path("saved.txt"));
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->fileDialogs.last().fileName, QStringLiteral("CharList.txt"));
        QCOMPARE(ReadAll(path("saved.txt")), QByteArray("No Name\t \t \t \t \t \t \t \t \t \t \r\n"));

        // The next open offers the file just saved.
        AnswerFileDialog(std::nullopt);
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
        QCOMPARE(platform->fileDialogs.last().fileName, path("saved.txt"));
    }

    // A folder at the chosen path makes the file impossible to create: one error box names it, and
    // the folder is left a folder.
    void failedSaveShowsTheErrorBoxAndKeepsTheOldFile()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        const QString target = path("sub");
        QDir().mkpath(target);  // a folder where the file should go
        AnswerFileDialog(target);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, QStringLiteral("ファイル %1 を作成できません.").arg(QDir::toNativeSeparators(target)));
        QVERIFY(QFileInfo(target).isDir());
    }

    // Only a single file whose extension is txt, in any letter case, loads; a bare "txt" has no
    // extension, and two files at once are ignored.
    void droppedTxtFilesLoadInAnyCase_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("loads");
        QTest::newRow("lower case") << QStringList{QStringLiteral("a.txt")} << true;
        QTest::newRow("mixed case") << QStringList{QStringLiteral("b.TxT")} << true;
        QTest::newRow("other extension") << QStringList{QStringLiteral("c.csv")} << false;
        QTest::newRow("no extension") << QStringList{QStringLiteral("txt")} << false;
        QTest::newRow("two files")
            << QStringList{QStringLiteral("d.txt"), QStringLiteral("e.txt")} << false;
    }

    void droppedTxtFilesLoadInAnyCase()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, loads);
        QStringList files;
        for (const QString& name : names) {
            files.append(dir->filePath(name));
            QVERIFY(WriteAll(files.last(), "Dropped\t54321\r\n"));
        }
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        drop(files);
        // The added "No Name" row makes one row either way, so the name alone tells whether the
        // drop loaded.
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 0), loads ? QStringLiteral("Dropped") : QStringLiteral("No Name"));
        // A drop leaves both dialogs' names alone.
        AnswerFileDialog(std::nullopt);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->fileDialogs.last().fileName, QStringLiteral("CharList.txt"));
    }

    // The path grows by folder names until it is at least 300 characters long, and the drop must
    // still load the file at its end.
    void droppedLongPathIsUsedWhole()
    {
        QString deep = dir->path();
        while (deep.size() < 300)
            deep += QStringLiteral("/folder_with_a_long_name");
        QVERIFY(QDir().mkpath(deep));
        const QString file = deep + QStringLiteral("/roster.txt");
        QVERIFY(WriteAll(file, "Deep\t1\r\n"));
        drop({file});
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("Deep"));
    }

    // Only the name column is editable; an empty name and an emoji are each refused with one
    // message and leave "No Name", while 勇者① is kept and starts the saved line.
    void inPlaceNameEditKeepsNamesSavable()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        auto* listModel = model();
        const QModelIndex name = listModel->index(0, 0);
        QVERIFY(listModel->flags(name) & Qt::ItemIsEditable);
        QVERIFY(!(listModel->flags(listModel->index(0, 1)) & Qt::ItemIsEditable));

        QVERIFY(!listModel->setData(name, QString(), Qt::EditRole));
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        QVERIFY(!listModel->setData(name, QStringLiteral("😀"), Qt::EditRole));
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        QCOMPARE(platform->messages.size(), 2);

        QVERIFY(listModel->setData(name, QStringLiteral("勇者①"), Qt::EditRole));
        AnswerFileDialog(path("named.txt"));
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QVERIFY(ReadAll(path("named.txt")).startsWith("\x97\x45\x8e\xd2\x87\x40\t"));
    }

    // All eleven cells of a row without codes share the near-white background, and the name cell
    // also carries an icon.
    void cellsWithoutACodeAreNearWhite()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        for (int c = 0; c <= 10; ++c)
            QCOMPARE(model()->index(0, c).data(Qt::BackgroundRole).value<QColor>(),
                     QColor(254, 255, 255));
        QVERIFY(!model()->index(0, 0).data(Qt::DecorationRole).isNull());
    }

    // The exclusion file is written before the new window exists: the memo first shows its
    // built-in numbers, then the idle load replaces them with "11111" and "333" from the lines
    // "11111(a)", "22" and "333".
    void exclusionListIsLoadedOnceAtTheFirstIdleMoment()
    {
        // The window of init() already had its idle moment without a file.
        QCOMPARE(window->IdleRuns(), 1);
        window.reset();

        QVERIFY(WriteAll(dir->filePath(QStringLiteral("eliminate.txt")), "11111(a)\r\n22\r\n333\r\n"));
        createWindow();
        auto* memo = find<QPlainTextEdit>("MmDelNo");
        QCOMPARE(memo->toPlainText(), QStringLiteral("19367\n3004\n800\n47396\n1017\n379"));
        QTRY_COMPARE(window->IdleRuns(), 1);
        QCOMPARE(memo->toPlainText(), QStringLiteral("11111\n333"));

        // Rewriting the file later changes nothing, because the idle load has already run its one
        // time.
        QVERIFY(WriteAll(dir->filePath(QStringLiteral("eliminate.txt")), "44444\r\n"));
        QTest::qWait(50);
        QCOMPARE(window->IdleRuns(), 1);
        QCOMPARE(memo->toPlainText(), QStringLiteral("11111\n333"));
    }

    // A full stop is added only when the last character sorts after "."; "!" and ")" sort before
    // it and get none, while the digit in "(12" gets one, and an empty text stays empty.
    void errorBoxAppendsAFullStopAfterHigherCharacters_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("japanese") << QStringLiteral("開けません") << QStringLiteral("開けません.");
        QTest::newRow("letter") << QStringLiteral("bad") << QStringLiteral("bad.");
        QTest::newRow("full stop") << QStringLiteral("done.") << QStringLiteral("done.");
        QTest::newRow("bang sorts before") << QStringLiteral("stop!") << QStringLiteral("stop!");
        QTest::newRow("bracket") << QStringLiteral("(1)") << QStringLiteral("(1)");
        QTest::newRow("digit") << QStringLiteral("(12") << QStringLiteral("(12.");
        QTest::newRow("empty") << QString() << QString();
    }

    void errorBoxAppendsAFullStopAfterHigherCharacters()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(pykora::ErrorBoxText(message), shown);
    }

    // The window's own hit-result file, opened as a roster by any way in, is refused with the
    // error box that says what it is: its heading would become a character and a save would
    // write over the results. The roster and the file stay as they were.
    void hitResultFileIsNoRoster_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("open button") << QStringLiteral("open");
        QTest::newRow("dropped") << QStringLiteral("drop");
        QTest::newRow("given from outside") << QStringLiteral("given");
    }

    // everyNumberWins(5) makes every code a winner, so the hit-result save is enabled and writes a
    // file that starts with the heading line.
    void hitResultFileIsNoRoster()
    {
        QFETCH(QString, way);
        QVERIFY(WriteAll(path("roster.txt"), NamedLines(3)));
        clickOpen(path("roster.txt"));
        everyNumberWins(5);
        const QString hits = path("hits.txt");
        AnswerFileDialog(hits);
        QTest::mouseClick(button("BtSaveHit"), Qt::LeftButton);
        const QByteArray written = ReadAll(hits);
        QVERIFY(written.startsWith(QByteArray::fromStdString(std::string(pykora::HitResultsHeading())) + "\r\n"));
        QVERIFY(platform->messages.isEmpty());

        if (way == QStringLiteral("open")) {
            clickOpen(hits);
        } else if (way == QStringLiteral("drop")) {
            drop({hits});
        } else {
            // A file given from outside is refused through the event loop, so the test waits for
            // the message to arrive.
            window->OpenGivenFile(hits);
            QTRY_VERIFY(!platform->messages.isEmpty());
        }
        QCOMPARE(platform->messages.size(), 1);
        const MessageRecord& box = platform->messages.first();
        QVERIFY(box.error);
        QCOMPARE(box.text, QStringLiteral("ファイル %1 は「当選結果保存」で保存した当選結果のファイルで、名簿ファイルではありません.")
                               .arg(QDir::toNativeSeparators(hits)));
        // The roster keeps its three rows and its file name, and the results file keeps every byte
        // it had.
        QCOMPARE(rows(), 3);
        QCOMPARE(cell(2, 0), QStringLiteral("c3"));
        QCOMPARE(document->FileName(), path("roster.txt"));
        QCOMPARE(ReadAll(hits), written);
    }

    // A roster cut at the limit goes back over the file it was cut from, by any name of it,
    // only when the player says はい; いいえ, the default, leaves the file whole. Another file
    // is written without a question, and so is the file once it holds no more than a hundred.
    void savingOverTheFileARosterWasCutFrom_data()
    {
        QTest::addColumn<QString>("target"); // the file the save dialog gives
        QTest::addColumn<int>("answer");     // -1: no answer given, the default
        QTest::addColumn<int>("nameBytes");  // a long name makes a file counted off the event loop
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("the file, default answer") << QStringLiteral("big.txt") << -1 << 0 << true << false;
        QTest::newRow("the file, いいえ") << QStringLiteral("big.txt") << 0 << 0 << true << false;
        QTest::newRow("the file, はい") << QStringLiteral("big.txt") << 1 << 0 << true << true;
        QTest::newRow("another spelling of it") << QStringLiteral("sub/../big.txt") << -1 << 0 << true << false;
#ifdef Q_OS_UNIX
        QTest::newRow("a link to it") << QStringLiteral("link.txt") << -1 << 0 << true << false;
#endif
        QTest::newRow("a huge file, default answer") << QStringLiteral("big.txt") << -1 << 10000 << true << false;
        QTest::newRow("a huge file, はい") << QStringLiteral("big.txt") << 1 << 10000 << true << true;
        QTest::newRow("another file") << QStringLiteral("other.txt") << -1 << 0 << false << true;
    }

    // 150 lines are written, each name padded with nameBytes letters, so the open keeps 100 and
    // cuts 50 — the counts the question quotes.
    void savingOverTheFileARosterWasCutFrom()
    {
        QFETCH(QString, target);
        QFETCH(int, answer);
        QFETCH(int, nameBytes);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        QByteArray bytes;
        for (int i = 1; i <= 150; ++i)
            bytes += "c" + QByteArray::number(i) + QByteArray(nameBytes, 'n') + "\t11111\r\n";
        const QString big = path("big.txt");
        QVERIFY(WriteAll(big, bytes));
        QVERIFY(QDir().mkpath(path("sub")));
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(big, path("link.txt")));
#endif
        clickOpen(big);
        QCOMPARE(rows(), 100);
        QCOMPARE(platform->messages.size(), 1); // the note of the limit
        platform->messages.clear();

        // In the recorded answers, 0 is はい and 1 is いいえ; with no answer queued, the question falls
        // to its default, いいえ.
        if (answer >= 0)
            platform->answers.push_back(answer == 1 ? 0 : 1);
        const QString file = path(target);
        AnswerFileDialog(file);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);

        QVERIFY(platform->messages.isEmpty());
        if (asked) {
            QCOMPARE(platform->questions.size(), 1);
            const pykora::Question& question = platform->questions.first();
            QCOMPARE(question.buttons, (QStringList{QStringLiteral("はい"), QStringLiteral("いいえ")}));
            QCOMPARE(question.defaultButton, 1);
            QCOMPARE(question.escapeButton, 1);
            QCOMPARE(question.title, QStringLiteral("ポムタロン乱数発生ツール"));
            QCOMPARE(question.text, QStringLiteral("%1 には 150 人のキャラデータがあり、読み込んだのは最初の１００人だけです。\n"
                                                   "上書きすると１０１人目以降の 50 人分が失われます。\n\n上書きしますか？")
                                        .arg(QDir::toNativeSeparators(file)));
        } else {
            QVERIFY(platform->questions.isEmpty());
        }
        // The test waits for the window to be enabled again before reading files, since a large
        // file may still be being counted.
        QTRY_VERIFY(window->isEnabled());
        // Only "other.txt" is a different file; the other spelling and the link both name big.txt.
        const QString writtenTo = target == QStringLiteral("other.txt") ? file : big;
        if (written) {
            const QByteArray saved = ReadAll(writtenTo);
            // A written save holds exactly the hundred loaded rows, one CRLF each, starting from
            // c1.
            QCOMPARE(saved.count("\r\n"), 100);
            QVERIFY(saved.startsWith("c1"));
            QVERIFY(!document->IsModified());
        } else {
            QVERIFY(!QFileInfo::exists(path("other.txt")));
        }
        // The file the roster was cut from is whole unless the player let it be written.
        if (!written || writtenTo != big)
            QCOMPARE(ReadAll(big), bytes);

        // Once the file holds the hundred, saving over it again asks nothing.
        if (written && writtenTo == big) {
            platform->messages.clear();
            AnswerFileDialog(big);
            QTest::mouseClick(button("BtSave"), Qt::LeftButton);
            QVERIFY(platform->messages.isEmpty());
        }
    }

    // Where the rows were cut from is part of what a step brings back: undone to the cut
    // roster, a save over its file asks again; redone to another roster, it does not.
    void undoAndRedoBringBackWhereTheRosterWasCutFrom()
    {
        // Opening big and then small leaves two steps; Undo brings back the 100 rows cut from big,
        // so a save over big asks, and with no answer queued big keeps its 150 lines.
        const QString big = path("big.txt");
        QVERIFY(WriteAll(big, NamedLines(150)));
        QVERIFY(WriteAll(path("small.txt"), NamedLines(3)));
        clickOpen(big);
        clickOpen(path("small.txt"));
        platform->messages.clear();

        QVERIFY(document->Undo());
        QCOMPARE(rows(), 100);
        AnswerFileDialog(big);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->questions.size(), 1);
        QCOMPARE(ReadAll(big), NamedLines(150));

        platform->questions.clear();
        // Redo brings back the three rows of small.txt, which were not cut, so the save over big
        // asks nothing and leaves three lines there.
        QVERIFY(document->Redo());
        QCOMPARE(rows(), 3);
        AnswerFileDialog(big);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QVERIFY(platform->questions.isEmpty());
        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(ReadAll(big).count("\r\n"), 3);
    }

    // Seeding with 0 fixes the digits; the second call goes on in the same sequence, so it differs
    // from the first.
    void randomDigitsComeFromTheSeededSource()
    {
        document->Random().Seed(0);
        QCOMPARE(window->RandomDigits(5), QStringLiteral("68064"));
        QCOMPARE(window->RandomDigits(5), QStringLiteral("82616"));
    }
};

// QTEST_MAIN makes a full application because these tests need widgets; the moc include supplies
// the meta code for the Q_OBJECT class defined in this file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
