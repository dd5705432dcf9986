// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

using pykora::CharacterEditor;

class EditorTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    CharacterEditor* dialog = nullptr;

    QLineEdit* edit(const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QLineEdit* orb(int slot) { return edit(QStringLiteral("EdOrbNo%1").arg(slot, 2, 10, QLatin1Char('0')).toLatin1()); }
    QColor colour(QLineEdit* e) { return e->palette().color(QPalette::Base); }

    // Double-clicks the row and runs `inside` while the modal editor is open; `inside` must
    // leave the dialog closed or the test closes it with reject() afterwards.
    void openAndRun(int row, const std::function<void()>& inside)
    {
        auto* list = window->findChild<QTreeView*>(QStringLiteral("LvList"));
        const QRect rect = list->visualRect(model()->index(row, 1));
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(dialog->isVisible());
            // The offscreen platform does not hand the focus over by itself.
            QApplication::setActiveWindow(dialog);
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
            inside();
            ran = true;
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY2(ran, "the editor did not open");
    }
    // Selects the row with a click and presses the key on the list, running `inside` while
    // an editor the key opened is up; opened tells whether the key opened one.
    void keyAndRun(int row, Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<void()>& inside,
                   bool& opened)
    {
        auto* list = window->findChild<QTreeView*>(QStringLiteral("LvList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model()->index(row, 1)).center());
        list->setFocus();
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            if (!dialog->isVisible())
                return;
            QApplication::setActiveWindow(dialog);
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
            inside();
            ran = true;
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::keyClick(list, key, modifiers);
        QTRY_VERIFY(!dialog->isVisible());
        QTest::qWait(10);
        opened = ran;
    }
    void fillValid()
    {
        for (int i = 1; i <= 10; ++i)
            orb(i)->setText(QStringLiteral("%1").arg(i * 1111 % 100000, 5, 10, QLatin1Char('0')));
    }
    void clickUpdate() { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtUpdate")), Qt::LeftButton); }

private slots:
    void initTestCase() { pykora::ApplyLook(); }

    void init()
    {
        setUp();
        createWindow();
        dialog = new CharacterEditor(*platform, window.get());
        window->SetDialogs(dialog, nullptr);
        showWindow();
        QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtNew")), Qt::LeftButton);
    }

    void cleanup() { tearDown(); }

    void layoutAndInitialState()
    {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("内容変更"));
        QCOMPARE(dialog->size(), QSize(463, 149));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        auto* btNew = dialog->findChild<QToolButton*>(QStringLiteral("BtNew"));
        QCOMPARE(btNew->text(), QStringLiteral("個別番号生成"));
        QCOMPARE(btNew->focusPolicy(), Qt::NoFocus);
        QVERIFY(!btNew->isEnabled());
        QCOMPARE(orb(7)->geometry(), QRect(148, 68, 75, 27));
        QCOMPARE(orb(5)->maxLength(), 5);
        QCOMPARE(edit("EdChar")->maxLength(), 30);
    }

    void opensFromTheRowAndMarksEveryFaultAtOnce()
    {
        openAndRun(0, [&] {
            QCOMPARE(edit("EdChar")->text(), QStringLiteral("No Name"));
            for (int i = 1; i <= 10; ++i)
                QCOMPARE(orb(i)->text(), QStringLiteral(" "));
            QCOMPARE(dialog->focusWidget(), edit("EdChar"));

            clickUpdate();
            QVERIFY(dialog->isVisible());
            for (int i = 1; i <= 10; ++i)
                QCOMPARE(colour(orb(i)), QColor(255, 0, 255));

            // Four digits, a letter among five characters: still faulty; 00000 is fine.
            fillValid();
            orb(3)->setText(QStringLiteral("1234"));
            orb(8)->setText(QStringLiteral("12a45"));
            orb(1)->setText(QStringLiteral("00000"));
            clickUpdate();
            QVERIFY(dialog->isVisible());
            QCOMPARE(colour(orb(1)), QApplication::palette().color(QPalette::Base));
            QCOMPARE(colour(orb(3)), QColor(255, 0, 255));
            QCOMPARE(colour(orb(8)), QColor(255, 0, 255));
            QCOMPARE(colour(orb(2)), QApplication::palette().color(QPalette::Base));
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cell(0, 1), QStringLiteral(" "));
    }

    void okWritesBackAndClearsPrizeColoursCountsAndSaveHit()
    {
        // A stale check result colours a cell until the editor's OK empties the table.
        QVERIFY(guitest::WriteAll(path("numbered.txt"),
                                  "Bob\t11111\t22222\t33333\t44444\t55555\t66666\t77777\t88888\t99999\t00000\r\n"));
        QVERIFY(window->LoadRoster(path("numbered.txt")));
        everyNumberWins(5);
        QCOMPARE(model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 255));
        auto* saveHit = window->findChild<QToolButton*>(QStringLiteral("BtSaveHit"));
        // The document's own check counts as the button's.
        QVERIFY(saveHit->isEnabled());
        QVERIFY(statusText().endsWith(QStringLiteral("本 当選しました。")));

        openAndRun(0, [&] {
            edit("EdChar")->setText(QString());
            fillValid();
            clickUpdate();
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cell(0, 0), QStringLiteral("No Name DAYONE"));
        QCOMPARE(cell(0, 1), QStringLiteral("01111"));
        QCOMPARE(cell(0, 10), QStringLiteral("11110"));
        QCOMPARE(document->HitDim().Count(), 0);
        QCOMPARE(model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(254, 255, 255));
        // The check was of other numbers: its counts and its hit-result file go with its colours.
        QVERIFY(!saveHit->isEnabled());
        QCOMPARE(statusText(), QString());

        // Saved and reloaded, the roster reads the same.
        const QString file = dir->filePath(QStringLiteral("edited.txt"));
        AnswerFileDialog(file);
        QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtSave")), Qt::LeftButton);
        AnswerFileDialog(file);
        QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtOpen")), Qt::LeftButton);
        QCOMPARE(cell(0, 0), QStringLiteral("No Name DAYONE"));
        QCOMPARE(cell(0, 5), QStringLiteral("05555"));
    }

    void escChangesNothing()
    {
        openAndRun(0, [&] {
            edit("EdChar")->setText(QStringLiteral("changed"));
            fillValid();
            QTest::keyClick(orb(4), Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        QCOMPARE(cell(0, 1), QStringLiteral(" "));
    }

    void numberEditsTakeDigitsOnly()
    {
        openAndRun(0, [&] {
            QLineEdit* e = orb(2);
            e->setFocus();
            e->clear();
            QTest::keyClicks(e, QStringLiteral("1a2-3 .4,56789"));
            QCOMPARE(e->text(), QStringLiteral("12345"));
            QTest::keyClick(e, Qt::Key_Backspace);
            QCOMPARE(e->text(), QStringLiteral("1234"));

            // Text an input method commits: full-width digits and kana are dropped.
            QInputMethodEvent im(QString(), {});
            im.setCommitString(QStringLiteral("９あ7"));
            QCoreApplication::sendEvent(e, &im);
            QCOMPARE(e->text(), QStringLiteral("12347"));

            // A full box takes no more digits, typed or committed; a selection makes room.
            QTest::keyClick(e, Qt::Key_9);
            QCOMPARE(e->text(), QStringLiteral("12347"));
            QInputMethodEvent more(QString(), {});
            more.setCommitString(QStringLiteral("88"));
            QCoreApplication::sendEvent(e, &more);
            QCOMPARE(e->text(), QStringLiteral("12347"));
            QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(e, Qt::Key_8);
            QCOMPARE(e->text(), QStringLiteral("12348"));

            // Tab still moves on.
            QTest::keyClick(e, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), orb(3));
        });
        if (QTest::currentTestFailed())
            return;
    }

    // Pasting into a number box reads it as the winning-number boxes do (the core's one rule,
    // NumberBoxChar): full-width digits become ASCII. Ctrl+V and Shift+Insert alike; the box
    // keeps five characters, and what is no number stays to be marked by OK.
    void pastedNumbersAreReadAsTheWinningNumberBoxesReadThem_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full-width digits") << QStringLiteral("１２３４５") << QStringLiteral("12345");
        QTest::newRow("full-width 98765") << QStringLiteral("９８７６５") << QStringLiteral("98765");
        QTest::newRow("mixed widths") << QStringLiteral("0１2３4") << QStringLiteral("01234");
        QTest::newRow("more than five") << QStringLiteral("１２３４５６７") << QStringLiteral("12345");
        QTest::newRow("a letter stays") << QStringLiteral("1234a") << QStringLiteral("1234a");
    }

    void pastedNumbersAreReadAsTheWinningNumberBoxesReadThem()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        const bool valid =
            shown.size() == 5 && std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
        openAndRun(0, [&] {
            fillValid();
            QGuiApplication::clipboard()->setText(pasted);
            // Ctrl+V into the 3rd box, Shift+Insert into the 7th, each emptied first.
            QLineEdit* third = orb(3);
            third->setFocus();
            QTest::keyClick(third, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(third, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(third->text(), shown);
            QLineEdit* seventh = orb(7);
            seventh->setFocus();
            seventh->clear();
            QTest::keyClick(seventh, Qt::Key_Insert, Qt::ShiftModifier);
            QCOMPARE(seventh->text(), shown);
            QTest::keyClick(seventh, Qt::Key_Return);
            QCOMPARE(dialog->isVisible(), !valid);
        });
        if (QTest::currentTestFailed())
            return;
        if (valid) {
            QCOMPARE(cell(0, 3), shown);
            QCOMPARE(cell(0, 7), shown);
        } else {
            QCOMPARE(cell(0, 3), QStringLiteral(" "));
        }
    }

    void movingAndDeletingKeysWorkInNumberEdits()
    {
        struct Case {
            QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys;
            QString expected;
        };
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const QList<Case> cases{
            {{{Qt::Key_Home, none}, {Qt::Key_Delete, none}}, QStringLiteral("2345")},
            {{{Qt::Key_End, none}, {Qt::Key_Left, none}, {Qt::Key_Delete, none}}, QStringLiteral("1234")},
            {{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Delete, none}},
             QStringLiteral("1245")},
            {{{Qt::Key_End, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Backspace, none}},
             QStringLiteral("1245")},
            {{{Qt::Key_End, none}, {Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_Delete, none}}, QString()},
            // After moving, typed characters are still filtered where the cursor is.
            {{{Qt::Key_Home, none}, {Qt::Key_Delete, none}, {Qt::Key_A, none}, {Qt::Key_9, none}},
             QStringLiteral("92345")},
        };
        // The texts a keyboard gives these keys: Delete carries DEL, Backspace BS, moving keys none.
        const auto textOf = [](Qt::Key key) {
            switch (key) {
            case Qt::Key_Delete: return QStringLiteral("\x7f");
            case Qt::Key_Backspace: return QStringLiteral("\b");
            case Qt::Key_A: return QStringLiteral("a");
            case Qt::Key_9: return QStringLiteral("9");
            default: return QString();
            }
        };
        openAndRun(0, [&] {
            QLineEdit* e = orb(4);
            e->setFocus();
            for (const Case& c : cases) {
                e->setText(QStringLiteral("12345"));
                for (const auto& [key, modifiers] : c.keys) {
                    QTest::sendKeyEvent(QTest::Press, e, key, textOf(key), modifiers);
                    QTest::sendKeyEvent(QTest::Release, e, key, textOf(key), modifiers);
                }
                QCOMPARE(e->text(), c.expected);
            }
        });
    }

    void randomNumberGoesIntoTheFocusedEdit()
    {
        openAndRun(0, [&] {
            auto* btNew = dialog->findChild<QToolButton*>(QStringLiteral("BtNew"));
            QVERIFY(!btNew->isEnabled());
            orb(7)->setFocus();
            QVERIFY(btNew->isEnabled());
            document->Random().Seed(0);
            QTest::mouseClick(btNew, Qt::LeftButton);
            QCOMPARE(orb(7)->text(), QStringLiteral("68064"));
            QCOMPARE(orb(6)->text(), QStringLiteral(" "));
            QCOMPARE(QApplication::focusWidget(), orb(7));
            edit("EdChar")->setFocus();
            QVERIFY(!btNew->isEnabled());
        });
        if (QTest::currentTestFailed())
            return;
    }

    void nameThatShiftJisCannotHoldIsRefused()
    {
        openAndRun(0, [&] {
            edit("EdChar")->setText(QStringLiteral("勇者😀"));
            fillValid();
            clickUpdate();
            QVERIFY(dialog->isVisible());
            QCOMPARE(platform->messages.size(), 1);
            QCOMPARE(colour(edit("EdChar")), QColor(255, 0, 255));
            edit("EdChar")->setText(QStringLiteral("勇者"));
            clickUpdate();
            QVERIFY(!dialog->isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cell(0, 0), QStringLiteral("勇者"));
    }

    void nameFromALinuxInputMethodIsSavedInTheWindowsForm()
    {
        openAndRun(0, [&] {
            QLineEdit* name = edit("EdChar");
            name->setFocus();
            name->clear();
            // What a Linux input method commits: the wave dash U+301C, not U+FF5E.
            QInputMethodEvent im(QString(), {});
            im.setCommitString(QStringLiteral("ミミ\u301C"));
            QCoreApplication::sendEvent(name, &im);
            QCOMPARE(name->text(), QStringLiteral("ミミ\u301C"));
            fillValid();
            clickUpdate();
            QVERIFY(!dialog->isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(platform->messages.isEmpty());
        // The bytes of "ミミ～" (U+FF5E), as Windows writes them.
        const std::string bytes("\x83\x7e\x83\x7e\x81\x60");
        QCOMPARE(document->Rows()[0].name, bytes);
        QCOMPARE(cell(0, 0), QStringLiteral("ミミ\uFF5E"));
        window->SaveRoster(path("CharList.txt"));
        QCOMPARE(guitest::ReadAll(path("CharList.txt")),
                 QByteArray::fromStdString(bytes) +
                     "\t01111\t02222\t03333\t04444\t05555\t06666\t07777\t08888\t09999\t11110\r\n");
    }

    void undecodableNameBytesSurviveAnEditOfTheNumbers()
    {
        QVERIFY(guitest::WriteAll(path("undecodable.txt"), "\x81\x20x\xff\t \t \t \t \t \t \t \t \t \t \r\n"));
        QVERIFY(window->LoadRoster(path("undecodable.txt")));
        openAndRun(0, [&] {
            fillValid();
            clickUpdate();
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(document->Rows()[0].name, std::string("\x81\x20x\xff"));
    }

    // The editor only hands back what was accepted; the caller applies it. A number drawn by
    // the random-number button comes from the function the caller gave.
    void editHandsBackTheAcceptedCharacterOrNothing()
    {
        CharacterEditor alone(*platform);
        pykora::RosterRow row;
        row.name = std::string("\x81\x20x\xff", 4);
        row.orbs.fill("12345");
        row.orbs[3].pop_back(); // "1234": a digit short
        int draws = 0;
        const auto draw = [&draws] {
            ++draws;
            return QStringLiteral("24680");
        };
        const auto in = [&alone](const char* name) {
            return alone.findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        const auto update = [&alone] {
            QTest::mouseClick(alone.findChild<QPushButton*>(QStringLiteral("BtUpdate")), Qt::LeftButton);
        };
        // Runs `inside` in the modal loop; the dialog is cancelled if it is still up after it.
        const auto edit = [&](const std::function<void()>& inside) {
            QTimer::singleShot(0, &alone, [&] {
                QTRY_VERIFY(alone.isVisible());
                QApplication::setActiveWindow(&alone);
                QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&alone));
                inside();
                if (alone.isVisible())
                    alone.reject();
            });
            return alone.Edit(row, draw);
        };

        // A faulty number keeps the dialog up; the close box then leaves nothing accepted.
        QVERIFY(!edit([&] {
            update();
            QVERIFY(alone.isVisible());
        }));
        // Esc after changes hands back nothing.
        QVERIFY(!edit([&] {
            in("EdOrbNo04")->setText(QStringLiteral("99999"));
            in("EdChar")->setText(QStringLiteral("Ann"));
            QTest::keyClick(in("EdChar"), Qt::Key_Escape);
        }));
        QCOMPARE(draws, 0);

        // OK: the untouched name keeps bytes that do not decode; the drawn number goes in.
        const std::optional<pykora::EditedCharacter> kept = edit([&] {
            in("EdOrbNo04")->setFocus();
            QTest::mouseClick(alone.findChild<QToolButton*>(QStringLiteral("BtNew")), Qt::LeftButton);
            update();
        });
        QVERIFY(kept);
        QCOMPARE(draws, 1);
        QCOMPARE(kept->name, row.name);
        for (std::size_t i = 0; i < kept->numbers.size(); ++i)
            QCOMPARE(kept->numbers[i], std::string(i == 3 ? "24680" : "12345"));

        // A typed name comes back as its Shift_JIS bytes.
        const std::optional<pykora::EditedCharacter> renamed = edit([&] {
            in("EdChar")->setText(QStringLiteral("勇者"));
            in("EdOrbNo04")->setText(QStringLiteral("00000"));
            update();
        });
        QVERIFY(renamed);
        QCOMPARE(renamed->name, std::string("\x97\x45\x8e\xd2"));
        QCOMPARE(renamed->numbers[3], std::string("00000"));
    }

    // Enter on a row of the list opens the editor as a double click does; other keys do not.
    void enterOnARowOpensTheEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
    }

    void enterOnARowOpensTheEditor()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        // A second row, so that the editor shows the row the key was pressed on.
        QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("BtNew")), Qt::LeftButton);
        document->ApplyEdit(1, "Second", {"11111", "22222", "33333", "44444", "55555", "66666", "77777", "88888",
                                          "99999", "00000"});
        QString shown;
        bool opened = false;
        keyAndRun(1, Qt::Key(key), Qt::KeyboardModifiers(modifiers), [&] { shown = edit("EdChar")->text(); },
                  opened);
        QCOMPARE(opened, opens);
        if (opens)
            QCOMPARE(shown, QStringLiteral("Second"));
    }

    // In the editor Enter (either) is OK when every box is right; a wrong box keeps the editor
    // up with the fault marked, and Esc leaves.
    void enterInTheEditorAcceptsWhenValid_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("applied");
        QTest::newRow("Enter in the name") << "EdChar" << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true;
        QTest::newRow("Enter in a number") << "EdOrbNo07" << int(Qt::Key_Return) << int(Qt::NoModifier) << true
                                           << true;
        QTest::newRow("keypad Enter in a number")
            << "EdOrbNo10" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true;
        QTest::newRow("Enter with a wrong number")
            << "EdOrbNo03" << int(Qt::Key_Return) << int(Qt::NoModifier) << false << false;
        QTest::newRow("Esc") << "EdOrbNo03" << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << false;
    }

    void enterInTheEditorAcceptsWhenValid()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, valid);
        QFETCH(bool, applied);
        bool stayedOpen = false;
        QColor marked;
        bool opened = false;
        keyAndRun(0, Qt::Key_Return, Qt::NoModifier, [&] {
            edit("EdChar")->setText(QStringLiteral("Keyed"));
            fillValid();
            if (!valid)
                orb(3)->setText(QStringLiteral("123"));
            QLineEdit* at = edit(box.toLatin1().constData());
            at->setFocus();
            QTest::keyClick(at, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            stayedOpen = dialog->isVisible();
            marked = colour(orb(3));
        }, opened);
        QVERIFY(opened);
        QCOMPARE(stayedOpen, !applied && valid == false);
        if (!valid)
            QCOMPARE(marked, QColor(255, 0, 255));
        QCOMPARE(cell(0, 0), applied ? QStringLiteral("Keyed") : QStringLiteral("No Name"));
        QCOMPARE(cell(0, 1), applied ? QStringLiteral("01111") : QStringLiteral(" "));
    }

    // The random-number button takes no focus: its key fills the focused number box, and
    // each button's hint names its key. The boxes are named for a screen reader.
    void editorKeysAndNames()
    {
        auto* btNew = dialog->findChild<QToolButton*>(QStringLiteral("BtNew"));
        auto* btUpdate = dialog->findChild<QPushButton*>(QStringLiteral("BtUpdate"));
        QCOMPARE(btNew->toolTip(), QStringLiteral("個別番号生成（Ctrl+R）"));
        QCOMPARE(btUpdate->toolTip(), QStringLiteral("抽選番号更新（Enter）"));
        QCOMPARE(edit("EdChar")->accessibleName(), QStringLiteral("キャラ名"));
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(orb(i)->accessibleName(), QStringLiteral("抽選番号 %1").arg(i));
        QString drawn;
        QString nameAfter;
        bool opened = false;
        keyAndRun(0, Qt::Key_Return, Qt::NoModifier, [&] {
            // In the name box the key does nothing; in a number box it draws.
            edit("EdChar")->setFocus();
            QTest::keyClick(edit("EdChar"), Qt::Key_R, Qt::ControlModifier);
            nameAfter = edit("EdChar")->text();
            orb(5)->setFocus();
            QTest::keyClick(orb(5), Qt::Key_R, Qt::ControlModifier);
            drawn = orb(5)->text();
        }, opened);
        QVERIFY(opened);
        QCOMPARE(nameAfter, QStringLiteral("No Name"));
        QCOMPARE(drawn.size(), 5);
        for (QChar c : drawn)
            QVERIFY(c.isDigit());
    }

    void doubleClickWithoutSelectionDoesNothing()
    {
        auto* list = window->findChild<QTreeView*>(QStringLiteral("LvList"));
        list->clearSelection();
        // Below the last row: no row, no dialog.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
        QTest::qWait(20);
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
