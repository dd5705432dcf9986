// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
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
#include <QTimer>

#include <cstdio>
#include <exception>
#include <utility>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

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

#ifdef Q_OS_WIN
// A program of the window kind has standard streams only where they were redirected (a
// pipe, a file); started from a console, it writes to that console.
void ReachConsole()
{
    static bool tried = false;
    if (std::exchange(tried, true))
        return;
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool output = missing(STD_OUTPUT_HANDLE);
    const bool error = missing(STD_ERROR_HANDLE);
    if ((!output && !error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    SetConsoleOutputCP(CP_UTF8);
    FILE* reopened = nullptr;
    if (output)
        freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (error)
        freopen_s(&reopened, "CONOUT$", "w", stderr);
}
#endif

// Text for the terminal, in UTF-8.
void Print(std::FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    ReachConsole();
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The program's arguments as they came, before the application object exists: enough to
// find --help and --version, which need no window.
QStringList RawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// An option as it was written, for a message; its bare name when it cannot be found.
QString AsWritten(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        QString bare = argument;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (argument.startsWith(QLatin1Char('-')) && bare.section(QLatin1Char('='), 0, 0) == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    return name;
}

// How one of Qt's own options is written.
enum class QtForm {
    Alone,        // -reverse
    Value,        // -platform NAME; taken even as the last argument, without its value
    ValueIfThere, // -style NAME; as the last argument it is left alone (and refused later)
    Joined,       // -style=NAME (the name holds the "=")
};

struct QtOption {
    const char* name; // without the first dash
    QtForm form;
};

// Takes the options out of arguments (the program's name first) as one of Qt's passes
// over argv does: one dash or two, wherever they stand ("--" included).
void TakeQtOptions(QStringList& arguments, std::initializer_list<QtOption> options)
{
    QStringList kept;
    if (!arguments.isEmpty())
        kept.append(arguments.front());
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(QLatin1Char('-'))) {
            kept.append(argument);
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        bool taken = false;
        for (const QtOption& option : options) {
            const QLatin1String wanted(option.name);
            switch (option.form) {
            case QtForm::Alone:
                taken = name == wanted;
                break;
            case QtForm::Value:
                if (name == wanted) {
                    taken = true;
                    ++i; // past the end when the value is missing, as Qt does
                }
                break;
            case QtForm::ValueIfThere:
                if (name == wanted && i + 1 < arguments.size()) {
                    taken = true;
                    ++i;
                }
                break;
            case QtForm::Joined:
                taken = name.startsWith(wanted);
                break;
            }
            if (taken)
                break;
        }
        if (!taken)
            kept.append(argument);
    }
    arguments = kept;
}

// Says what is wrong with the command line on standard error: exit status 2.
int RefuseCommandLine(const QString& error, bool japanese)
{
    Print(stderr, QStringLiteral("pykora: %1\n").arg(error) +
                      (japanese ? QStringLiteral("使い方は 'pykora --help' で表示されます。\n")
                                : QStringLiteral("Try 'pykora --help'.\n")));
    return 2;
}

}  // namespace

QStringList WithoutQtOptions(QStringList arguments)
{
    // In the order of Qt 6's own passes: QCoreApplication, the platform's start-up in
    // QGuiApplication and the X11 plugin, the rest of QGuiApplication, QApplication. Only the
    // X11 platform takes -geometry, -title and -icon, and only the X11 plugin -display,
    // -name, -visual, -nograb and -dograb: they are let through wherever it may be the one.
    TakeQtOptions(arguments, {{"qmljsdebugger=", QtForm::Joined}, {"qmljsdebugger", QtForm::ValueIfThere}});
    TakeQtOptions(arguments, {
        {"platformpluginpath", QtForm::Value},
        {"platform", QtForm::Value},
        {"platformtheme", QtForm::Value},
        {"qwindowgeometry", QtForm::Value},
        {"qwindowtitle", QtForm::Value},
        {"qwindowicon", QtForm::Value},
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        {"geometry", QtForm::Value},
        {"title", QtForm::Value},
        {"icon", QtForm::Value},
#endif
    });
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    TakeQtOptions(arguments, {
        {"display", QtForm::ValueIfThere},
        {"name", QtForm::ValueIfThere},
        {"visual", QtForm::ValueIfThere},
        {"nograb", QtForm::Alone},
        {"dograb", QtForm::Alone},
    });
#endif
    TakeQtOptions(arguments, {
        {"plugin", QtForm::Value},
        {"reverse", QtForm::Alone},
#ifdef Q_OS_DARWIN
        {"psn_", QtForm::Joined},
#endif
        {"session", QtForm::ValueIfThere},
        {"testability", QtForm::Alone},
        {"style=", QtForm::Joined},
        {"style", QtForm::ValueIfThere},
    });
    TakeQtOptions(arguments, {
        {"qdevel", QtForm::Alone},
        {"qdebug", QtForm::Alone},
        {"stylesheet", QtForm::ValueIfThere},
        {"stylesheet=", QtForm::Joined},
        {"widgetcount", QtForm::Alone},
    });
    return arguments;
}

CommandLine ParseCommandLine(const QStringList& arguments, const QString& folder, bool japanese)
{
    QCommandLineParser parser;
    // Qt's own options are words after one dash (-platform, -reverse): each is read as one
    // option, never as letters run together (-reverse holding a v).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"), QString(), QStringLiteral("[FILE]"));

    CommandLine result;
    // Everything is read even past a wrong option, so that --help and --version are seen.
    const bool parsed = parser.parse(arguments);
    result.help = parser.isSet(help);
    result.version = parser.isSet(version);
    const QStringList files = parser.positionalArguments();
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            result.error = parser.errorText();
        else if (japanese)
            result.error = QStringLiteral("不明なオプション '%1' です").arg(AsWritten(arguments, unknown.front()));
        else
            result.error = QStringLiteral("unknown option '%1'").arg(AsWritten(arguments, unknown.front()));
    } else if (files.size() > 1) {
        result.error = japanese ? QStringLiteral("開けるファイルは1つだけです（%1 個指定されました）").arg(files.size())
                                : QStringLiteral("one FILE at most, not %1").arg(files.size());
    } else if (files.size() == 1 && files.front().isEmpty()) {
        result.error = japanese ? QStringLiteral("ファイル名が空です") : QStringLiteral("the file name is empty");
    } else if (files.size() == 1) {
        result.file = QDir::cleanPath(QDir(folder).absoluteFilePath(files.front()));
    }
    return result;
}

bool JapaneseMessages()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value.startsWith(QLatin1String("ja"));
    }
    return false;
}

