// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps what is the user's, for a Japanese user: the settings file, the data
// folder of "eliminate.txt" and the recovery copies, and the single-instance lock. On Linux the
// user's folders are Japanese-named XDG folders; on Windows they are the system's own
// (%APPDATA%, %LOCALAPPDATA%), and the data folder is then moved to a Japanese path.
#include "Locations.h"
#include "Recovery.h"
#include "program/Settings.h"
#include "program/SingleInstance.h"
#include "platform/TextConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#ifdef Q_OS_WIN
#include <cstdlib>
#endif

using pykora::SingleInstance;

namespace {

// Paths compared as the system compares them.
bool SamePath(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    return QDir::cleanPath(QDir::fromNativeSeparators(a)).compare(QDir::cleanPath(QDir::fromNativeSeparators(b)),
                                                                  kCase) == 0;
}

#define VERIFY_SAME_PATH(actual, expected)                                                                   \
    QVERIFY2(SamePath(actual, expected), qPrintable(QStringLiteral("%1 is not %2").arg(actual, expected)))

void SetEnvironment(const char* name, const QString& value)
{
#ifdef Q_OS_WIN
    // The narrow environment holds the ANSI code page only.
    _wputenv_s(reinterpret_cast<const wchar_t*>(QString::fromLatin1(name).utf16()),
               reinterpret_cast<const wchar_t*>(value.utf16()));
#else
    qputenv(name, value.toUtf8());
#endif
}

} // namespace

class PlacesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> root_;
    QString home_;
    // Where each is expected.
    QString settingsFile_;
    QString dataFolder_;
    QString lockFolder_;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Pykora"));
        root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ホーム-XXXXXX"));
        QVERIFY(root_->isValid());
        home_ = root_->path() + QStringLiteral("/山田太郎");
        QVERIFY(QDir().mkpath(home_));
#ifdef Q_OS_WIN
        // The system's own folders, as the user's session gives them.
        const QString roaming = qEnvironmentVariable("APPDATA");
        const QString local = qEnvironmentVariable("LOCALAPPDATA");
        QVERIFY(!roaming.isEmpty());
        QVERIFY(!local.isEmpty());
        settingsFile_ = roaming + QStringLiteral("/Pykora/Pykora.ini");
        dataFolder_ = roaming + QStringLiteral("/Pykora");
        lockFolder_ = local + QStringLiteral("/Pykora");
#else
        // Set before anything reads the settings: Qt takes their folder once.
        SetEnvironment("HOME", home_);
        SetEnvironment("XDG_DATA_HOME", home_ + QStringLiteral("/データ"));
        SetEnvironment("XDG_CONFIG_HOME", home_ + QStringLiteral("/設定"));
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        settingsFile_ = home_ + QStringLiteral("/設定/Pykora/Pykora.ini");
        dataFolder_ = home_ + QStringLiteral("/データ/Pykora");
        lockFolder_ = home_ + QStringLiteral("/.cache/Pykora");
#endif
    }

    void settingsFile()
    {
        VERIFY_SAME_PATH(pykora::settings::FileName(), settingsFile_);
#ifdef Q_OS_WIN
        // Not written: this is the user's own file.
#else
        const QString rosters = home_ + QStringLiteral("/名簿");
        pykora::settings::SetRosterFolder(rosters);
        QVERIFY(QFileInfo::exists(settingsFile_));
        QCOMPARE(pykora::settings::RosterFolder(), rosters);
        QCOMPARE(QSettings(settingsFile_, QSettings::IniFormat).value(QStringLiteral("files/rosterFolder")).toString(),
                 rosters);
#endif
    }

    // The window finds the data folder through Qt, pykora-cli and the recovery copies through
    // the core: one folder.
    void dataFolder()
    {
        const QString window = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        VERIFY_SAME_PATH(window, dataFolder_);
        VERIFY_SAME_PATH(pykora::FromPath(pykora::UserDataFolder()), dataFolder_);
        // "eliminate.txt" of a copy whose folder the user may not write goes there.
        const auto readOnly = [](const std::filesystem::path&) { return false; };
        const std::filesystem::path program = pykora::ToPath(root_->path() + QStringLiteral("/プログラム"));
        VERIFY_SAME_PATH(pykora::FromPath(pykora::ExclusionFolder(program, pykora::UserDataFolder(), readOnly)),
                         dataFolder_);
    }

    void recoveryCopiesInAJapaneseDataFolder()
    {
#ifdef Q_OS_WIN
        // Moved, so that the test writes nothing of the user's.
        const QString roaming = home_ + QStringLiteral("/AppData/Roaming");
        SetEnvironment("APPDATA", QDir::toNativeSeparators(roaming));
        const QString data = roaming + QStringLiteral("/Pykora");
#else
        const QString data = dataFolder_;
#endif
        VERIFY_SAME_PATH(pykora::FromPath(pykora::UserDataFolder()), data);
        const std::filesystem::path folder = pykora::RecoveryFolder(pykora::UserDataFolder());
        const std::filesystem::path copy = pykora::WriteRecoveryCopy(folder, "山田\t12345\r\n", std::time(nullptr));
        VERIFY_SAME_PATH(QFileInfo(pykora::FromPath(copy)).absolutePath(), data + QStringLiteral("/recovery"));
        std::ifstream in(copy, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        QCOMPARE(QByteArray::fromStdString(bytes), QByteArray("山田\t12345\r\n"));
    }

    // The lock of this user's session, in a folder of the user's, and its server answering.
    void singleInstanceLock()
    {
        const QString folder = SingleInstance::UserFolder();
        VERIFY_SAME_PATH(folder, lockFolder_);
#ifdef Q_OS_UNIX
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
#endif
        SingleInstance first;
        QCOMPARE(first.Acquire(), SingleInstance::Start::Alone);
        VERIFY_SAME_PATH(QFileInfo(first.LockPath()).absolutePath(), lockFolder_);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        SingleInstance second;
        QCOMPARE(second.Acquire(), SingleInstance::Start::AlreadyRunning);
        second.NotifyRunning();
        QTRY_COMPARE(raised.count(), 1);
    }
};

QTEST_MAIN(PlacesTest)
#include "PlacesTest.moc"
