// SPDX-License-Identifier: GPL-3.0-or-later
// What the window remembers between runs: where the player keeps rosters, and whether it
// ended normally, so that the recovery copies left by a run that did not are told of.
#include "Locations.h"
#include "platform/Platform.h"
#include "Recovery.h"
#include "program/Settings.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <chrono>
#include <ctime>

using guitest::WriteAll;

class SessionTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    QString folder(const char* name) const
    {
        const QString made = path(name);
        QDir().mkpath(made);
        return made;
    }
    QString writeRoster(const QString& file)
    {
        if (!WriteAll(file, "Alpha\t11111\r\n"))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }
    void click(const char* name)
    {
        // The hit-result button wants a check first; its dialog is what is looked at here.
        button(name)->setEnabled(true);
        QTest::mouseClick(button(name), Qt::LeftButton);
    }
    // The folder each of the three dialogs starts in: open, save, hit-result save.
    QStringList dialogFolders()
    {
        platform->fileDialogs.clear();
        for (const char* name : {"BtOpen", "BtSave", "BtSaveHit"}) {
            AnswerFileDialog(std::nullopt);
            click(name);
        }
        QStringList folders;
        for (const pykora::FileDialogOptions& options : platform->fileDialogs)
            folders << QFileInfo(pykora::DialogStartPath(options)).absolutePath();
        if (folders.size() != 3)
            qFatal("a dialog did not open");
        // The open dialog offers no name at first: its start is the folder itself.
        folders[0] = QFileInfo(pykora::DialogStartPath(platform->fileDialogs[0])).absoluteFilePath();
        return folders;
    }
    QStringList thrice(const QString& folder) const { return {folder, folder, folder}; }
    void restart()
    {
        createWindow();
        showWindow();
    }