QString HelpText(bool japanese)
{
    if (japanese)
        return QStringLiteral(
            "使い方: pykora [FILE]\n"
            "       pykora --help | --version\n"
            "ポムタロン乱数発生ツールの画面を開きます。キャラの名簿の番号を作り、当選番号と照合します。\n"
            "\n"
            "  FILE           開く名簿ファイル（「開く」ボタンで選んだときと同じように開く）\n"
            "  -h, --help     この説明を表示して終わる\n"
            "  -v, --version  バージョンを表示して終わる\n"
            "\n"
            "同時に起動できるのはユーザーごとに1つです。すでに起動しているときは、FILE を\n"
            "そちらに渡して（相対パスは今のフォルダから）その画面を前に出し、終了コード 1 で\n"
            "終わります。Qt の共通オプション（-platform、-style など）も使えます。\n"
            "同じ処理をコマンドラインで行うのは pykora-cli です。\n");
    return QStringLiteral(
        "Usage: pykora [FILE]\n"
        "       pykora --help | --version\n"
        "Opens the window of Pykora (ポムタロン乱数発生ツール), which makes lottery numbers for a\n"
        "roster of characters and checks them against the winning numbers.\n"
        "\n"
        "  FILE           a roster file to open, as the Open button opens the file it is given\n"
        "  -h, --help     print this help and end\n"
        "  -v, --version  print the version and end\n"
        "\n"
        "One copy runs per user. When one runs already, FILE is handed to it (a relative path\n"
        "taken from the current folder), its window comes to the front and this start ends\n"
        "with exit status 1. The options every Qt program takes (-platform, -style, ...) are\n"
        "taken too. pykora-cli does the same work from the command line.\n");
}

QString VersionText()
{
    return QStringLiteral("pykora %1\n").arg(QStringLiteral(PYKORA_VERSION));
}

