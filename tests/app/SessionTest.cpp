// What the window remembers between runs: where the player keeps rosters.
#include "platform/Platform.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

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