private slots:
    void init()
    {
        setUp();
        // Where the program is started from is no place for the dialogs.
        QDir::setCurrent(folder("started here"));
        restart();
    }

    void cleanup()
    {
        QDir::setCurrent(QDir::tempPath());
        tearDown();
    }

    void dialogsStartWhereTheLastRosterWas()
    {
        QString fresh = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(fresh).isDir())
            fresh = QDir::homePath();
        QCOMPARE(dialogFolders(), thrice(fresh));

        const QString opened = folder("opened");
        AnswerFileDialog(writeRoster(opened + QStringLiteral("/r.txt")));
        click("BtOpen");
        QCOMPARE(dialogFolders(), thrice(opened));
        restart();
        QCOMPARE(dialogFolders(), thrice(opened));

        const QString saved = folder("saved");
        AnswerFileDialog(saved + QStringLiteral("/s.txt"));
        click("BtSave");
        restart();
        QCOMPARE(dialogFolders(), thrice(saved));

        // A dropped roster counts as opened.
        const QString dropped = folder("dropped");
        window->WMDropFiles({writeRoster(dropped + QStringLiteral("/d.TXT"))});
        QCOMPARE(dialogFolders(), thrice(dropped));

        // A hit-result file is no roster.
        const QString hits = folder("hits");
        AnswerFileDialog(hits + QStringLiteral("/h.txt"));
        click("BtSaveHit");
        restart();
        QCOMPARE(dialogFolders(), thrice(dropped));

        // A remembered folder that is gone.
        QVERIFY(QDir(dropped).removeRecursively());
        restart();
        QCOMPARE(dialogFolders(), thrice(fresh));
    }

    std::filesystem::path recoveryFolder() const { return pykora::RecoveryFolder(pykora::UserDataFolder()); }
    QString statusNote() const { return find<QStatusBar>("StatusBar")->currentMessage(); }
    // A copy as a run left it, its time set.
    std::filesystem::path leaveCopy(const QDateTime& made, const char* bytes = "Left\t12345\r\n")
    {
        const std::filesystem::path copy =
            pykora::WriteRecoveryCopy(recoveryFolder(), bytes, static_cast<std::time_t>(made.toSecsSinceEpoch()));
        setMade(copy, made);
        return copy;
    }
    static void setMade(const std::filesystem::path& copy, const QDateTime& made)
    {
        QFile file(pykora::FromPath(copy));
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(made, QFileDevice::FileModificationTime))
            qFatal("cannot date the copy");
    }
    QMenu* listMenu()
    {
        auto* list = find<QTreeView>("LvList");
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        auto* menu = find<QMenu>("LvListMenu");
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            qFatal("the list's menu did not open");
        return menu;
    }

    // At the start the status line tells of copies newer than the program's last normal end,
    // with the time of the newest; no box is shown.
    void startTellsOfCopiesLeftBehind_data()
    {
        QTest::addColumn<QString>("exit");   // minutes before now of the last normal end; "none"
        QTest::addColumn<QString>("copies"); // minutes before now of each copy
        QTest::addColumn<QString>("said");   // what the status line says; %1 the newest copy's time
        const QString hint = QStringLiteral("。名簿を右クリックして「復元…」から開けます");
        QTest::newRow("no copy") << "60" << "" << "";
        QTest::newRow("a copy older than the end") << "60" << "90" << "";
        QTest::newRow("a copy newer than the end")
            << "60" << "30" << QStringLiteral("保存されていない名簿の復旧用コピーがあります（%1）") + hint;
        QTest::newRow("two newer, one older")
            << "60" << "30 90 20" << QStringLiteral("保存されていない名簿の復旧用コピーが2個あります（最新 %1）") + hint;
        QTest::newRow("never ended normally")
            << "none" << "600" << QStringLiteral("保存されていない名簿の復旧用コピーがあります（%1）") + hint;
    }

    void startTellsOfCopiesLeftBehind()
    {
        QFETCH(QString, exit);
        QFETCH(QString, copies);
        QFETCH(QString, said);
        const QDateTime now = QDateTime::currentDateTime();
        if (exit != QStringLiteral("none"))
            pykora::settings::SetLastCleanExit(now.addSecs(-60 * exit.toInt()));
        QDateTime newest;
        for (const QString& minutes : copies.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QDateTime made = now.addSecs(-60 * minutes.toInt());
            leaveCopy(made);
            if (!newest.isValid() || made > newest)
                newest = made;
        }
        restart();
        const QString expected =
            said.isEmpty() ? QString() : said.arg(newest.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        QCOMPARE(statusNote(), expected);
        QVERIFY(platform->messages.isEmpty());
        // The note stands alone on the line: the fields beneath it are hidden while it shows.
        QCOMPARE(find<QLabel>("StatusPanel0")->isVisible(), expected.isEmpty());
        QCOMPARE(find<QLabel>("StatusPanel1")->isVisible(), expected.isEmpty());
        // The line fits the window as it opens.
        const QStatusBar* bar = find<QStatusBar>("StatusBar");
        QVERIFY(bar->fontMetrics().horizontalAdvance(statusNote()) < window->width() - 20);
        // Any copy can be opened again.
        QMenu* menu = listMenu();
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("RecoverAction"))->isEnabled(), !copies.isEmpty());
        menu->hide();
    }

    // Changes the roster and waits for the copy kept of it while it runs.
    bool leaveTheRosterUnsaved()
    {
        window->SetRecoveryDelay(std::chrono::milliseconds(50));
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !window->RecoveryCopyPath().empty(); }, 5000);
    }

    // What the last run left unsaved is told of at the next start, once: the copy its close
    // kept (the window closes without a question), or the copy of a run that never closed,
    // as in a crash.
    void whatTheLastRunLeftUnsavedIsToldOfOnce()
    {
        const QString one = QStringLiteral("保存されていない名簿の復旧用コピーがあります（");
        QVERIFY(leaveTheRosterUnsaved());
        QVERIFY(window->close());
        QVERIFY(pykora::settings::SeenRecoveryCopies());
        restart();
        QVERIFY2(statusNote().startsWith(one), qPrintable(statusNote()));

        // A close with nothing unsaved: that copy was told of.
        QVERIFY(window->close());
        restart();
        QCOMPARE(statusNote(), QString());

        // Gone without a close: its own copy alone.
        QVERIFY(leaveTheRosterUnsaved());
        window.reset();
        restart();
        QVERIFY2(statusNote().startsWith(one), qPrintable(statusNote()));
        QCOMPARE(pykora::ListRecoveryCopies(recoveryFolder()).size(), std::size_t{2});
    }

    // A copy is told of until the player has seen it, whatever the clocks said: an earlier
    // end stamped while the clock was a day ahead hides nothing, nor does a copy's own time.
    void aCopyIsToldOfUntilSeenWhateverTheClock_data()
    {
        QTest::addColumn<int>("copyHours"); // the copy's time, in hours from now
        QTest::newRow("copy made now") << 0;
        QTest::newRow("copy dated a day ahead") << 24;
        QTest::newRow("copy dated a year back") << -24 * 365;
    }

    void aCopyIsToldOfUntilSeenWhateverTheClock()
    {
        QFETCH(int, copyHours);
        const QString one = QStringLiteral("保存されていない名簿の復旧用コピーがあります（");
        // A normal end with nothing to tell of, under a clock a day ahead.
        QVERIFY(window->close());
        pykora::settings::SetLastCleanExit(QDateTime::currentDateTime().addDays(1));
        // Then a crash that left a copy.
        leaveCopy(QDateTime::currentDateTime().addSecs(3600 * copyHours));
        restart();
        QVERIFY2(statusNote().startsWith(one), qPrintable(statusNote()));
        // Gone again without a normal end: still not seen.
        window.reset();
        restart();
        QVERIFY2(statusNote().startsWith(one), qPrintable(statusNote()));
        // A normal end after it was told of: seen.
        QVERIFY(window->close());
        restart();
        QCOMPARE(statusNote(), QString());
        restart();
        QCOMPARE(statusNote(), QString());
    }

    // A copy the player opened is seen, even when that run then ends without a close.
    void anOpenedCopyIsSeen()
    {
        const std::filesystem::path copy = leaveCopy(QDateTime::currentDateTime().addSecs(-60));
        restart();
        QVERIFY(!statusNote().isEmpty());
        QMenu* menu = listMenu();
        auto* recover = menu->findChild<QAction*>(QStringLiteral("RecoverAction"));
        AnswerFileDialog(pykora::FromPath(copy));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recover).center());
        QCOMPARE(cell(0, 0), QStringLiteral("Left"));
        // Left unsaved, the roster is kept in a copy of its own, which is new; the opened one
        // is seen.
        window->SetRecoveryDelay(std::chrono::milliseconds(50));
        QVERIFY(QTest::qWaitFor([this] { return !window->RecoveryCopyPath().empty(); }, 30000));
        window.reset();
        restart();
        QCOMPARE(pykora::ListRecoveryCopies(recoveryFolder()).size(), std::size_t{2});
        QVERIFY2(statusNote().startsWith(QStringLiteral("保存されていない名簿の復旧用コピーがあります（")),
                 qPrintable(statusNote()));
    }

    // 復元… opens the dialog in the recovery folder, newest first; the copy comes back as an
    // unsaved roster that keeps the file name and the dialogs' folder.
    void recoverOpensAChosenCopy()
    {
        const QString opened = folder("opened");
        AnswerFileDialog(writeRoster(opened + QStringLiteral("/r.txt")));
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
        const std::filesystem::path copy = leaveCopy(QDateTime::currentDateTime().addSecs(-60), "Kept\t54321\r\n");
        // A check of the opened roster, whose results the copy's rows will not share.
        const char* boxes[] = {"EdLuckyNum", "EdLuckyNum2", "EdLuckyNum3", "EdLuckyNum4", "EdLuckyNum5"};
        const char* numbers[] = {"12345", "2345", "345", "45", "5"};
        for (int i = 0; i < 5; ++i)
            find<QLineEdit>(boxes[i])->setText(QString::fromLatin1(numbers[i]));
        QTest::mouseClick(button("BtCheck"), Qt::LeftButton);
        QVERIFY(button("BtSaveHit")->isEnabled());

        QMenu* menu = listMenu();
        auto* recover = menu->findChild<QAction*>(QStringLiteral("RecoverAction"));
        QCOMPARE(recover->text(), QStringLiteral("復元…"));
        QVERIFY(recover->isEnabled());
        AnswerFileDialog(pykora::FromPath(copy));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recover).center());

        const pykora::FileDialogOptions& shown = platform->fileDialogs.last();
        QCOMPARE(shown.caption, QStringLiteral("復元"));
        QCOMPARE(pykora::ToPath(pykora::DialogStartPath(shown)), recoveryFolder());
        QVERIFY(shown.newestFirst);
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("Kept"));
        QVERIFY(!document->CanSaveHitResults());
        QVERIFY(!button("BtSaveHit")->isEnabled());
        QVERIFY(document->IsModified());
        QCOMPARE(document->FileName(), opened + QStringLiteral("/r.txt"));
        QCOMPARE(document->UndoText(), QStringLiteral("復元"));
        QCOMPARE(dialogFolders(), thrice(opened));

        // One step takes it back to the roster as its file holds it.
        QVERIFY(document->Undo());
        QCOMPARE(cell(0, 0), QStringLiteral("Alpha"));
        QVERIFY(!document->IsModified());
        QCOMPARE(document->UndoText(), QStringLiteral("開く"));
        QVERIFY(document->Redo());
        QCOMPARE(cell(0, 0), QStringLiteral("Kept"));
        QVERIFY(document->IsModified());
    }

    // A copy is named after its roster (date, time, file name). 復元… brings it back as that
    // roster: 保存 offers its file and folder, after a crash and a start whose dialogs start
    // elsewhere too. Without the record of the folder (the settings deleted) the name the
    // copy's own name holds goes to the dialogs' folder.
    void aRecoveredCopyIsSavedAsItsRoster()
    {
        const QString rosters = folder("rosters");
        const QString roster = writeRoster(rosters + QStringLiteral("/名簿 2.txt"));
        AnswerFileDialog(roster);
        QTest::mouseClick(button("BtOpen"), Qt::LeftButton);
        QVERIFY(leaveTheRosterUnsaved());
        const std::filesystem::path copy = window->RecoveryCopyPath();
        const QString copyName = pykora::FromPath(copy.filename());
        QVERIFY2(QRegularExpression(QStringLiteral("^pykora-recovery-[0-9]{8}-[0-9]{6} 名簿 2\\.txt$"))
                     .match(copyName)
                     .hasMatch(),
                 qPrintable(copyName));

        // Gone without a close, as in a crash; the next start's dialogs start elsewhere.
        window.reset();
        const QString elsewhere = folder("elsewhere");
        pykora::settings::SetRosterFolder(elsewhere);
        restart();
        QMenu* menu = listMenu();
        auto* recover = menu->findChild<QAction*>(QStringLiteral("RecoverAction"));
        AnswerFileDialog(pykora::FromPath(copy));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recover).center());
        QCOMPARE(rows(), 2);
        QVERIFY(document->IsModified());
        QCOMPARE(document->FileName(), roster);
        AnswerFileDialog(std::nullopt);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->fileDialogs.last().fileName, roster);
        QCOMPARE(QFileInfo(pykora::DialogStartPath(platform->fileDialogs.last())).absolutePath(), rosters);
        // Undo takes the name back with the rows.
        QVERIFY(document->Undo());
        QCOMPARE(document->FileName(), QString());
        QVERIFY(document->Redo());
        QCOMPARE(document->FileName(), roster);
        // Saved there, it is the roster again.
        AnswerFileDialog(roster);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QVERIFY(!document->IsModified());
        QVERIFY(guitest::ReadAll(roster).startsWith("Alpha\t11111"));

        // A copy whose folder nobody recorded.
        const std::filesystem::path unrecorded =
            pykora::WriteRecoveryCopy(recoveryFolder(), "Kept\t54321\r\n", std::time(nullptr), {},
                                      pykora::RecoveryCopyKind::Unsaved, pykora::ToPath(path("gone/Other.txt")));
        pykora::settings::SetRosterFolder(elsewhere);
        restart();
        menu = listMenu();
        recover = menu->findChild<QAction*>(QStringLiteral("RecoverAction"));
        AnswerFileDialog(pykora::FromPath(unrecorded));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recover).center());
        QCOMPARE(cell(0, 0), QStringLiteral("Kept"));
        QCOMPARE(document->FileName(), elsewhere + QStringLiteral("/Other.txt"));
        AnswerFileDialog(std::nullopt);
        QTest::mouseClick(button("BtSave"), Qt::LeftButton);
        QCOMPARE(platform->fileDialogs.last().fileName, elsewhere + QStringLiteral("/Other.txt"));
    }

    // The recovery folder lies in a hidden one; the dialog still lists its copies (the name
    // filter is the roster files' own, *.TXT), newest at the top, and shows every name whole.
    void theRecoveryDialogListsTheNewestFirst()
    {
        qputenv("XDG_DATA_HOME", path(".local/share").toUtf8());
        const QDateTime now = QDateTime::currentDateTime();
        // Names and times in different orders; one named after a roster of a long name.
        leaveCopy(now.addSecs(-3600), "a\r\n");
        const std::filesystem::path newest = leaveCopy(now.addSecs(-7200), "b\r\n");
        leaveCopy(now.addSecs(-5400), "c\r\n");
        setMade(newest, now.addSecs(-60));
        const std::filesystem::path named = pykora::WriteRecoveryCopy(
            recoveryFolder(), "d\r\n", static_cast<std::time_t>(now.addSecs(-1800).toSecsSinceEpoch()), {},
            pykora::RecoveryCopyKind::Unsaved,
            pykora::ToPath(path("ギルドの名簿（サブキャラ用・２０２６年１２月の抽選まで）.txt")));
        setMade(named, now.addSecs(-1800));
        QStringList expected;
        for (const pykora::RecoveryCopy& c : pykora::ListRecoveryCopies(recoveryFolder()))
            expected << pykora::FromPath(c.path.filename());
        QCOMPARE(expected.front(), pykora::FromPath(newest.filename()));

        pykora::Platform real;
        QStringList listed;
        bool wholeNames = false;
        bool onScreen = false;
        QTimer::singleShot(50, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            const auto names = [view] {
                QStringList shown;
                for (int r = 0; view && r < view->model()->rowCount(view->rootIndex()); ++r)
                    shown << view->model()->index(r, 0, view->rootIndex()).data().toString();
                return shown;
            };
            // The dialog learns the files' times on a thread of its own and sorts again as
            // they come; what the player looks at is the order it settles in.
            if (!QTest::qWaitFor([&] { return names() == expected; }, 10000))
                qWarning("the dialog's order did not settle as expected");
            listed = names();
            // Every name whole: the column is as wide as the longest, and what the dialog
            // cannot show beside the rest scrolls into view.
            if (view) {
                QTest::qWait(100);
                wholeNames = view->header()->sectionSize(0) >=
                                 static_cast<QAbstractItemView*>(view)->sizeHintForColumn(0) &&
                             (view->header()->length() <= view->viewport()->width() ||
                              view->horizontalScrollBar()->maximum() > 0) &&
                             view->textElideMode() == Qt::ElideNone;
                if (const QScreen* screen = dialog->screen())
                    onScreen = dialog->width() <= screen->availableGeometry().width();
            }
            dialog->reject();
        });
        pykora::FileDialogOptions options{QStringLiteral("復元"), QString(), pykora::texts::FileFilter(),
                                          pykora::FromPath(recoveryFolder())};
        options.newestFirst = true;
        QVERIFY(!real.GetOpenFileName(window.get(), options));
        QCOMPARE(listed, expected);
        QVERIFY(listed.contains(pykora::FromPath(named.filename())));
        QVERIFY(wholeNames);
        QVERIFY(onScreen);
    }

    // The real dialogs start where they are told, with the name offered.
    void theRealDialogsStartInTheFolder()
    {
#ifdef Q_OS_WIN
        // Windows shows its own file dialog, which no widget of Qt's stands for; the folder
        // handed to it is checked above.
        QSKIP("the file dialog is the system's own on Windows");
#endif
        const QString rosters = folder("rosters");
        pykora::Platform real;
        QString shownFolder;
        QString shownName;
        const auto look = [&] {
            QTimer::singleShot(50, this, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                shownFolder = dialog->directory().absolutePath();
                shownName = dialog->selectedFiles().value(0);
                dialog->reject();
            });
        };
        look();
        QVERIFY(!real.GetSaveFileName(window.get(), {QStringLiteral("名前を付けて保存"),
                                                      QStringLiteral("CharList.txt"), QStringLiteral("*.txt"), rosters}));
        QCOMPARE(shownFolder, rosters);
        QCOMPARE(QFileInfo(shownName).fileName(), QStringLiteral("CharList.txt"));
        look();
        QVERIFY(!real.GetOpenFileName(window.get(),
                                      {QStringLiteral("開く"), QString(), QStringLiteral("*.txt"), rosters}));
        QCOMPARE(shownFolder, rosters);
    }
};

QTEST_MAIN(SessionTest)
#include "SessionTest.moc"
