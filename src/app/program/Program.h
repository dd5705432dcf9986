// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pykora {

class MainWindow;
class SingleInstance;

// The whole program: 0 when the window was closed or --help or --version answered; 1 when
// another copy was running and was handed the request instead; 2 for a wrong command line.
int RunPykora(int argc, char** argv);

// What the command line asks for: pykora [FILE], pykora --help, pykora --version.
struct CommandLine {
    bool help = false;
    bool version = false;
    // The roster to open: absolute and clean; empty when none was named.
    QString file;
    // What is wrong with the command line, in the messages' language; empty when nothing.
    QString error;
};
// Reads the arguments (the program's name first; Qt's own options already taken out by the
// application object or WithoutQtOptions, or still there and then counted as wrong). A
// relative FILE is taken from folder.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& folder, bool japanese);
// The arguments (the program's name first) without Qt's own options (-platform NAME,
// -style NAME, -geometry WxH+X+Y, -reverse, ...), as the application object takes them out:
// what ParseCommandLine reads before any platform is loaded.
QStringList WithoutQtOptions(QStringList arguments);
// Whether the messages on the terminal are Japanese: when the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty starts with "ja", as for pykora-cli.
bool JapaneseMessages();
// What --help and --version print.
QString HelpText(bool japanese);
QString VersionText();

// Brings the window to the front, or the dialog it waits on. With a launcher's activation
// token (Wayland) the window asks for the focus with it; without one it also asks for the
// user's attention (an urgency hint on X11, a flashing task bar button on Windows).
void ComeForward(QWidget* window, const QString& activationToken);
// What the running copy does with a later copy's request: its window comes forward and
// opens the file given, as the Open button would.
void ServeLaterCopies(SingleInstance& instance, MainWindow& window);

// Name, version and desktop entry of the application object.
void SetUpApplication();
// The application's icon, for every window. Reading its pictures loads Qt's image plugins,
// so the program sets it once its window is on the screen (the desktop entry's icon stands
// for it meanwhile).
void SetApplicationIcon();

// The widget style and the substitutes for the Japanese Windows fonts the layout names.
void ApplyLook();
// The name under which the font database knows the first installed family of the names
// given (one family's names in several languages), or empty when none is installed.
QString InstalledFamily(const QStringList& names);

// The fonts that stand in for the layout's fixed and proportional faces, best first.
QStringList FixedFaceChoices();
QStringList ProportionalFaceChoices();
// Installs Qt's own Japanese texts in the application; false when they were not found.
bool LoadQtTranslation();

}  // namespace pykora