void ComeForward(QWidget* window, const QString& activationToken)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    // A dialog the window waits on comes with it and takes the focus.
    QWidget* target = QApplication::activeModalWidget();
    if (target)
        target->raise();
    else
        target = window;
    // Qt's Wayland plugin asks for the focus with the token in this variable and removes it
    // (Qt 6.4: QWaylandXdgSurface::requestActivate); without one it asks only for a window
    // that has the focus already. Elsewhere the variable means nothing, and it is removed
    // whatever happened: no later activation may take a stale token.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    target->activateWindow();
    if (!activationToken.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    else
        QApplication::alert(target);
}

// What a later copy says when the running one took its request: the player who started it
// from a terminal sees where the window went.
QString HandedOverText(const QString& file, bool japanese)
{
    const QString name = QDir::toNativeSeparators(file);
    if (japanese) {
        return file.isEmpty() ? QStringLiteral("pykora: 起動している Pykora を前面に出しました\n")
                              : QStringLiteral("pykora: %1 を起動している Pykora で開きます\n").arg(name);
    }
    return file.isEmpty() ? QStringLiteral("pykora: brought the running copy to the front\n")
                          : QStringLiteral("pykora: %1 handed to the running copy to open\n").arg(name);
}

void ServeLaterCopies(SingleInstance& instance, MainWindow& window)
{
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window](const QString& file, const QString& token) {
                         ComeForward(&window, token);
                         if (!file.isEmpty())
                             window.OpenGivenFile(file);
                     });
}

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
}

void SetApplicationIcon()
{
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
    // The launcher's token, for the running copy if there is one; read before Qt starts.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const bool japanese = JapaneseMessages();
    // --help and --version need no window, no display and no lock, so they are answered
    // before the application object exists, wherever they stand among the arguments.
    const QStringList raw = RawArguments(argc, argv);
    const CommandLine early = ParseCommandLine(raw, QString(), japanese);
    if (early.help) {
        Print(stdout, HelpText(japanese));
        return 0;
    }
    if (early.version) {
        Print(stdout, VersionText());
        return 0;
    }
    // A wrong command line is refused before the application object loads a platform, which
    // without a display ends the program (SIGABRT) before a word could be said. Qt's own
    // options go through to it.
    const CommandLine checked = ParseCommandLine(WithoutQtOptions(raw), QString(), japanese);
    if (!checked.error.isEmpty())
        return RefuseCommandLine(checked.error, japanese);

    Platform platform;
    PykoraApplication app(argc, argv, platform);
    SetUpApplication();
    // Qt has taken its own options out by now; on Windows these arguments hold every
    // character of the file's name, whatever the code page.
    const CommandLine given = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath(), japanese);
    if (!given.error.isEmpty())
        return RefuseCommandLine(given.error, japanese);

    // From here on a polite kill ends the program normally: from the moment the lock shows
    // this copy running, a signal waits in the handler's pipe until the window can close.
    CloseSignals closeSignals;
    SingleInstance instance;
    switch (instance.StartOrHandOver({given.file, activationToken})) {
    case SingleInstance::Outcome::Running:
        break;
    case SingleInstance::Outcome::Handed:
        Print(stderr, HandedOverText(given.file, japanese));
        return 1;
    case SingleInstance::Outcome::NoAnswer:
        Print(stderr, japanese ? QStringLiteral("pykora: 起動している Pykora が応答しません\n")
                               : QStringLiteral("pykora: the running copy did not answer\n"));
        return 1;
    case SingleInstance::Outcome::RunningUnguarded:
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
        // Ended from outside: what is not saved is kept first.
        QObject::connect(&closeSignals, &CloseSignals::closeRequested, &mainWindow,
                         [&mainWindow] { mainWindow.CloseForSignal(); });
#if QT_CONFIG(sessionmanager)
        // On Windows this is also the end-of-session message.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
                         [&mainWindow](QSessionManager&) { mainWindow.KeepUnsavedRosterNow(); });
#endif
        ServeLaterCopies(instance, mainWindow);
        mainWindow.show();
        // What the first sight of the window does not need waits until it is on the screen:
        // the first turn of the event loop, before any click can reach the window.
        QTimer::singleShot(0, &mainWindow, [&platform, &mainWindow] {
            SetApplicationIcon();
            mainWindow.SetDialogs(new CharacterEditor(platform, &mainWindow), new ExclusionEditor(&mainWindow));
        });
        if (!given.file.isEmpty())
            mainWindow.OpenGivenFile(given.file);
        QApplication::exec();
    } catch (const std::exception& error) {
        platform.ShowError(QString::fromUtf8(error.what()));
    }
    return 0;
}

}  // namespace pykora
