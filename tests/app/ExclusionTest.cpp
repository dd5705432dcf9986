// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ExclusionLoad.h"
#include "Filters.h"
#include "program/Program.h"
#include "document/RosterDocument.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "dialogs/ExclusionEditor.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/resource.h>
#endif

using guitest::ReadAll;
using guitest::WriteAll;
using pykora::ExclusionEditor;

namespace {

const QString kMainInitial = QStringLiteral("19367\n3004\n800\n47396\n1017\n379");
const QString kDialogInitial = QStringLiteral(
    "37564(皆殺し)\n11251(いい臭い)\n47396(第１回１等)\n1017(第１回２等)\n379(第１回３等)\n"
    "19367(第２回１等)\n3004(第２回２等)\n800(第２回３等)\n58846(第３回１等)\n1164(第３回２等)\n"
    "733(第３回３等)\n59163(ピコタロン)\n8447(ピコタロン)\n524(ピコタロン)");

// Runs the queued steps, one each time the dialog is shown, from inside its modal loop.
// A showing without a step, or a step that leaves the dialog open, is noted and the dialog
// is cancelled so that the test cannot hang.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(QDialog* dialog) : dialog_(dialog) { dialog_->installEventFilter(this); }

    void then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    int shown = 0;
    bool stray = false;
    bool pending() const { return !steps_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != dialog_ || event->type() != QEvent::Show)
            return false;
        ++shown;
        std::function<void()> step;
        if (!steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        QTimer::singleShot(0, this, [this, step] {
            if (step)
                step();
            if (!step || dialog_->isVisible()) {
                stray = true;
                dialog_->reject();
            }
        });
        return false;
    }

private:
    QDialog* dialog_;
    std::deque<std::function<void()>> steps_;
};

// A list long enough to reach the memos over several turns of the event loop: numbers with a
// note in Shift_JIS, now and then bytes no character stands for, and all thousand
// three-digit endings last, so that a part of the list leaves some endings free.
struct LongList {
    QByteArray bytes;
    QString mainText;
    QString dialogText;
    int lines = 0;
};

LongList MakeLongList()
{
    LongList list;
    QStringList entries;
    QStringList shown;
    const auto add = [&](const QByteArray& line) {
        list.bytes += line + "\r\n";
        shown.append(pykora::FromCp932(line.toStdString()));
        entries.append(QString::fromLatin1(line.left(line.indexOf(' '))));
        ++list.lines;
    };
    const QByteArray note =
        QByteArray::fromStdString(*pykora::ToCp932(QStringLiteral("前回の当選番号のメモ")));
    for (int i = 0; i < 19000; ++i)
        add(QByteArray::number(10000 + i * 7 % 90000) + ' ' +
            (i % 997 == 5 ? QByteArray("(\xff\xfe)") : note));
    for (int i = 0; i < 1000; ++i)
        add(QByteArray::number(i).rightJustified(3, '0') + ' ' + note);
    list.mainText = entries.join(QLatin1Char('\n'));
    list.dialogText = shown.join(QLatin1Char('\n'));
    return list;
}

} // namespace

class ExclusionTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    ExclusionEditor* dialog = nullptr;

    QString file() const { return dir->filePath(QStringLiteral("eliminate.txt")); }
    QPlainTextEdit* mainMemo() { return window->findChild<QPlainTextEdit*>(QStringLiteral("MmDelNo")); }
    QPlainTextEdit* dialogMemo() { return dialog->findChild<QPlainTextEdit*>(QStringLiteral("MmDelNo")); }
    QToolButton* saveButton() { return dialog->findChild<QToolButton*>(QStringLiteral("BtDelNoSave")); }

    // A new program run on the same folder: the window, its dialog, and the first idle moment.
    void start()
    {
        createWindow();
        dialog = new ExclusionEditor(window.get());
        window->SetDialogs(nullptr, dialog);
        showWindow(Wait::Idle);
    }

    // Runs the action in the turn after the list read at start has begun to reach the memos,
    // while they are still filling.
    void whileTheMemosFill(std::function<void()> action)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(mainMemo(), &QPlainTextEdit::textChanged, this, [this, connection, action] {
            if (window->IdleRuns() != 1)
                return;
            disconnect(*connection);
            QTimer::singleShot(0, this, action);
        });
    }

    // Clicks BtDelNoEdit; the driver's steps run while the dialog is up.
    void edit(DialogDriver& driver)
    {
        auto* button = window->findChild<QToolButton*>(QStringLiteral("BtDelNoEdit"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY2(!driver.stray, "the dialog showed without a step or a step left it open");
        QVERIFY(!driver.pending());
    }

    // A step that types the text into the dialog's memo and ends the dialog with the key
    // or the save button.
    std::function<void()> typeAndSave(const QString& text)
    {
        return [this, text] {
            QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog));
            dialogMemo()->setPlainText(text);
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        };
    }

