// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the desktop sees it: its id, its icon, sharp button pictures on scaled
// screens, and the data folder it shares with the command line.
#include "Locations.h"
#include "platform/Platform.h"
#include "document/RosterDocument.h"
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "Version.h"
#include "dialogs/ExclusionEditor.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Qt Test case run as its own program; each private slot is a test, with initTestCase first.
class DesktopTest : public QObject {
    Q_OBJECT

private:
    // Handed to KeepOutOfUserFolders below; as a member it lives for the whole test run, so the
    // folder stays until the test object is destroyed.
    QTemporaryDir folders_;

private slots:
    void initTestCase()
    {
        pykora::SetUpApplication();
        // Runs once before any test. everyWindowShowsTheApplicationIcon compares each window's
        // icon with QApplication::windowIcon, so the icon must already be set when those windows
        // are built.
        pykora::SetApplicationIcon();
        guitest::KeepOutOfUserFolders(folders_.path());
    }

    void theDesktopEntryIsNamedByTheApplicationId()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(PYKORA_APP_ID));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(PYKORA_VERSION));
    }

    void everyWindowShowsTheApplicationIcon()
    {
        const QIcon icon = QApplication::windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        // The icon must hold every listed square size, from 16 to 256 px.
        for (const int side : {16, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)),
                     qPrintable(QStringLiteral("no %1 px icon").arg(side)));
        // A picture, not an empty square: the drawing's corners are transparent, its middle is not.
        const QImage large = icon.pixmap(QSize(256, 256)).toImage();
        // Corner pixel (0,0) must be fully transparent while the centre (128,128) of the 256 px
        // image must not.
        QCOMPARE(large.pixelColor(0, 0).alpha(), 0);
        QVERIFY(large.pixelColor(128, 128).alpha() > 0);

        pykora::Platform platform;
        pykora::RosterDocument document;
        pykora::MainWindow window(platform, document);
        // Both dialogs are parented to the window, so they are deleted with it. An equal cacheKey
        // shows each widget holds the application's icon.
        auto* editor = new pykora::CharacterEditor(platform, &window);
        auto* exclusions = new pykora::ExclusionEditor(&window);
        for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(editor),
                           static_cast<QWidget*>(exclusions)})
            QCOMPARE(w->windowIcon().cacheKey(), icon.cacheKey());
    }

    // On a screen at 150 % or 200 % a button shows a picture drawn for that scale.
    void buttonPicturesAreDrawnForScaledScreens()
    {
        pykora::Platform platform;
        pykora::RosterDocument document;
        pykora::MainWindow window(platform, document);
        int checked = 0;
        for (QToolButton* button : window.findChildren<QToolButton*>()) {
            // Buttons without an icon are skipped; the check at the end makes sure at least eight
            // were looked at, so the loop cannot pass on nothing.
            if (button->icon().isNull())
                continue;
            ++checked;
            for (const qreal ratio : {1.5, 2.0}) {
                // Asks for 16×16 logical pixels at the given ratio: 1.5 gives qRound(24.0) = 24 px
                // a side, 2.0 gives 32 px.
                const QPixmap picture = button->icon().pixmap(QSize(16, 16), ratio);
                QCOMPARE(picture.size(), QSize(qRound(16 * ratio), qRound(16 * ratio)));
                QCOMPARE(picture.devicePixelRatio(), ratio);
            }
        }
        QVERIFY(checked >= 8);
    }

#if defined(Q_OS_LINUX)
    // The window and pykora-cli must look for an installed copy's "eliminate.txt" in the
    // same folder.
    void windowAndCommandLineShareTheDataFolder()
    {
        QTemporaryDir home;
        // qgetenv yields a null array for an unset variable, which the restore below tells apart
        // from a set one.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        // Two rounds: XDG_DATA_HOME unset (the empty array), then set to <home>/data.
        for (const QByteArray& data : {QByteArray(), (home.path() + QStringLiteral("/data")).toLocal8Bit()}) {
            if (data.isEmpty())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", data);
            const QString qtFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QCOMPARE(pykora::ToPath(qtFolder), pykora::UserDataFolder());
            // Unset, Qt falls back to $HOME/.local/share/; set, the folder lies under the given
            // value.
            QVERIFY(qtFolder.startsWith(data.isEmpty() ? home.path() + QStringLiteral("/.local/share/")
                                                       : QString::fromLocal8Bit(data)));
        }
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }
#endif
};

// QTEST_MAIN builds the QApplication and runs the slots. The .moc include is needed because
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
