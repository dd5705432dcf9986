#include "program/Program.h"

#include "program/CloseSignals.h"
#include "platform/Icons.h"
#include "platform/Look.h"
#include "platform/Platform.h"
#include "document/RosterDocument.h"
#include "program/SingleInstance.h"
#include "platform/UiTexts.h"
#include "Version.h"
#include "dialogs/ExclusionEditor.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLibraryInfo>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <QTranslator>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <exception>

namespace pykora {

namespace {

// The last line of defence: an exception escaping an event goes to the error box.
class PykoraApplication : public QApplication {
public:
    PykoraApplication(int& argc, char** argv, Platform& platform) : QApplication(argc, argv), platform_(platform) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            platform_.ShowError(QString::fromUtf8(error.what()));
        } catch (...) {
            platform_.ShowError(QStringLiteral("予期しないエラーが発生しました"));
        }
        return false;
    }

private:
    Platform& platform_;
};

void RaiseWindow(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

QString InstalledFamily(const QStringList& names)
{
    // Fontconfig lists a family under the name in the locale's language ("IPAゴシック"
    // under a Japanese locale, "IPAGothic" elsewhere) and keeps the others as aliases,
    // so a family counts as installed when any of its names resolves to one of them.
    const QStringList families = QFontDatabase::families();
    for (const QString& name : names) {
        if (families.contains(name))
            return name;
    }
    for (const QString& name : names) {
        QFont font(name);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QString resolved = QFontInfo(font).family();
        if (names.contains(resolved))
            return resolved;
    }
    return {};
}

QStringList FixedFaceChoices()
{
    // Each family under its Japanese and its English name: font databases list either.
    return {FixedFace(),
            QStringLiteral("MS Gothic"),
            QStringLiteral("IPAGothic"),
            QStringLiteral("IPAゴシック"),
            QStringLiteral("BIZ UDGothic"),
            QStringLiteral("BIZ UDゴシック"),
            QStringLiteral("Meiryo"),
            QStringLiteral("メイリオ"),
            QStringLiteral("Yu Gothic"),
            QStringLiteral("游ゴシック")};
}

QStringList ProportionalFaceChoices()
{
    return {ProportionalFace(),
            QStringLiteral("MS PGothic"),
            QStringLiteral("IPAPGothic"),
            QStringLiteral("IPA Pゴシック"),
            QStringLiteral("BIZ UDPGothic"),
            QStringLiteral("BIZ UDPゴシック"),
            QStringLiteral("Meiryo UI"),
            QStringLiteral("Meiryo"),
            QStringLiteral("メイリオ"),
            QStringLiteral("Yu Gothic UI"),
            QStringLiteral("Yu Gothic")};
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Pykora"));
    QApplication::setApplicationVersion(QStringLiteral(PYKORA_VERSION));
    // Ties the windows to the installed desktop entry (Wayland app id, taskbar grouping).
    QGuiApplication::setDesktopFileName(QStringLiteral(PYKORA_APP_ID));
    QApplication::setWindowIcon(icons::ApplicationIcon());
}

void ApplyLook()
{
    // The classic Windows look is the one the layout was made for, on every platform.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);

    // The layout was drawn in the Japanese Windows fonts. Where they are missing (Linux, a
    // Windows of another language, Wine) the nearest installed Japanese font stands in: the
    // IPA fonts, Windows' own Japanese UI fonts, then whatever the system offers.
    const QString fixedFamily = InstalledFamily(FixedFaceChoices());
    const QString proportionalFamily = InstalledFamily(ProportionalFaceChoices());
    auto substitute = [](const QString& name, const QString& preferred, const QString& fallback) {
        QStringList choices;
        for (const QString& family : {preferred, fallback})
            if (!family.isEmpty() && family != name)
                choices << family;
        choices << QStringLiteral("Noto Sans CJK JP") << QStringLiteral("Sans Serif");
        QFont::insertSubstitutions(name, choices);
    };
    substitute(FixedFace(), fixedFamily, proportionalFamily);
    substitute(ProportionalFace(), proportionalFamily, fixedFamily);
}

bool LoadQtTranslation()
{
    // Every text of the program is Japanese, so Qt's own texts (standard buttons, file
    // dialogs, context menus) are too, whatever the desktop's language.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A self-contained build (Windows) carries its own copy as a resource.
    if (translator->load(QStringLiteral("qtbase_ja"), folder) ||
        translator->load(QStringLiteral("qtbase_ja"), QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/translations")) ||
        translator->load(QStringLiteral("qtbase_ja"), QStringLiteral(":/i18n")))
        return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}

int RunPykora(int argc, char** argv)
{
    Platform platform;
    PykoraApplication app(argc, argv, platform);
    SetUpApplication();

    SingleInstance instance;
    switch (instance.Acquire()) {
    case SingleInstance::Start::Alone:
        break;
    case SingleInstance::Start::AlreadyRunning:
        instance.NotifyRunning();
        return 1;
    case SingleInstance::Start::Unguarded:
        // Never lock the user out over a lock: start, and say why there is no check.
        std::fprintf(stderr, "pykora: starting without the single-instance check (%s)\n",
                     qUtf8Printable(instance.Problem()));
        break;
    }

    LoadQtTranslation();
    ApplyLook();
    try {
        RosterDocument document;
        MainWindow mainWindow(platform, document);
        auto* characterEditor = new CharacterEditor(platform, &mainWindow);
        auto* exclusionEditor = new ExclusionEditor(&mainWindow);
        mainWindow.SetDialogs(characterEditor, exclusionEditor);
        // Ended from outside: what is not saved is kept first.
        CloseSignals closeSignals;
        QObject::connect(&closeSignals, &CloseSignals::closeRequested, &mainWindow,
                         [&mainWindow] { mainWindow.CloseForSignal(); });
#if QT_CONFIG(sessionmanager)
        // On Windows this is also the end-of-session message.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
                         [&mainWindow](QSessionManager&) { mainWindow.KeepUnsavedRosterNow(); });
#endif
        QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow,
                         [&mainWindow] { RaiseWindow(&mainWindow); });
        mainWindow.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        platform.ShowError(QString::fromUtf8(error.what()));
    }
    return 0;
}

}  // namespace pykora