private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        SetPauseScale(0);
    }

    void init()
    {
        setUp();
        // A long list then takes many turns of the event loop to fill, however fast the machine.
        platform->fillSlice = std::chrono::nanoseconds(0);
    }

    void cleanup() { tearDown(); }

    void withoutAFileTheTwoMemosKeepTheirDifferentInitialLines()
    {
        start();
        QCOMPARE(mainMemo()->toPlainText(), kMainInitial);
        QCOMPARE(dialogMemo()->toPlainText(), kDialogInitial);
        QCOMPARE(dialog->MemoLines().size(), 14);
        QVERIFY(platform->messages.isEmpty());
        // No file is no fault: a first start.
        QCOMPARE(find<QStatusBar>("StatusBar")->currentMessage(), QString());
    }

    void theFileIsReadAtStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("dialog");
        // What the status line says after the file's name when the file gives no entry.
        QTest::addColumn<QString>("notice");
        const QString noLine = QStringLiteral("には3〜5桁の数字で始まる行がありません。除外する番号はありません");
        QTest::newRow("zero bytes") << QByteArray() << kMainInitial << kDialogInitial
                                    << QStringLiteral("は空のファイルです。初期の除外番号6件を使います");
        QTest::newRow("one empty line") << QByteArray("\r\n") << QString() << QString() << noLine;
        QTest::newRow("only invalid lines") << QByteArray("12(x)\r\n123456\r\n") << QString() << QString() << noLine;
        QTest::newRow("a program") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\n12345\n", 17) << QString() << QString()
                                   << QStringLiteral("はテキストではなく、バイナリデータのファイルです。除外する番号はありません");
        // "37564(皆殺し)" in CP932; a blank first, two digits, six digits and full-width
        // digits are dropped; a leading zero is kept.
        QTest::newRow("comments and invalid lines")
            << QByteArray("37564(\x8a\x46\x8e\x45\x82\xb5)\r\n 800\r\n12(x)\r\n123456\r\n"
                          "\x82\x4f\x82\x50\x82\x51\r\n01234\r\n800\r\n")
            << QStringLiteral("37564\n01234\n800") << QStringLiteral("37564(皆殺し)\n01234\n800") << QString();
        QTest::newRow("LF, CR and no final line end")
            << QByteArray("11111a\n22222\r333") << QStringLiteral("11111\n22222\n333")
            << QStringLiteral("11111a\n22222\n333") << QString();
        QTest::newRow("NUL ends the text") << QByteArray("11111\r\n2222\0\r\n33333\r\n", 20)
                                           << QStringLiteral("11111\n2222") << QStringLiteral("11111\n2222")
                                           << QString();
        QTest::newRow("byte-order mark spoils the first line")
            << QByteArray("\xEF\xBB\xBF"
                          "12345\r\n67890\r\n")
            << QStringLiteral("67890") << QStringLiteral("67890") << QString();
    }

    void theFileIsReadAtStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, main);
        QFETCH(QString, dialog);
        QFETCH(QString, notice);
        QVERIFY(WriteAll(file(), bytes));
        start();
        QCOMPARE(mainMemo()->toPlainText(), main);
        QCOMPARE(dialogMemo()->toPlainText(), dialog);
        QVERIFY(platform->messages.isEmpty());
        // A list that puts no entry of its own in force is told of where the player looks.
        QCOMPARE(find<QStatusBar>("StatusBar")->currentMessage(),
                 notice.isEmpty() ? QString()
                                  : QStringLiteral("除外リスト %1 %2").arg(QDir::toNativeSeparators(file()), notice));
        // Reading never writes.
        QCOMPARE(ReadAll(file()), bytes);
    }

    void aLongListReachesBothMemosWhole()
    {
        const LongList list = MakeLongList();
        QVERIFY(WriteAll(file(), list.bytes));
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        QCOMPARE(mainMemo()->blockCount(), list.lines);
        QCOMPARE(mainMemo()->toPlainText(), list.mainText);
        QCOMPARE(dialogMemo()->toPlainText(), list.dialogText);
        // Filled as setPlainText would leave it: editable, nothing to undo, saving on.
        QVERIFY(!dialogMemo()->isReadOnly());
        QVERIFY(!dialogMemo()->document()->isUndoAvailable());
        QVERIFY(saveButton()->isEnabled());
        QVERIFY(platform->messages.isEmpty());
    }

    void generationStartedWhileTheListFillsExcludesAllOfIt()
    {
        const LongList list = MakeLongList();
        QVERIFY(WriteAll(file(), list.bytes));
        createWindow();
        dialog = new ExclusionEditor(window.get());
        window->SetDialogs(nullptr, dialog);
        int linesAtClick = -1;
        bool generated = false;
        whileTheMemosFill([&] {
            linesAtClick = mainMemo()->blockCount();
            QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtNew")), Qt::LeftButton);
            window->findChild<QCheckBox*>(QStringLiteral("CbOldPom"))->setChecked(true);
            QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtMakeNo")), Qt::LeftButton);
            generated = true;
        });
        showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(generated, 60000);
        QVERIFY(window->isEnabled());
        // The memo did not hold the last lines yet, which leave no ending free: every slot
        // took its thousandth candidate.
        QVERIFY2(linesAtClick < list.lines, qPrintable(QString::number(linesAtClick)));
        QCOMPARE(document->StatusText(),
                 QStringLiteral(" オプション条件により 10000 回乱数を再生成しました。"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        QCOMPARE(mainMemo()->toPlainText(), list.mainText);
    }

    void closingTheWindowWhileTheListIsReadOrFillsIsSafe_data()
    {
        QTest::addColumn<bool>("filling");
        QTest::newRow("while reading") << false;
        QTest::newRow("while filling") << true;
    }

    void closingTheWindowWhileTheListIsReadOrFillsIsSafe()
    {
        QFETCH(bool, filling);
        const LongList list = MakeLongList();
        QVERIFY(WriteAll(file(), list.bytes));
        createWindow();
        dialog = new ExclusionEditor(window.get());
        window->SetDialogs(nullptr, dialog);
        bool closed = false;
        if (filling)
            whileTheMemosFill([&] {
                QVERIFY(window->ExclusionMemosFilling());
                window.reset();
                closed = true;
            });
        showWindow();
        if (!filling) {
            window.reset();
            closed = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(closed, 60000);
        // Whatever was still queued for the window runs now, or not at all.
        QTest::qWait(100);
        QCOMPARE(ReadAll(file()), list.bytes);
    }

    // A hostile "eliminate.txt" of millions of short valid lines takes seconds to read and
    // make ready. A window closed meanwhile calls the work off wherever it is, so the program
    // ends at once rather than holding on (and holding the single-instance lock) until the list
    // is ready. The work is held at a chosen step of its own until the window is closed; the
    // close must call it off there, with no step made after it. (How long such a close takes
    // is measured by bench/WindowBlock.cpp.)
    void closingDuringTheLoadOfAHugeListEndsItAtOnce_data()
    {
        QTest::addColumn<double>("into"); // how far into the load, as a part of its steps
        QTest::newRow("right after the start") << 0.0;
        QTest::newRow("midway, reading the file") << 0.3;
        QTest::newRow("near the end, making the view") << 0.9;
    }

    void closingDuringTheLoadOfAHugeListEndsItAtOnce()
    {
        QFETCH(double, into);
        QVERIFY(WriteAll(file(), QByteArray("123\n").repeated(2'000'000)));
        // The steps of the whole load: the blocks of the file, then the stretches of lines.
        int whole = 0;
        {
            pykora::ExclusionLoad load(pykora::ToPath(file()), [] {}, [&](const pykora::WorkStop&) { ++whole; });
            QVERIFY(load.Take());
        }
        QVERIFY2(whole > 20, qPrintable(QString::number(whole)));
        const int at = 1 + static_cast<int>(into * (whole - 1));

        std::atomic<int> steps{0};
        std::atomic<int> afterTheClose{0};
        std::atomic<bool> held{false};
        std::atomic<bool> neverCalledOff{false};
        createWindow();
        window->SetExclusionLoadWatcher([&](const pykora::WorkStop& stop) {
            if (stop.Requested()) {
                ++afterTheClose;
                return;
            }
            if (++steps != at)
                return;
            held = true;
            // A minute at most: a close that waits for the work fails here rather than hangs.
            for (int i = 0; i < 6000 && !stop.Requested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            neverCalledOff = !stop.Requested();
        });
        showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(held, 60000);
        QCOMPARE(window->IdleRuns(), 0);
        QVERIFY(window->ExclusionListLoading());
        QVERIFY(window->close());
        window.reset();
        QVERIFY2(!neverCalledOff, "the close waited for the work instead of calling it off");
        QCOMPARE(steps.load(), at);
        QCOMPARE(afterTheClose.load(), 0);
    }

    void theDialogOpenedWhileItFillsSavesOnlyTheWholeList_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("save after an edit") << QStringLiteral("save");
        QTest::newRow("escape while filling") << QStringLiteral("escape now");
        QTest::newRow("escape after an edit") << QStringLiteral("escape");
    }

    void theDialogOpenedWhileItFillsSavesOnlyTheWholeList()
    {
        QFETCH(QString, ending);
        const bool save = ending == QStringLiteral("save");
        const LongList list = MakeLongList();
        QVERIFY(WriteAll(file(), list.bytes));
        createWindow();
        dialog = new ExclusionEditor(window.get());
        window->SetDialogs(nullptr, dialog);
        DialogDriver driver(dialog);
        driver.then([&] {
            QVERIFY(dialog->MemoFilling());
            QVERIFY(dialogMemo()->isReadOnly());
            QVERIFY(!saveButton()->isEnabled());
            // A click on the button now does nothing.
            saveButton()->setEnabled(true);
            QTest::mouseClick(saveButton(), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            if (ending == QStringLiteral("escape now")) {
                QTest::keyClick(dialogMemo(), Qt::Key_Escape);
                return;
            }
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->MemoFilling(), 60000);
            QVERIFY(saveButton()->isEnabled());
            QVERIFY(!dialogMemo()->isReadOnly());
            dialogMemo()->appendPlainText(QStringLiteral("4444(追加)"));
            if (save)
                QTest::mouseClick(saveButton(), Qt::LeftButton);
            else
                QTest::keyClick(dialogMemo(), Qt::Key_Escape);
        });
        bool clicked = false;
        whileTheMemosFill([&] {
            clicked = true;
            QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtDelNoEdit")), Qt::LeftButton);
        });
        showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 60000);
        QVERIFY(!dialog->isVisible());
        QVERIFY2(!driver.stray, "the dialog showed without a step or a step left it open");
        QVERIFY(platform->messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        if (save) {
            // Lines left as they were keep their bytes, those no character stands for too.
            QCOMPARE(ReadAll(file()), list.bytes + QByteArray("4444(\x92\xc7\x89\xc1)\r\n"));
            QCOMPARE(mainMemo()->toPlainText(), list.mainText + QStringLiteral("\n4444"));
            QCOMPARE(dialogMemo()->toPlainText(), list.dialogText + QStringLiteral("\n4444(追加)"));
        } else {
            QCOMPARE(ReadAll(file()), list.bytes);
            QCOMPARE(mainMemo()->toPlainText(), list.mainText);
            QCOMPARE(dialogMemo()->toPlainText(), list.dialogText);
        }
    }

    // A list longer than the memos show: both show its first lines and the player is told
    // how many are not shown; every line stays in force, and a save writes the lines not shown
    // back as they were, after those the dialog gave back.
    void aListTooLongToShowStaysWholeAndIsSavedAsGiven()
    {
        const int shown = static_cast<int>(pykora::kShownExclusionLines);
        QByteArray first;
        for (int i = 0; i < shown; ++i)
            first += QByteArray::number(10000 + i) + "(\x83\x81\x83\x82)\r\n";
        // The lines not shown hold every three-digit ending, and bytes no character stands for.
        QByteArray rest;
        for (int i = 0; i < 1000; ++i)
            rest += QByteArray::number(i).rightJustified(3, '0') + " \xff\xfe\r\n";
        QVERIFY(WriteAll(file(), first + rest));
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        QCOMPARE(mainMemo()->blockCount(), shown);
        QCOMPARE(dialogMemo()->blockCount(), shown);
        QCOMPARE(dialogMemo()->document()->lastBlock().text(), QStringLiteral("%1(メモ)").arg(10000 + shown - 1));
        QVERIFY(find<QStatusBar>("StatusBar")->currentMessage().contains(
            QLocale(QLocale::Japanese).toString(shown + 1000) + QStringLiteral("件")));
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("LbNotShown"));
        QVERIFY(note && !note->isHidden());
        QVERIFY(note->text().contains(QStringLiteral("1,000行")));

        // In force whole: the endings not shown leave no number free.
        QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtNew")), Qt::LeftButton);
        window->findChild<QCheckBox*>(QStringLiteral("CbOldPom"))->setChecked(true);
        QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtMakeNo")), Qt::LeftButton);
        QTRY_VERIFY(window->isEnabled());
        QCOMPARE(document->StatusText(), QStringLiteral(" オプション条件により 10000 回乱数を再生成しました。"));

        // Saved unchanged: the file as it was.
        {
            DialogDriver driver(dialog);
            driver.then([this] { QTest::mouseClick(saveButton(), Qt::LeftButton); });
            edit(driver);
        }
        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(ReadAll(file()), first + rest);

        // The first line taken out and one added at the end of those shown.
        {
            DialogDriver again(dialog);
            again.then([this] {
                QTextCursor cursor(dialogMemo()->document());
                cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                dialogMemo()->appendPlainText(QStringLiteral("4444(追加)"));
                QTest::mouseClick(saveButton(), Qt::LeftButton);
            });
            edit(again);
        }
        const QByteArray edited = first.mid(first.indexOf('\n') + 1) + "4444(\x92\xc7\x89\xc1)\r\n" + rest;
        QCOMPARE(ReadAll(file()), edited);
        QVERIFY(mainMemo()->toPlainText().startsWith(QStringLiteral("10001\n10002\n")));
        QCOMPARE(dialogMemo()->document()->lastBlock().text(), QStringLiteral("4444(追加)"));
        QVERIFY(note->text().contains(QStringLiteral("1,000行")));

        // The next start reads what was written.
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        DialogDriver unchanged(dialog);
        unchanged.then([this] { QTest::mouseClick(saveButton(), Qt::LeftButton); });
        edit(unchanged);
        QCOMPARE(ReadAll(file()), edited);
    }

    // A line too long to show ends what the dialog shows; it and the lines after it stay in
    // force and in the file as they were, while the main memo shows their entries.
    void aLineTooLongToShowIsKeptWhole()
    {
        const QByteArray rest = "12345" + QByteArray(100000, '\xff') + "\r\n22222(x)\r\n";
        QVERIFY(WriteAll(file(), "333(a)\r\n" + rest));
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!window->ExclusionMemosFilling(), 60000);
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("333\n12345\n22222"));
        QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("333(a)"));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("LbNotShown"))->text().contains(QStringLiteral("2行")));
        DialogDriver driver(dialog);
        driver.then(typeAndSave(QStringLiteral("444(b)")));
        edit(driver);
        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(ReadAll(file()), "444(b)\r\n" + rest);
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("444\n12345\n22222"));
        QVERIFY(document->Exclusions().IsExcludedNumber("12345"));
        QVERIFY(!document->Exclusions().IsExcludedNumber("10333"));
    }

    void escapeRestoresTheMemoAndWritesNothing()
    {
        start();
        DialogDriver driver(dialog);
        driver.then([this] {
            QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog));
            QCOMPARE(dialogMemo()->toPlainText(), kDialogInitial);
            dialogMemo()->setFocus();
            dialogMemo()->selectAll();
            QTest::keyClicks(dialogMemo(), QStringLiteral("777"));
            // Other keys reach the memo.
            QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("777"));
            QTest::keyClick(dialogMemo(), Qt::Key_Escape);
        });
        edit(driver);
        QCOMPARE(driver.shown, 1);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(dialogMemo()->toPlainText(), kDialogInitial);
        QCOMPARE(mainMemo()->toPlainText(), kMainInitial);
        QVERIFY(!QFileInfo::exists(file()));
        QVERIFY(platform->messages.isEmpty());
    }

    void closingTheDialogAlsoRestores()
    {
        QVERIFY(WriteAll(file(), "11111(x)\r\n"));
        start();
        DialogDriver driver(dialog);
        driver.then([this] {
            dialogMemo()->setPlainText(QStringLiteral("22222"));
            dialog->close();
        });
        edit(driver);
        QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("11111(x)"));
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("11111"));
        QCOMPARE(ReadAll(file()), QByteArray("11111(x)\r\n"));
    }

    void saveAppliesWritesAndSurvivesARestart()
    {
        start();
        DialogDriver driver(dialog);
        driver.then(typeAndSave(QStringLiteral("37564(皆殺し)\n12(x)\n 800\n１２３\n01234\n\n800\n123456")));
        edit(driver);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("37564\n01234\n800"));
        QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("37564(皆殺し)\n01234\n800"));
        const QByteArray written("37564(\x8a\x46\x8e\x45\x82\xb5)\r\n01234\r\n800\r\n");
        QCOMPARE(ReadAll(file()), written);
        QVERIFY(platform->messages.isEmpty());
        // In force for generation, in place of the six entries the window started with.
        QVERIFY(document->Exclusions().IsExcludedNumber("01234"));
        QVERIFY(!document->Exclusions().IsExcludedNumber("19367"));

        start();
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("37564\n01234\n800"));
        QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("37564(皆殺し)\n01234\n800"));
        QCOMPARE(ReadAll(file()), written);

        // The next edit starts from the applied lines.
        DialogDriver again(dialog);
        again.then([this] {
            QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("37564(皆殺し)\n01234\n800"));
            dialogMemo()->appendPlainText(QStringLiteral("4444(追加)"));
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        });
        edit(again);
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("37564\n01234\n800\n4444"));
        QCOMPARE(ReadAll(file()), written + QByteArray("4444(\x92\xc7\x89\xc1)\r\n"));
    }

    // The dialog only collects: it is given the lines in force and hands back those to keep,
    // as the file's bytes, leaving it to the window to put them in force and write them.
    void theDialogHandsBackTheLinesToKeep()
    {
        ExclusionEditor alone;
        auto* memo = alone.findChild<QPlainTextEdit*>(QStringLiteral("MmDelNo"));
        const std::vector<std::pair<QString, std::string>> given{
            {pykora::FromCp932("22222(\xff)"), "22222(\xff)"}, {QStringLiteral("333"), "333"}};
        const QString text = given[0].first + QLatin1Char('\n') + given[1].first;

        DialogDriver driver(&alone);
        driver.then([&] {
            QCOMPARE(memo->toPlainText(), text);
            memo->appendPlainText(QStringLiteral("12345(メモ)\nnot a number\n678"));
            QTest::mouseClick(alone.findChild<QToolButton*>(QStringLiteral("BtDelNoSave")), Qt::LeftButton);
        });
        const std::optional<std::vector<std::string>> kept = alone.Edit(given, text, *platform);
        QVERIFY(!driver.stray);
        QVERIFY(kept);
        // The line left as it was keeps its bytes; the invalid line is not kept.
        const std::vector<std::string> expected{"22222(\xff)", "333", "12345(\x83\x81\x83\x82)", "678"};
        QVERIFY(*kept == expected);
        QVERIFY(platform->messages.isEmpty());

        // Esc hands back nothing, and the dialog shows the lines it was given again.
        DialogDriver esc(&alone);
        esc.then([&] {
            memo->setPlainText(QStringLiteral("11111"));
            QTest::keyClick(&alone, Qt::Key_Escape);
        });
        QVERIFY(!alone.Edit(given, text, *platform));
        QVERIFY(!esc.stray);
        QCOMPARE(memo->toPlainText(), text);
    }

    // An installed copy keeps the list in the user's data folder, which need not exist yet.
    void saveCreatesTheDataFolderOfAnInstalledCopy()
    {
        const QString data = dir->filePath(QStringLiteral("home/.local/share/Pykora"));
        const auto startInstalled = [&] {
            createWindow();
            window->SetExclusionFolder(pykora::ToPath(data));
            dialog = new ExclusionEditor(window.get());
            window->SetDialogs(nullptr, dialog);
            showWindow(Wait::Idle);
        };
        startInstalled();
        DialogDriver driver(dialog);
        driver.then(typeAndSave(QStringLiteral("4444(追加)\n555")));
        edit(driver);
        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(ReadAll(data + QStringLiteral("/eliminate.txt")), QByteArray("4444(\x92\xc7\x89\xc1)\r\n555\r\n"));

        startInstalled();
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("4444\n555"));
    }

    void savingNothingValidEmptiesTheListAndTheNextStartShowsTheInitialLines()
    {
        QVERIFY(WriteAll(file(), "55555\r\n"));
        start();
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("55555"));
        DialogDriver driver(dialog);
        driver.then(typeAndSave(QStringLiteral("12\nabc")));
        edit(driver);
        QCOMPARE(mainMemo()->toPlainText(), QString());
        QCOMPARE(dialogMemo()->toPlainText(), QString());
        QVERIFY(QFileInfo::exists(file()));
        QCOMPARE(ReadAll(file()), QByteArray());

        start();
        QCOMPARE(mainMemo()->toPlainText(), kMainInitial);
        QCOMPARE(dialogMemo()->toPlainText(), kDialogInitial);
    }

    void aLineTheFileCannotHoldIsRefusedAndTheDialogComesBack()
    {
        start();
        DialogDriver driver(dialog);
        const QString typed = QStringLiteral("12345(😀)\n800");
        driver.then(typeAndSave(typed));
        driver.then([this, typed] {
            // Back in the dialog with the text as typed; nothing applied or written yet.
            QCOMPARE(dialogMemo()->toPlainText(), typed);
            QCOMPARE(mainMemo()->toPlainText(), kMainInitial);
            QVERIFY(!QFileInfo::exists(file()));
            // An invalid line that the file cannot hold simply vanishes, as invalid lines do.
            dialogMemo()->setPlainText(QStringLiteral("12345(笑)\n😀\n800"));
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        });
        edit(driver);
        QCOMPARE(driver.shown, 2);
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().title, QStringLiteral("エラー"));
        QVERIFY(platform->messages.first().text.contains(QStringLiteral("12345(😀)")));
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("12345\n800"));
        QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("12345(笑)\n800"));
        QCOMPARE(ReadAll(file()), QByteArray("12345(\x8f\xce)\r\n800\r\n"));
    }

    void linesLeftAsTheyWereKeepTheirBytesWhateverTheyHold()
    {
        // A hand-edited file: bytes Shift_JIS cannot decode, and a character that has two
        // codes (an IBM extension kept in the NEC rows), which encoding would not give back.
        const QByteArray kept("22222(\xff\xfe)\r\n33333(\x85\x40)\r\n44444(\xee\xef)\r\n55555(ok)\r\n");
        QVERIFY(WriteAll(file(), kept));
        start();
        DialogDriver driver(dialog);
        driver.then([this] {
            dialogMemo()->appendPlainText(QStringLiteral("66666(追加)"));
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        });
        edit(driver);
        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("22222\n33333\n44444\n55555\n66666"));
        QCOMPARE(ReadAll(file()), kept + QByteArray("66666(\x92\xc7\x89\xc1)\r\n"));
    }

    void cancellingAfterARefusalRestoresTheTextBeforeTheEdit()
    {
        start();
        DialogDriver driver(dialog);
        driver.then(typeAndSave(QStringLiteral("12345(😀)")));
        driver.then([this] { QTest::keyClick(dialogMemo(), Qt::Key_Escape); });
        edit(driver);
        QCOMPARE(driver.shown, 2);
        QCOMPARE(dialogMemo()->toPlainText(), kDialogInitial);
        QCOMPARE(mainMemo()->toPlainText(), kMainInitial);
        QVERIFY(!QFileInfo::exists(file()));
    }

    void aFailedWriteShowsTheErrorBoxAndKeepsTheOldFile()
    {
        QVERIFY(WriteAll(file(), "11111\r\n"));
        start();

#ifdef Q_OS_UNIX
        // No file may grow past one byte while the dialog saves, root or not.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit tiny = saved;
        tiny.rlim_cur = 1;
        auto* previous = signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
#else
        // Another program holds the file: Windows refuses to replace it.
        guitest::HeldFile held(file());
        QVERIFY(held.ok());
#endif

        DialogDriver driver(dialog);
        driver.then(typeAndSave(QStringLiteral("22222(new)\n33333")));
        edit(driver);

#ifdef Q_OS_UNIX
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
#else
        held.release();
#endif

        QCOMPARE(platform->messages.size(), 1);
        QVERIFY(platform->messages.first().error);
        QCOMPARE(platform->messages.first().text,
                 QStringLiteral("ファイル %1 を作成できません.").arg(QDir::toNativeSeparators(file())));
        QCOMPARE(ReadAll(file()), QByteArray("11111\r\n"));
        // The list was applied before the write failed.
        QCOMPARE(mainMemo()->toPlainText(), QStringLiteral("22222\n33333"));
        QCOMPARE(dialogMemo()->toPlainText(), QStringLiteral("22222(new)\n33333"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("eliminate.txt")});
    }

    void theDialogKeepsItsEdgesWhenResized()
    {
        start();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("除外番号編集"));
        QCOMPARE(dialog->minimumSize(), QSize(472, 333));
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->size(), QSize(472, 333));
        auto at = [this](const char* name) {
            return dialog->findChild<QWidget*>(QString::fromLatin1(name))->geometry();
        };
        QCOMPARE(at("MmDelNo"), QRect(8, 8, 269, 319));
        QCOMPARE(at("BtDelNoSave"), QRect(288, 290, 181, 37));

        dialog->resize(572, 383);
        QTRY_COMPARE(dialog->size(), QSize(572, 383));
        QCOMPARE(at("PnlList"), QRect(0, 0, 572, 383));
        QCOMPARE(at("MmDelNo"), QRect(8, 8, 369, 369));
        QCOMPARE(at("BtDelNoSave"), QRect(388, 340, 181, 37));
        QCOMPARE(at("LbMsg1"), QRect(384, 10, 70, 16));
        QCOMPARE(at("MmMsg2"), QRect(388, 120, 175, 73));
        QCOMPARE(at("LbMsg4"), QRect(396, 211, 158, 16));
        dialog->hide();
    }
};

QTEST_MAIN(ExclusionTest)
#include "ExclusionTest.moc"
