// SPDX-License-Identifier: GPL-3.0-or-later
// Names as the user edits them: in the list's own in-place editor and in the character
// editor, typed, pasted and double-clicked into, as the real widgets receive them.
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>

using guitest::ReadAll;
using guitest::WriteAll;

namespace {

enum class Entry { Pasted, Typed };

const QString kRefusal = QStringLiteral("キャラ名にタブや改行などの制御文字は使えません");
const QColor kFuchsia(255, 0, 255);

// Puts the text into the edit at its cursor the way the user would: pasted with Ctrl+V from
// the clipboard, or typed through an input method (keys alone never type a control character).
void Enter(QLineEdit* edit, Entry how, const QString& text)
{
    if (how == Entry::Pasted) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        QInputMethodEvent im(QString(), {});
        im.setCommitString(text);
        QCoreApplication::sendEvent(edit, &im);
    }
}

}  // namespace

Q_DECLARE_METATYPE(Entry)

class NameEditTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    pykora::CharacterEditor* dialog = nullptr;

    QTreeView* list() const { return find<QTreeView>("LvList"); }

    void loadRoster(const QByteArray& bytes)
    {
        QVERIFY(WriteAll(path("roster.txt"), bytes));
        AnswerFileDialog(path("roster.txt"));
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
        QCOMPARE(rows(), 1);
    }

    QByteArray saved()
    {
        AnswerFileDialog(path("saved.txt"));
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        return ReadAll(path("saved.txt"));
    }

    // F2 on the selected name opens the list's in-place editor, as the user does.
    QLineEdit* editInPlace(int row)
    {
        const QModelIndex name = model()->index(row, 0);
        list()->setCurrentIndex(name);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_F2);
        return qobject_cast<QLineEdit*>(list()->indexWidget(name));
    }

    // Return ends the in-place edit; the list takes the text over once the key is handled.
    void commit(QLineEdit* editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!inPlaceEditorOpen());
    }

    bool inPlaceEditorOpen() const
    {
        const QList<QLineEdit*> editors = list()->viewport()->findChildren<QLineEdit*>();
        return std::any_of(editors.begin(), editors.end(), [](QLineEdit* e) { return e->isVisible(); });
    }

    // A mouse event through the window system's path, so that the application itself tells
    // a double-click from two clicks by the events' times and the double-click interval.
    void mouse(QEvent::Type type, QPoint at, ulong timestamp)
    {
        QWindow* w = window->windowHandle();
        const QPointF local = list()->viewport()->mapTo(window.get(), at);
        const Qt::MouseButtons state = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(w, local, w->mapToGlobal(local.toPoint()), state, Qt::LeftButton, type,
                            Qt::NoModifier, static_cast<int>(timestamp));
    }

