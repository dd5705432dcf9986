// SPDX-License-Identifier: GPL-3.0-or-later
// How the window looks and answers the keyboard: colours under a dark palette, Qt's own
// texts in Japanese, placement, the name column, shortcuts and accessible names.
#include "platform/Look.h"
#include "program/Program.h"
#include "CaptionFit.h"
#include "TestSupport.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTreeView>

namespace {

QByteArray Roster()
{
    return "\x83\x4c\x83\x83\x83\x89\t12345\t00001\t\r\nBob\t54321\t11111\t22222\r\n";
}

} // namespace

class LookTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    QPalette lightPalette_;

private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        lightPalette_ = QApplication::palette();
    }

    void init() { setUp(); }

    void cleanup()
    {
        tearDown();
        QApplication::setPalette(lightPalette_);
    }

    void contrastHelpers()
    {
        QCOMPARE(pykora::ContrastingText(QColor(254, 255, 255)), QColor(Qt::black));
        QCOMPARE(pykora::ContrastingText(QColor(35, 35, 35)), QColor(Qt::white));
        // A colour that reads stays itself; one that does not is shifted until it does.
        QCOMPARE(pykora::ReadableOn(QColor(0, 0, 255), QColor(240, 240, 240)), QColor(0, 0, 255));
        const QColor blueOnDark = pykora::ReadableOn(QColor(0, 0, 255), QColor(53, 53, 53));
        QVERIFY(pykora::ContrastRatio(blueOnDark, QColor(53, 53, 53)) >= 3.0);
        QVERIFY(blueOnDark.blue() > blueOnDark.red());
    }

    // Every cell's text reads on its forced background, under either palette, and the
    // cells of the list draw that colour.
    void listTextReadsOnAnyPalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void listTextReadsOnAnyPalette()
    {
        QFETCH(bool, dark);
        if (dark)
            QApplication::setPalette(guitest::DarkPalette());
        openWindow();
        const QString file = path("roster.txt");
        QVERIFY(guitest::WriteAll(file, Roster()));
        QVERIFY(window->LoadRoster(file));
        find<QLineEdit>("EdLuckyNum")->setText(QStringLiteral("12345"));
        find<QLineEdit>("EdLuckyNum2")->setText(QStringLiteral("1111"));
        find<QLineEdit>("EdLuckyNum3")->setText(QStringLiteral("222"));
        find<QLineEdit>("EdLuckyNum4")->setText(QStringLiteral("01"));
        find<QLineEdit>("EdLuckyNum5")->setText(QStringLiteral("9"));
        QTest::mouseClick(button("BtCheck"), Qt::LeftButton);
        QCOMPARE(colour(0, 1), QColor(255, 0, 0));
        for (int r = 0; r < rows(); ++r) {
            for (int c = 0; c <= pykora::kSlotCount; ++c) {
                const QModelIndex index = model()->index(r, c);
                const QColor back = index.data(Qt::BackgroundRole).value<QColor>();
                const QColor text = index.data(Qt::ForegroundRole).value<QColor>();
                QVERIFY2(pykora::ContrastRatio(back, text) >= 4.5,
                         qPrintable(QStringLiteral("%1,%2").arg(r).arg(c)));
            }
        }
        // The drawn name cell: its darkest pixels are the text, and they are dark.
        auto* list = find<QTreeView>("LvList");
        list->clearSelection();
        const QRect cell = list->visualRect(model()->index(1, 0));
        const QImage image = list->viewport()->grab(cell).toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 20; x < image.width() - 2; ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
    }

    // The editor's number boxes take the palette's base colour; a faulty one is fuchsia
    // with text that reads on it.
    void editorBoxesFollowThePalette()
    {
        QApplication::setPalette(guitest::DarkPalette());
        pykora::CharacterEditor editor(*platform);
        pykora::RosterRow row;
        row.name = "Bob";
        row.orbs[0] = "12345";
        row.orbs[1] = "12";
        editor.LoadFromItem(row);
        auto* good = editor.findChild<QLineEdit*>(QStringLiteral("EdOrbNo01"));
        auto* bad = editor.findChild<QLineEdit*>(QStringLiteral("EdOrbNo02"));
        QCOMPARE(good->palette().color(QPalette::Base), guitest::DarkPalette().color(QPalette::Base));
        QCOMPARE(good->palette().color(QPalette::Text), guitest::DarkPalette().color(QPalette::Text));
        QCOMPARE(editor.NoCheck(bad), 1);
        QCOMPARE(bad->palette().color(QPalette::Base), QColor(255, 0, 255));
        QVERIFY(pykora::ContrastRatio(bad->palette().color(QPalette::Base),
                                      bad->palette().color(QPalette::Text)) >= 4.5);
        QCOMPARE(editor.NoCheck(good), 0);
        editor.ResetNoColor();
        QCOMPARE(bad->palette().color(QPalette::Base), guitest::DarkPalette().color(QPalette::Base));
        QCOMPARE(bad->palette().color(QPalette::Text), guitest::DarkPalette().color(QPalette::Text));
        // The red warnings stay red and readable on the dark face.
        for (const char* name : {"LbMsg", "LbMsg2"}) {
            auto* label = editor.findChild<QLabel*>(QString::fromLatin1(name));
            const QColor text = label->palette().color(QPalette::WindowText);
            QVERIFY2(pykora::ContrastRatio(text, label->palette().color(QPalette::Window)) >= 3.0, name);
            QVERIFY2(text.red() > text.green() && text.red() > text.blue(), name);
        }
    }

    void qtTextsAreJapanese()
    {
        QVERIFY(pykora::LoadQtTranslation());
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("はい(&Y)"));

        QFileDialog dialog(nullptr, QStringLiteral("開く"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(),
                 QStringLiteral("ファイル名(&N):"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
                 QStringLiteral("アドレス:"));

        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList actions;
        for (QAction* action : menu->actions())
            actions.append(action->text().section(QLatin1Char('\t'), 0, 0));
        QVERIFY2(actions.contains(QStringLiteral("貼り付け(&P)")),
                 qPrintable(actions.join(QLatin1Char('|'))));
    }

    // Qt's own file dialog, where the desktop has none: its columns hold their Japanese
    // headers and entries whole, and a folder is a フォルダー.
    void ownFileDialogFitsJapanese()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("名簿")));
        QVERIFY(guitest::WriteAll(folder.filePath(QStringLiteral("CharList.txt")), Roster()));
        QFileDialog dialog(nullptr, QStringLiteral("開く"), folder.path(),
                           QStringLiteral("テキストファイル(*.TXT);;すべてのファイル(*.*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        pykora::FitOwnFileDialog(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        QTest::qWait(50);
        QStringList kinds;
        for (int r = 0; r < 2; ++r)
            kinds.append(view->model()->index(r, 2, view->rootIndex()).data().toString());
#ifndef Q_OS_WIN
        // On Windows the kinds are the shell's own names, in the language Windows speaks.
        QVERIFY2(kinds.contains(QStringLiteral("フォルダー")), qPrintable(kinds.join(QLatin1Char('|'))));
#endif
        QStringList cut = guitest::CaptionFit().Clipped(view);
        const QAbstractItemView* items = view;
        for (int c = 1; c < view->model()->columnCount(); ++c)
            if (view->columnWidth(c) < items->sizeHintForColumn(c))
                cut.append(QStringLiteral("column %1: %2 < %3").arg(c).arg(view->columnWidth(c)).arg(items->sizeHintForColumn(c)));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void windowOpensCentred()
    {
        openWindow();
        const QRect screen = window->screen()->availableGeometry();
        const QPoint offset = window->frameGeometry().center() - screen.center();
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The name column fills what the numbers leave until its border is dragged; then it
    // keeps the width the user gave it, also when the window is resized.
    void nameColumnCanBeWidened()
    {
        openWindow();
        auto* list = find<QTreeView>("LvList");
        QHeaderView* header = list->header();
        for (int c = 1; c <= pykora::kSlotCount; ++c)
            QCOMPARE(header->sectionSize(c), 55);
        QCOMPARE(header->sectionSize(0), list->viewport()->width() - 550);
        window->resize(window->width() + 100, window->height());
        QTRY_COMPARE(header->sectionSize(0), list->viewport()->width() - 550);
        QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);

        // Drag the border between the name and Orb01 by 60 pixels.
        const int border = header->sectionViewportPosition(1) - 1;
        const int y = header->height() / 2;
        const int before = header->sectionSize(0);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(header->viewport(), QPoint(border + 30, y));
        QTest::mouseMove(header->viewport(), QPoint(border + 60, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 60, y));
        QCOMPARE(header->sectionSize(0), before + 60);
        window->resize(window->width() - 50, window->height());
        QTest::qWait(20);
        QCOMPARE(header->sectionSize(0), before + 60);
        QCOMPARE(header->sectionSize(1), 55);
    }

    void shortcutsClickTheirButtons()
    {
        openWindow(Wait::Idle);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Ctrl+N adds a character; Ctrl+S is the save button once it is usable.
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(rows(), 1);
        AnswerFileDialog(std::nullopt);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(platform->fileDialogs.size(), 1);
        QCOMPARE(platform->fileDialogs.back().caption, QStringLiteral("名前を付けて保存"));
        AnswerFileDialog(std::nullopt);
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(platform->fileDialogs.back().caption, QStringLiteral("開く"));

        // Ctrl+Shift+S does nothing while the hit-result button is disabled.
        QVERIFY(!button("BtSaveHit")->isEnabled());
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(platform->fileDialogs.size(), 2);

        // F5 generates; Ctrl+Enter checks, from inside a winning-number box too.
        SetPauseScale(0);
        QTest::keyClick(window.get(), Qt::Key_F5);
        QVERIFY(!cell(0, 1).trimmed().isEmpty());
        for (const char* lower : {"EdLuckyNum2", "EdLuckyNum3", "EdLuckyNum4", "EdLuckyNum5"})
            find<QLineEdit>(lower)->setText(
                QStringLiteral("1234").left(6 - QByteArray(lower).right(1).toInt()));
        auto* first = find<QLineEdit>("EdLuckyNum");
        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("12345"));
        QTest::keyClick(first, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(platform->messages.isEmpty());
        QVERIFY(button("BtSaveHit")->isEnabled());
        QVERIFY(!statusText().isEmpty());
        // Now Ctrl+Shift+S opens the hit-result save.
        AnswerFileDialog(std::nullopt);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(platform->fileDialogs.size(), 3);
        QCOMPARE(platform->fileDialogs.back().fileName, QStringLiteral("当選結果.TXT"));

        // Captions stay as they were; the hints name the keys.
        QCOMPARE(button("BtOpen")->text(), QStringLiteral("開く"));
        QCOMPARE(button("BtOpen")->toolTip(), QStringLiteral("開く（Ctrl+O）"));
        QCOMPARE(button("BtCheck")->toolTip(), QStringLiteral("当選チェック（Ctrl+Enter）"));
    }

    // Every button of the window has a key, named in its hint; the key clicks the button
    // (pressed as a player would, wherever the focus is in the window) while it is usable.
    void everyButtonHasItsKeyInItsHint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("hint");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        const int ctrlKeypad = int(Qt::ControlModifier | Qt::KeypadModifier);
        QTest::newRow("open") << "BtOpen" << int(Qt::Key_O) << ctrl << "開く（Ctrl+O）";
        QTest::newRow("save") << "BtSave" << int(Qt::Key_S) << ctrl << "保存（Ctrl+S）";
        QTest::newRow("save hits") << "BtSaveHit" << int(Qt::Key_S) << ctrlShift << "当選結果保存（Ctrl+Shift+S）";
        QTest::newRow("add") << "BtNew" << int(Qt::Key_N) << ctrl << "キャラ追加（Ctrl+N）";
        QTest::newRow("generate") << "BtMakeNo" << int(Qt::Key_F5) << 0 << "番号作成（F5）";
        QTest::newRow("check") << "BtCheck" << int(Qt::Key_Return) << ctrl << "当選チェック（Ctrl+Enter）";
        QTest::newRow("check, keypad") << "BtCheck" << int(Qt::Key_Enter) << ctrlKeypad
                                       << "当選チェック（Ctrl+Enter）";
        QTest::newRow("near pin") << "BtNearCheck" << int(Qt::Key_Return) << ctrlShift
                                  << "１，２等のニアピンチェック（Ctrl+Shift+Enter）";
        QTest::newRow("near pin, keypad") << "BtNearCheck" << int(Qt::Key_Enter)
                                          << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier)
                                          << "１，２等のニアピンチェック（Ctrl+Shift+Enter）";
        QTest::newRow("random numbers") << "BtLuckyNum5" << int(Qt::Key_R) << ctrl
                                        << "ランダムで当選番号生成（Ctrl+R）";
        QTest::newRow("statistics") << "BtStats" << int(Qt::Key_T) << ctrl << "統計（Ctrl+T）";
        QTest::newRow("exclusion list") << "BtDelNoEdit" << int(Qt::Key_L) << ctrl << "編集（Ctrl+L）";
    }

    void everyButtonHasItsKeyInItsHint()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, hint);
        openWindow(Wait::Idle);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QToolButton* target = button(name.toLatin1().constData());
        QCOMPARE(target->toolTip(), hint);
        // The picture-only button is named by its hint for a screen reader.
        if (target->text().isEmpty())
            QCOMPARE(target->accessibleName(), QStringLiteral("ランダムで当選番号生成"));
        // Only the clicks are counted here: each button's own work is tested with it.
        QObject::disconnect(target, &QAbstractButton::clicked, nullptr, nullptr);
        int clicks = 0;
        connect(target, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
        QWidget* const focusIn[] = {find<QLineEdit>("EdLuckyNum3"), find<QTreeView>("LvList")};
        for (QWidget* focus : focusIn) {
            target->setEnabled(true);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        QCOMPARE(clicks, 2);
        // A disabled button is not clicked by its key.
        target->setEnabled(false);
        QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicks, 2);
    }

    // The list's header names the list's own keys.
    void theListsKeysAreNamed()
    {
        openWindow();
        const QString hint = find<QTreeView>("LvList")->header()->toolTip();
        for (const QString& key : {QStringLiteral("Enter"), QStringLiteral("F2"), QStringLiteral("Ctrl+Z"),
                                   QStringLiteral("Ctrl+Y")})
            QVERIFY2(hint.contains(key), qPrintable(hint));
        // What Ctrl+Z takes back from the list, and in a box.
        QVERIFY2(hint.contains(QStringLiteral("Ctrl+Z：名簿の最後の変更を元に戻す（入力欄の中では、まずその欄の入力を元に戻す）")),
                 qPrintable(hint));
    }

    void winningNumberBoxesAreNamed()
    {
        openWindow();
        const char* const pairs[][2] = {{"LbTop1", "EdLuckyNum"},
                                        {"LbTop2", "EdLuckyNum2"},
                                        {"LbTop3", "EdLuckyNum3"},
                                        {"LbTop4", "EdLuckyNum4"},
                                        {"LbTop5", "EdLuckyNum5"}};
        for (const auto& [labelName, editName] : pairs) {
            auto* label = find<QLabel>(labelName);
            auto* edit = find<QLineEdit>(editName);
            QCOMPARE(label->buddy(), edit);
            QCOMPARE(edit->accessibleName(), label->text());
        }
        QCOMPARE(find<QLineEdit>("EdLuckyNum3")->accessibleName(), QStringLiteral("３等３桁"));
    }
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
