// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of the roster through the real window, and the recovery copy on closing.
#include "Locations.h"
#include "program/Program.h"
#include "Recovery.h"
#include "Roster.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"
#include "document/RosterDocument.h"
#include "Generation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <array>
#include <functional>
#include <string>

namespace {

const QColor kNoPrize(254, 255, 255);
const QColor kFifth(0, 255, 255);

} // namespace

class UndoTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    pykora::CharacterEditor* editor = nullptr;

    QTreeView* list() const { return find<QTreeView>("LvList"); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // The keys as the user presses them, with the list holding the focus.
    void undo() { QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier); }
    void redoY() { QTest::keyClick(list(), Qt::Key_Y, Qt::ControlModifier); }
    void redoShiftZ() { QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    QStringList rowTexts() const
    {
        QStringList texts;
        for (int r = 0; r < rows(); ++r) {
            QStringList cells;
            for (int c = 0; c <= pykora::kSlotCount; ++c)
                cells << cell(r, c);
            texts << cells.join(QLatin1Char('|'));
        }
        return texts;
    }

    QString writeRoster(const char* name, const QByteArray& bytes)
    {
        const QString file = path(name);
        if (!guitest::WriteAll(file, bytes))
            qFatal("cannot write %s", name);
        return file;
    }

    QDir recoveryDir() const
    {
        return QDir(pykora::FromPath(pykora::RecoveryFolder(pykora::UserDataFolder())));
    }
    QStringList recoveryCopies() const { return recoveryDir().entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        SetPauseScale(0);
    }

    void init()
    {
        setUp();
        createWindow();
        editor = new pykora::CharacterEditor(*platform, window.get());
        window->SetDialogs(editor, nullptr);
        showWindow(Wait::Idle);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        list()->setFocus();
    }

    void cleanup()
    {
        SetPauseScale(0);
        tearDown();
    }

    // What a step keeps of the rows comes back byte for byte: names of any length and bytes,
    // empty and odd slots, check marks.
    void snapshotsKeepEveryByte()
    {
        pykora::Roster rows(3);
        rows[0].name = std::string(300, '\x83');
        rows[0].orbs[0] = "12345";
        rows[0].checked = true;
        rows[1].name = std::string("a\0b\xff", 4);
        rows[1].orbs[9] = std::string(200, '7');
        rows[2].name = "No Name";
        rows[2].orbs.fill(" ");
        const pykora::RosterSnapshot snapshot = pykora::RosterSnapshot::Of(rows);
        QCOMPARE(snapshot.RowCount(), std::size_t(3));
        QVERIFY(snapshot.Rows() == rows);
        QVERIFY(pykora::RosterSnapshot::Of({}).Rows().empty());
    }

    // A generation changes numbers alone: the opening and 99 runs over a full roster of long
    // names are a hundred steps, none given up for the names they hold.
    void runsOverLongNamesKeepEveryStep()
    {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i)
            bytes += QByteArray(40000, 'n') + QByteArray::number(i) + "\t\t\t\t\t\t\t\t\t\t\r\n";
        AnswerFileDialog(writeRoster("long.txt", bytes));
        click("BtOpen");
        for (int i = 0; i < 99; ++i)
            QVERIFY(document->Generate(pykora::GenerationOptions{}, {}).outcome ==
                    pykora::GenerationOutcome::Completed);
        QCOMPARE(document->UndoCount(), 100);
        for (int i = 0; i < 99; ++i)
            QVERIFY(document->Undo());
        QCOMPARE(document->UndoText(), QStringLiteral("開く"));
        QVERIFY(!document->IsModified());
        QCOMPARE(cell(99, 1), QString());
    }

    // Past its budget the history lets its oldest steps go, the newest always stays, and a
    // roster whose saved state went with them counts as changed.
    void theOldestStepsGoPastTheBudget()
    {
        const QString a = writeRoster("a.txt", QByteArray(10000, 'a') + "\t11111\r\n");
        const QString b = writeRoster("b.txt", QByteArray(10000, 'b') + "\t22222\r\n");
        const QString c = writeRoster("c.txt", QByteArray(30000, 'c') + "\t33333\r\n");
        document->SetUndoBudget(25000);
        for (const QString& file : {a, b}) {
            AnswerFileDialog(file);
            click("BtOpen");
        }
        // Two names of 10,000 bytes fit.
        QCOMPARE(document->UndoCount(), 2);
        click("BtNew");
        QCOMPARE(document->UndoCount(), 3);
        QVERIFY(document->IsModified());
        // A step that alone passes the budget stays, the only one.
        AnswerFileDialog(c);
        click("BtOpen");
        QCOMPARE(document->UndoCount(), 1);
        QVERIFY(!document->IsModified());
        undo();
        QCOMPARE(rows(), 2);
        QCOMPARE(cell(1, 0), QStringLiteral("No Name"));
        QVERIFY(!document->CanUndo());
        QVERIFY(document->IsModified());
        redoY();
        QCOMPARE(cell(0, 1), QStringLiteral("33333"));
        QVERIFY(!document->IsModified());
    }

    void generationRunIsOneStepWithItsStatusLine()
    {
        for (int i = 0; i < 3; ++i)
            click("BtNew");
        click("BtMakeNo");
        const QStringList first = rowTexts();
        const QString firstStatus = statusText();
        QVERIFY(firstStatus.contains(QStringLiteral("回乱数を再生成しました")));
        document->SetStatusText(QStringLiteral("between"));
        click("BtMakeNo");
        const QStringList second = rowTexts();
        QVERIFY(second != first);

        undo();
        QCOMPARE(rowTexts(), first);
        QCOMPARE(statusText(), QStringLiteral("between"));
        undo();
        QCOMPARE(cell(2, 10), QStringLiteral(" "));
        QCOMPARE(statusText(), QString());
        redoY();
        QCOMPARE(rowTexts(), first);
        QCOMPARE(statusText(), firstStatus);
        redoShiftZ();
        QCOMPARE(rowTexts(), second);
        QVERIFY(statusText().contains(QStringLiteral("回乱数を再生成しました")));
    }

    void addingACharacterIsOneStep()
    {
        click("BtNew");
        click("BtNew");
        QCOMPARE(rows(), 2);
        undo();
        QCOMPARE(rows(), 1);
        undo();
        QCOMPARE(rows(), 0);
        // Nothing more to take back.
        undo();
        QCOMPARE(rows(), 0);
        redoY();
        redoY();
        QCOMPARE(rows(), 2);
        QCOMPARE(cell(1, 0), QStringLiteral("No Name"));
    }

    void editorOkIsOneStep()
    {
        click("BtNew");
        const QStringList before = rowTexts();
        const QRect rect = list()->visualRect(model()->index(0, 1));
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(editor->isVisible());
            editor->findChild<QLineEdit*>(QStringLiteral("EdChar"))->setText(QStringLiteral("Alice"));
            for (int i = 1; i <= 10; ++i)
                editor->findChild<QLineEdit*>(QStringLiteral("EdOrbNo%1").arg(i, 2, 10, QLatin1Char('0')))
                    ->setText(QStringLiteral("%1").arg(i * 1111, 5, 10, QLatin1Char('0')));
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("BtUpdate")), Qt::LeftButton);
        });
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!editor->isVisible());
        QCOMPARE(cell(0, 0), QStringLiteral("Alice"));
        QCOMPARE(cell(0, 10), QStringLiteral("11110"));

        // The offscreen platform does not hand the focus back by itself.
        QApplication::setActiveWindow(window.get());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window.get()));
        list()->setFocus();
        undo();
        QCOMPARE(rowTexts(), before);
        redoShiftZ();
        QCOMPARE(cell(0, 0), QStringLiteral("Alice"));
        QCOMPARE(cell(0, 1), QStringLiteral("01111"));
    }

    // What Ctrl+Z takes back, as both READMEs and the list's hint say it: in a box, first that
    // box's typing (made after the roster's last change); elsewhere the roster's last step,
    // the typing in the boxes left as it is. The issue's way: an edit, ",66" typed into the
    // 4等 box, a click on the list, Ctrl+Z.
    void undoTakesBackTheBoxsTypingInTheBoxAndTheRosterElsewhere()
    {
        click("BtNew");
        const QStringList added = rowTexts();
        const QRect rect = list()->visualRect(model()->index(0, 1));
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(editor->isVisible());
            for (int i = 1; i <= 10; ++i)
                editor->findChild<QLineEdit*>(QStringLiteral("EdOrbNo%1").arg(i, 2, 10, QLatin1Char('0')))
                    ->setText(QStringLiteral("12366"));
            QTest::keyClick(editor, Qt::Key_Return);
        });
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!editor->isVisible());
        QCOMPARE(cell(0, 1), QStringLiteral("12366"));
        const QStringList edited = rowTexts();
        QApplication::setActiveWindow(window.get());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window.get()));

        auto* fourth = find<QLineEdit>("EdLuckyNum4");
        QTest::mouseClick(fourth, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fourth));
        QTest::keyClicks(fourth, QStringLiteral(",66"));
        QCOMPARE(fourth->text(), QStringLiteral(",66"));
        // In the box: its typing.
        QTest::keyClick(fourth, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fourth->text(), QString());
        QCOMPARE(rowTexts(), edited);
        QTest::keyClick(fourth, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(fourth->text(), QStringLiteral(",66"));

        // On the list: the roster's last step; the box keeps its typing.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list()));
        QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rowTexts(), added);
        QCOMPARE(fourth->text(), QStringLiteral(",66"));
        QCOMPARE(statusNote(), QStringLiteral("元に戻しました：編集"));
        QTest::keyClick(list(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rowTexts(), edited);
        QCOMPARE(fourth->text(), QStringLiteral(",66"));

        // The hint over the list's header says the same.
        const QString hint = list()->header()->toolTip();
        QVERIFY2(hint.contains(QStringLiteral("名簿の最後の変更を元に戻す")), qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral("入力欄の中では、まずその欄の入力を元に戻す")), qPrintable(hint));
    }

    void inPlaceRenameIsOneStep()
    {
        click("BtNew");
        list()->setCurrentIndex(model()->index(0, 0));
        QTest::keyClick(list(), Qt::Key_F2);
        auto* line = list()->findChild<QLineEdit*>();
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Bob"));
        // Inside the box the keys are the box's own: they take back typing, not the roster.
        QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(line->text(), QStringLiteral("No Name"));
        QCOMPARE(rows(), 1);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Bob"));
        QCOMPARE(line->text(), QStringLiteral("Bob"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(cell(0, 0), QStringLiteral("Bob"));

        list()->setFocus();
        undo();
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        QCOMPARE(rows(), 1);
        redoY();
        QCOMPARE(cell(0, 0), QStringLiteral("Bob"));
    }

    void winningNumberBoxKeepsItsOwnUndo()
    {
        click("BtNew");
        auto* first = find<QLineEdit>("EdLuckyNum");
        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("123"));
        QTest::keyClick(first, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(first->text(), QString());
        QTest::keyClick(first, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(first->text(), QStringLiteral("123"));
        QCOMPARE(rows(), 1);
    }

    void openingAFileIsOneStepWithItsFileName()
    {
        const QString a = writeRoster("a.txt", "Alpha\t11111\r\n");
        const QString b = writeRoster("b.txt", "Beta\t22222\r\nGamma\t33333\r\n");
        AnswerFileDialog(a);
        click("BtOpen");
        AnswerFileDialog(b);
        click("BtOpen");
        QCOMPARE(rows(), 2);
        QCOMPARE(document->FileName(), b);

        undo();
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("Alpha"));
        QCOMPARE(document->FileName(), a);
        // The save dialog offers the file the roster came from.
        AnswerFileDialog(std::nullopt);
        click("BtSave");
        QCOMPARE(platform->fileDialogs.last().fileName, a);

        undo();
        QCOMPARE(rows(), 0);
        QCOMPARE(document->FileName(), QString());
        redoShiftZ();
        redoShiftZ();
        QCOMPARE(cell(1, 0), QStringLiteral("Gamma"));
        QCOMPARE(document->FileName(), b);
    }

    void undoAfterACheckClearsTheColours()
    {
        const QString file = writeRoster("r.txt", "Alpha\t11111\t22222\r\n");
        QVERIFY(window->LoadRoster(file));
        click("BtNew");
        find<QLineEdit>("EdLuckyNum")->setText(QStringLiteral("99999"));
        find<QLineEdit>("EdLuckyNum2")->setText(QStringLiteral("9999"));
        find<QLineEdit>("EdLuckyNum3")->setText(QStringLiteral("999"));
        find<QLineEdit>("EdLuckyNum4")->setText(QStringLiteral("99"));
        find<QLineEdit>("EdLuckyNum5")->setText(QStringLiteral("1"));
        click("BtCheck");
        QCOMPARE(colour(0, 1), kFifth);
        QVERIFY(document->HitDim().Count() > 0);
        QVERIFY(button("BtSaveHit")->isEnabled());

        // Taking back the new character changes the rows: the check's colours go, as they
        // go when the rows change, and its counts and the hit-result button with them.
        list()->setFocus();
        undo();
        QCOMPARE(rows(), 1);
        QCOMPARE(colour(0, 1), kNoPrize);
        QCOMPARE(document->HitDim().Count(), 0);
        QVERIFY(!button("BtSaveHit")->isEnabled());
        QCOMPARE(statusText(), QString());

        // A check is no step: the next undo takes back the opening of the file.
        click("BtCheck");
        QCOMPARE(colour(0, 1), kFifth);
        undo();
        QCOMPARE(rows(), 0);
    }

    void undoIsRefusedWhileARunGoesOn()
    {
        for (int i = 0; i < 3; ++i)
            click("BtNew");
        model()->setCheckBoxes(true);
        QVERIFY(model()->setData(model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        find<QCheckBox>("CbHitZou")->setChecked(true);
        bool probed = false;
        bool refused = false;
        int rowsDuring = -1;
        QTimer::singleShot(20, window.get(), [&] {
            probed = document->Generating();
            QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
            refused = !document->Undo();
            rowsDuring = rows();
        });
        SetPauseScale(0.2);
        click("BtMakeNo");

        QVERIFY(probed);
        QVERIFY(refused);
        QCOMPARE(rowsDuring, 3);
        QCOMPARE(rows(), 3);
        for (int c = 1; c <= pykora::kSlotCount; ++c)
            QCOMPARE(cell(2, c).size(), 5);
        // The run itself is one step, after the three new characters.
        QCOMPARE(document->UndoCount(), 4);
        undo();
        QCOMPARE(cell(2, 1), QStringLiteral(" "));
    }

    // The buttons that need a roster follow it through undo, redo and open. Steps: N a new
    // character, O a file of two rows opened, E an empty file, M a missing one, C a prize
    // check, P a near-pin check, Z undo, Y redo. Expected: 保存, 番号作成, 統計, 当選結果保存.
    void buttonsFollowTheRoster_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("nothing") << "" << "0000";
        QTest::newRow("added") << "N" << "1110";
        QTest::newRow("added, undone") << "NZ" << "0000";
        QTest::newRow("added, undone, redone") << "NZY" << "1110";
        QTest::newRow("two added, one undone") << "NNZ" << "1110";
        QTest::newRow("opened, undone") << "OZ" << "0000";
        QTest::newRow("opened, undone, redone") << "OZY" << "1110";
        QTest::newRow("empty file opened") << "E" << "1100";
        QTest::newRow("empty file opened, undone") << "EZ" << "0000";
        QTest::newRow("missing file on a fresh window") << "M" << "0000";
        QTest::newRow("missing file over a roster") << "NM" << "1100";
        QTest::newRow("missing file over a roster, undone") << "NMZ" << "1110";
        QTest::newRow("checked") << "NC" << "1111";
        // The hit-result file needs a check of the numbers as they are: taking back the roster
        // the check was made on takes its colours and the file with it, and bringing the
        // roster back brings no check.
        QTest::newRow("checked, undone to nothing") << "NCZ" << "0000";
        QTest::newRow("checked, undone, redone") << "NCZY" << "1110";
        QTest::newRow("near-pin after the check") << "NCP" << "1110";
        QTest::newRow("opened over a check, undone") << "NCOZ" << "1110";
    }

    void buttonsFollowTheRoster()
    {
        QFETCH(QString, steps);
        QFETCH(QString, enabled);
        const QString two = writeRoster("two.txt", "Alpha\t11111\r\nBeta\t22222\r\n");
        const QString empty = writeRoster("empty.txt", "");
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'N': click("BtNew"); break;
            case 'O': AnswerFileDialog(two); click("BtOpen"); break;
            case 'E': AnswerFileDialog(empty); click("BtOpen"); break;
            case 'M': AnswerFileDialog(path("missing.txt")); click("BtOpen"); break;
            case 'C':
            case 'P':
                find<QLineEdit>("EdLuckyNum")->setText(QStringLiteral("12345"));
                find<QLineEdit>("EdLuckyNum2")->setText(QStringLiteral("2345"));
                find<QLineEdit>("EdLuckyNum3")->setText(QStringLiteral("345"));
                find<QLineEdit>("EdLuckyNum4")->setText(QStringLiteral("45"));
                find<QLineEdit>("EdLuckyNum5")->setText(QStringLiteral("5"));
                click(step == QLatin1Char('C') ? "BtCheck" : "BtNearCheck");
                break;
            case 'Z': list()->setFocus(); undo(); break;
            case 'Y': list()->setFocus(); redoY(); break;
            default: QFAIL("unknown step");
            }
        }
        QString shown;
        for (const char* name : {"BtSave", "BtMakeNo", "BtStats", "BtSaveHit"})
            shown += button(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(shown, enabled);
        QVERIFY(platform->messages.isEmpty());
    }

    // Check marks are no step: undo and redo leave them with the characters that are still
    // there. Steps: N a new character, O a file of two rows opened, 0 to 9 the mark of that
    // row switched, Z undo, Y redo. Expected: each row's mark.
    void marksStayWithTheirCharacters_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("marks");
        QTest::newRow("added twice, first marked, undone, redone") << "NN0ZY" << "10";
        QTest::newRow("marked, a character added and undone") << "N0NZ" << "1";
        QTest::newRow("second marked, then taken back and put back") << "NN1ZY" << "01";
        QTest::newRow("marked after the undo, kept by the redo") << "NNZ0Y" << "10";
        QTest::newRow("marked, opened over, undone") << "N0OZ" << "1";
        QTest::newRow("opened, marked, undone, redone") << "N0O1ZY" << "01";
        QTest::newRow("unmarked after a redo") << "N0NZY0" << "00";
    }

    void marksStayWithTheirCharacters()
    {
        QFETCH(QString, steps);
        QFETCH(QString, marks);
        const QString two = writeRoster("two.txt", "Alpha\t11111\r\nBeta\t22222\r\n");
        model()->setCheckBoxes(true);
        for (const QChar step : steps) {
            if (step.isDigit()) {
                const QModelIndex name = model()->index(step.digitValue(), 0);
                const bool marked = name.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                QVERIFY(model()->setData(name, marked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
                continue;
            }
            switch (step.toLatin1()) {
            case 'N': click("BtNew"); break;
            case 'O': AnswerFileDialog(two); click("BtOpen"); break;
            case 'Z': list()->setFocus(); undo(); break;
            case 'Y': list()->setFocus(); redoY(); break;
            default: QFAIL("unknown step");
            }
        }
        QString shown;
        for (int r = 0; r < rows(); ++r)
            shown += model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? QLatin1Char('1')
                                                                                           : QLatin1Char('0');
        QCOMPARE(shown, marks);
        // Marks are no change of the roster.
        QCOMPARE(document->UndoCount(), static_cast<int>(steps.count(QLatin1Char('N')) + steps.count(QLatin1Char('O')) -
                                                          steps.count(QLatin1Char('Z')) + steps.count(QLatin1Char('Y'))));
    }

    // Ctrl+Z undoes what the player changed last: the focused box's typing when it came after
    // the roster's last change, else the roster; Ctrl+Y and Ctrl+Shift+Z redo in the same
    // order. Every key goes to the widget that has the focus, which starts in the 1等 box.
    // Keys, one a word: ^N, ^O (a file of two rows), F5, ^Z, ^Y, ^+Z, "list" (the list takes
    // the focus); anything else is typed. The state: rows | first number of row 1 | the 1等 box.
    void undoKeysFollowWhatChangedLast_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("state");
        QTest::newRow("two new, numbers, undo") << "^N ^N F5 ^Z" << "2| |";
        QTest::newRow("two new, numbers, undo, redo") << "^N ^N F5 ^Z ^Y" << "2|#|";
        QTest::newRow("typed, file opened over the roster, undo") << "^N 12345 ^O ^Z" << "1| |12345";
        QTest::newRow("typed, file opened, undo, redo") << "^N 12345 ^O ^Z ^+Z" << "2|11111|12345";
        QTest::newRow("new, typed, undo") << "^N 123 ^Z" << "1| |";
        QTest::newRow("new, typed, undo twice") << "^N 123 ^Z ^Z" << "0||";
        QTest::newRow("new, typed, undo twice, redo") << "^N 123 ^Z ^Z ^Y" << "1| |";
        QTest::newRow("new, typed, undo twice, redo twice") << "^N 123 ^Z ^Z ^Y ^Y" << "1| |123";
        QTest::newRow("typed, new, undo") << "123 ^N ^Z" << "0||123";
        // With no roster step left, the older typing is next.
        QTest::newRow("typed, new, undo twice") << "123 ^N ^Z ^Z" << "0||";
        QTest::newRow("typed, new, undo twice, redo") << "123 ^N ^Z ^Z ^+Z" << "0||123";
        QTest::newRow("typed, new, undo twice, redo twice") << "123 ^N ^Z ^Z ^+Z ^+Z" << "1| |123";
        QTest::newRow("typed, new, from the list undo") << "123 ^N 45 list ^Z" << "0||12345";
    }

    void undoKeysFollowWhatChangedLast()
    {
        QFETCH(QString, keys);
        QFETCH(QString, state);
        const QString two = writeRoster("two.txt", "Alpha\t11111\r\nBeta\t22222\r\n");
        auto* first = find<QLineEdit>("EdLuckyNum");
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
        for (const QString& key : keys.split(QLatin1Char(' '))) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (key == QStringLiteral("^N")) {
                QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
            } else if (key == QStringLiteral("^O")) {
                AnswerFileDialog(two);
                QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
            } else if (key == QStringLiteral("F5")) {
                QTest::keyClick(focus, Qt::Key_F5);
            } else if (key == QStringLiteral("^Z")) {
                QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
            } else if (key == QStringLiteral("^Y")) {
                QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
            } else if (key == QStringLiteral("^+Z")) {
                QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            } else if (key == QStringLiteral("list")) {
                list()->setFocus();
            } else {
                QTest::keyClicks(focus, key);
            }
        }
        QString number = rows() > 0 ? cell(0, 1) : QString();
        if (number.size() == 5 && number != QStringLiteral("11111"))
            number = QStringLiteral("#");
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(rows()).arg(number, first->text()), state);
        QVERIFY(platform->messages.isEmpty());
    }

    // The list's menu, as the right mouse button or the menu key opens it.
    QMenu* openListMenu(bool byKey)
    {
        auto* menu = find<QMenu>("LvListMenu");
        menu->hide();
        // What the platform makes of the right button or the menu key; QTest's clicks and keys
        // reach the widget directly and make none.
        const QPoint at(10, 10);
        if (byKey) {
            list()->setFocus();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, list()->mapToGlobal(at));
            QApplication::sendEvent(list(), &event);
        } else {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list()->viewport(), &event);
        }
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            qFatal("the list's menu did not open");
        return menu;
    }
    QAction* action(QMenu* menu, const char* name) const
    {
        auto* found = menu->findChild<QAction*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no action %s", name);
        return found;
    }
    void choose(QMenu* menu, QAction* item)
    {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    QString statusNote() const { return find<QStatusBar>("StatusBar")->currentMessage(); }

    // The menu names the step undo and redo would take, and greys what cannot be done.
    // Steps: N a new character, O a file opened, F numbers made, R a rename, E the editor's
    // result, Z undo. The entries as "text/enabled".
    void listMenuNamesTheSteps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("undoEntry");
        QTest::addColumn<QString>("redoEntry");
        QTest::newRow("nothing yet") << "" << false << "元に戻す/0" << "やり直し/0";
        QTest::newRow("new character") << "N" << false << "元に戻す：キャラ追加/1" << "やり直し/0";
        QTest::newRow("numbers") << "NF" << true << "元に戻す：番号作成/1" << "やり直し/0";
        QTest::newRow("opened") << "O" << false << "元に戻す：開く/1" << "やり直し/0";
        QTest::newRow("renamed") << "NR" << true << "元に戻す：名前変更/1" << "やり直し/0";
        QTest::newRow("edited") << "NE" << false << "元に戻す：編集/1" << "やり直し/0";
        QTest::newRow("undone to nothing") << "NZ" << true << "元に戻す/0" << "やり直し：キャラ追加/1";
        QTest::newRow("undone once of two") << "NFZ" << false << "元に戻す：キャラ追加/1" << "やり直し：番号作成/1";
    }

    void listMenuNamesTheSteps()
    {
        QFETCH(QString, steps);
        QFETCH(bool, byKey);
        QFETCH(QString, undoEntry);
        QFETCH(QString, redoEntry);
        const QString two = writeRoster("two.txt", "Alpha\t11111\r\nBeta\t22222\r\n");
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'N': click("BtNew"); break;
            case 'O': AnswerFileDialog(two); click("BtOpen"); break;
            case 'F': click("BtMakeNo"); break;
            case 'R': QVERIFY(model()->setData(model()->index(0, 0), QStringLiteral("Bob"), Qt::EditRole)); break;
            case 'E': {
                std::array<std::string, pykora::kSlotCount> numbers;
                numbers.fill("12345");
                document->ApplyEdit(0, "Eve", numbers);
                break;
            }
            case 'Z': list()->setFocus(); undo(); break;
            default: QFAIL("unknown step");
            }
        }
        QMenu* menu = openListMenu(byKey);
        const auto entry = [](const QAction* item) {
            return item->text() + (item->isEnabled() ? QStringLiteral("/1") : QStringLiteral("/0"));
        };
        QCOMPARE(entry(action(menu, "UndoAction")), undoEntry);
        QCOMPARE(entry(action(menu, "RedoAction")), redoEntry);
        QCOMPARE(action(menu, "UndoAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(action(menu, "RedoAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        menu->hide();
    }

    // After an undo or redo, by the menu or the keys, the status line says which step it was.
    void undoAndRedoSayWhatTheyTook()
    {
        click("BtNew");
        click("BtMakeNo");
        const QStringList made = rowTexts();
        QMenu* menu = openListMenu(false);
        choose(menu, action(menu, "UndoAction"));
        QCOMPARE(cell(0, 1), QStringLiteral(" "));
        QCOMPARE(statusNote(), QStringLiteral("元に戻しました：番号作成"));

        menu = openListMenu(true);
        choose(menu, action(menu, "RedoAction"));
        QCOMPARE(rowTexts(), made);
        QCOMPARE(statusNote(), QStringLiteral("やり直しました：番号作成"));

        list()->setFocus();
        undo();
        undo();
        QCOMPARE(rows(), 0);
        QCOMPARE(statusNote(), QStringLiteral("元に戻しました：キャラ追加"));
        redoShiftZ();
        QCOMPARE(statusNote(), QStringLiteral("やり直しました：キャラ追加"));
        // The next change brings the result line back.
        click("BtNew");
        QCOMPARE(statusNote(), QString());
        // Nothing undone, nothing said.
        undo();
        undo();
        undo();
        undo();
        QCOMPARE(rows(), 0);
        QCOMPARE(statusNote(), QStringLiteral("元に戻しました：キャラ追加"));
    }

    void historyKeepsAtLeastFiftySteps()
    {
        for (int i = 0; i < 55; ++i)
            click("BtNew");
        for (int i = 0; i < 55; ++i)
            undo();
        QCOMPARE(rows(), 0);
    }

    void savingKeepsTheHistoryAndMarksTheRosterUnchanged()
    {
        QVERIFY(!document->IsModified());
        click("BtNew");
        click("BtMakeNo");
        QVERIFY(document->IsModified());
        AnswerFileDialog(path("saved.txt"));
        click("BtSave");
        QVERIFY(!document->IsModified());
        undo();
        QVERIFY(document->IsModified());
        QCOMPARE(cell(0, 1), QStringLiteral(" "));
        redoY();
        QVERIFY(!document->IsModified());
    }

    // Closing keeps a changed roster that was never saved in that state.
    void closingAnUnsavedRosterKeepsARecoveryCopy()
    {
        for (int i = 0; i < 4; ++i)
            click("BtNew");
        click("BtMakeNo");
        const pykora::Roster shown = document->Rows();
        QVERIFY(recoveryCopies().isEmpty());
        QVERIFY(window->close());

        const QStringList copies = recoveryCopies();
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^pykora-recovery-[0-9]{8}-[0-9]{6}\\.txt$")).match(copies[0]).hasMatch(),
                 qPrintable(copies[0]));
        pykora::_TinyDim dim;
        pykora::Roster read;
        const auto result = pykora::LoadRoster(pykora::ToPath(recoveryDir().filePath(copies[0])), dim, read);
        QVERIFY(result.fileExisted);
        QCOMPARE(read.size(), shown.size());
        for (std::size_t r = 0; r < shown.size(); ++r) {
            QCOMPARE(read[r].name, shown[r].name);
            QCOMPARE(read[r].orbs, shown[r].orbs);
        }
    }

    void closingASavedRosterKeepsNoCopy()
    {
        click("BtNew");
        click("BtMakeNo");
        AnswerFileDialog(path("saved.txt"));
        click("BtSave");
        QVERIFY(window->close());
        QVERIFY(recoveryCopies().isEmpty());

        // Nor does a roster that was only opened.
        createWindow();
        showWindow();
        QVERIFY(window->LoadRoster(path("saved.txt")));
        QVERIFY(window->close());
        QVERIFY(recoveryCopies().isEmpty());
    }
};

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