private slots:
    void initTestCase() { pykora::ApplyLook(); }

    void init()
    {
        setUp();
        createWindow();
        dialog = new pykora::CharacterEditor(*platform, window.get());
        window->SetDialogs(dialog, nullptr);
        showWindow();
        QApplication::setActiveWindow(window.get());
    }

    void cleanup() { tearDown(); }

    void controlCharactersAreRefusedInPlace_data()
    {
        QTest::addColumn<Entry>("how");
        QTest::addColumn<QString>("text");
        QTest::newRow("pasted tab") << Entry::Pasted << QStringLiteral("勇者\t1");
        QTest::newRow("pasted CR LF") << Entry::Pasted << QStringLiteral("a\r\nb");
        QTest::newRow("pasted DEL") << Entry::Pasted << QStringLiteral("del\x7f");
        QTest::newRow("typed LF") << Entry::Typed << QStringLiteral("x\ny");
        QTest::newRow("typed escape") << Entry::Typed << QStringLiteral("\x1b[31mred");
        QTest::newRow("typed 0x01") << Entry::Typed << QStringLiteral("\x01");
    }

    void controlCharactersAreRefusedInPlace()
    {
        QFETCH(Entry, how);
        QFETCH(QString, text);
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);

        QLineEdit* editor = editInPlace(0);
        QVERIFY(editor);
        editor->selectAll();
        Enter(editor, how, text);
        QCOMPARE(editor->text(), text);
        commit(editor);

        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, kRefusal);
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        QCOMPARE(saved(), QByteArray("No Name\t \t \t \t \t \t \t \t \t \t \r\n"));
    }

    void controlCharactersAreRefusedInTheEditor_data() { controlCharactersAreRefusedInPlace_data(); }

    void controlCharactersAreRefusedInTheEditor()
    {
        QFETCH(Entry, how);
        QFETCH(QString, text);
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        auto* edChar = dialog->findChild<QLineEdit*>(QStringLiteral("EdChar"));
        auto* update = dialog->findChild<QPushButton*>(QStringLiteral("BtUpdate"));

        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(dialog->isVisible());
            for (int i = 1; i <= 10; ++i)
                dialog->findChild<QLineEdit*>(QStringLiteral("EdOrbNo%1").arg(i, 2, 10, QLatin1Char('0')))
                    ->setText(QStringLiteral("12345"));
            edChar->setFocus();
            edChar->end(false);
            Enter(edChar, how, text);
            QCOMPARE(edChar->text(), QStringLiteral("No Name") + text);
            QTest::mouseClick(update, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(platform->messages.size(), 1);
            QCOMPARE(platform->messages.first().text, kRefusal);
            QCOMPARE(edChar->palette().color(QPalette::Base), kFuchsia);

            // The user mends the name and the same OK goes through.
            edChar->setText(QStringLiteral("勇者"));
            QTest::mouseClick(update, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
            ran = true;
        });
        list()->setCurrentIndex(model()->index(0, 0));
        emit list()->doubleClicked(model()->index(0, 0));
        QTRY_VERIFY(ran);
        if (dialog->isVisible())
            dialog->reject();
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(cell(0, 0), QStringLiteral("勇者"));
    }

    void longNamesAreEditedWhole_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray ascii = QByteArray(600, 'n') + "END";
        // Two-byte characters across the list's 512-byte cut, and bytes that do not decode.
        QByteArray kanji;
        for (int i = 0; i < 300; ++i)
            kanji += "\x97\x45\x8e\xd2";  // 勇者
        const QByteArray undecodable = QByteArray(700, 'u') + "\xff\x81";
        const QByteArray huge = QByteArray(40000, 'h') + "TAIL";

        QTest::newRow("untouched ascii") << ascii << QString() << ascii;
        QTest::newRow("letter after ascii") << ascii << QStringLiteral("Z") << ascii + "Z";
        QTest::newRow("letter after kanji") << kanji << QStringLiteral("Z") << kanji + "Z";
        QTest::newRow("untouched undecodable") << undecodable << QString() << undecodable;
        QTest::newRow("untouched past the edit's own limit") << huge << QString() << huge;
        QTest::newRow("letter past the edit's own limit") << huge << QStringLiteral("Z") << huge + "Z";
    }

    void longNamesAreEditedWhole()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        loadRoster(name + "\t12345\r\n");

        QLineEdit* editor = editInPlace(0);
        QVERIFY(editor);
        QVERIFY(!editor->text().contains(QChar(0x2026)));
        QTest::keyClick(editor, Qt::Key_End);
        if (!typed.isEmpty())
            QTest::keyClicks(editor, typed);
        commit(editor);

        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(QByteArray::fromStdString(document->Rows()[0].name), expected);
        QCOMPARE(saved(), expected + "\t12345\t\t\t\t\t\t\t\t\t\r\n");
    }

    // The first click of a double-click on the row already selected starts the list's own
    // delayed rename; the double-click opens the editor. No in-place editor may open behind
    // it, and keys typed after the editor closes must not rename the character.
    void doubleClickOnTheSelectedRowOpensOnlyTheEditor()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        const QModelIndex name = model()->index(0, 0);
        list()->setCurrentIndex(name);
        QVERIFY(list()->selectionModel()->isSelected(name));
        const QPoint at = list()->visualRect(name).center();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();

        bool opened = false;
        bool editingBehind = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(dialog->isVisible());
            opened = true;
            // Longer than the interval the list waits before it starts a rename.
            QTest::qWait(interval + 300);
            editingBehind = inPlaceEditorOpen();
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });

        // Two clicks 100 ms apart, well inside the double-click interval.
        static ulong clock = 1'000'000;
        clock += 10 * static_cast<ulong>(interval);
        mouse(QEvent::MouseButtonPress, at, clock);
        mouse(QEvent::MouseButtonRelease, at, clock + 20);
        mouse(QEvent::MouseButtonPress, at, clock + 100);
        mouse(QEvent::MouseButtonRelease, at, clock + 120);
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!editingBehind);

        // Whatever the user types next goes nowhere near the name.
        QApplication::setActiveWindow(window.get());
        QTest::qWait(interval + 100);
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : list(), QStringLiteral("xyz"));
        // Enter on the list opens the character editor again, never a rename; it is left with Esc.
        QTimer::singleShot(0, this, [&] {
            if (!dialog->isVisible())
                return;
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!inPlaceEditorOpen());
        QCOMPARE(cell(0, 0), QStringLiteral("No Name"));
        QVERIFY(platform->messages.isEmpty());
    }

    // A single click on the selected name still starts the in-place rename after the interval.
    void singleClickOnTheSelectedNameStillRenames()
    {
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        const QModelIndex name = model()->index(0, 0);
        list()->setCurrentIndex(name);
        const QPoint at = list()->visualRect(name).center();
        static ulong clock = 50'000'000;
        clock += 100'000;
        mouse(QEvent::MouseButtonPress, at, clock);
        mouse(QEvent::MouseButtonRelease, at, clock + 20);
        QTRY_VERIFY(list()->indexWidget(name) != nullptr);
        QVERIFY(!dialog->isVisible());
        auto* editor = qobject_cast<QLineEdit*>(list()->indexWidget(name));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Hero"));
        commit(editor);
        QCOMPARE(cell(0, 0), QStringLiteral("Hero"));
    }

    // A click on a number makes that cell current (the whole row looks selected), and ↓ keeps
    // the column: F2 renames the row's character from there, editing its name.
    void f2RenamesFromAnyCellOfTheRow()
    {
        QVERIFY(WriteAll(path("roster.txt"), "Alpha\t11111\t22222\r\nBeta\t33333\t44444\r\n"));
        AnswerFileDialog(path("roster.txt"));
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
        QCOMPARE(rows(), 2);

        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(model()->index(0, 2)).center());
        QCOMPARE(list()->currentIndex(), model()->index(0, 2));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list()));
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(list()->currentIndex(), model()->index(1, 2));
        QTest::keyClick(list(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(list()->indexWidget(model()->index(1, 0)));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Beta"));
        QVERIFY(list()->indexWidget(model()->index(1, 2)) == nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Bea"));
        commit(editor);
        QCOMPARE(cell(1, 0), QStringLiteral("Bea"));
        QCOMPARE(cell(1, 2), QStringLiteral("44444"));
        QCOMPARE(document->UndoText(), QStringLiteral("名前変更"));

        // Esc leaves the name as it was; the row stays selected.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(model()->index(0, 10)).center());
        QTest::keyClick(list(), Qt::Key_F2);
        editor = qobject_cast<QLineEdit*>(list()->indexWidget(model()->index(0, 0)));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceEditorOpen());
        QCOMPARE(cell(0, 0), QStringLiteral("Alpha"));
        QVERIFY(list()->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(platform->messages.isEmpty());
    }

    // The list's menu renames the character of the row it was opened on, from any cell.
    void theListsMenuRenamesTheRowItWasOpenedOn()
    {
        QVERIFY(WriteAll(path("roster.txt"), "Alpha\t11111\r\nBeta\t33333\r\n"));
        AnswerFileDialog(path("roster.txt"));
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
        auto* menu = find<QMenu>("LvListMenu");
        // What the platform makes of the right button: a press, then the menu's event.
        const QPoint at = list()->visualRect(model()->index(1, 6)).center();
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        QTRY_VERIFY(menu->isVisible());
        auto* rename = menu->findChild<QAction*>(QStringLiteral("RenameAction"));
        QVERIFY(rename);
        QCOMPARE(rename->text(), QStringLiteral("名前の変更"));
        QCOMPARE(rename->shortcut(), QKeySequence(Qt::Key_F2));
        QVERIFY(rename->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rename).center());
        QTRY_VERIFY(!menu->isVisible());
        auto* editor = qobject_cast<QLineEdit*>(list()->indexWidget(model()->index(1, 0)));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Beta"));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Bob"));
        commit(editor);
        QCOMPARE(cell(1, 0), QStringLiteral("Bob"));
        QCOMPARE(cell(0, 0), QStringLiteral("Alpha"));
    }

    // Without a character there is nothing to rename.
    void theListsMenuRenamesNothingOnAnEmptyList()
    {
        auto* menu = find<QMenu>("LvListMenu");
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        QTRY_VERIFY(menu->isVisible());
        auto* rename = menu->findChild<QAction*>(QStringLiteral("RenameAction"));
        QVERIFY(rename);
        QVERIFY(!rename->isEnabled());
        menu->hide();
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_F2);
        QVERIFY(!inPlaceEditorOpen());
    }
};

QTEST_MAIN(NameEditTest)
#include "NameEditTest.moc"
