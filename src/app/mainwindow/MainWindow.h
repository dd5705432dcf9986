// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Generation.h"
#include "document/RosterModel.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace Ui {
class MainWindow;
}

namespace pykora {

class Platform;
class RosterDocument;
class CharacterEditor;
class ExclusionEditor;
class ExclusionLoad;
class RecoveryKeeper;
class WorkStop;
struct ExclusionView;

// Hands the undo keys pressed in a text box of the window to the window's own shortcuts.
class UndoKeysToWindow : public QObject {
public:
    explicit UndoKeysToWindow(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

// The main window: the roster list, the winning numbers, the options and every action.
// Handlers read the widgets, call one operation of the document and show the result.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(Platform& platform, RosterDocument& document, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The two dialogs are created after the main window; they are handed over here.
    void SetDialogs(CharacterEditor* orbNo, ExclusionEditor* delNo);

    // Reads a roster file into the list; false when no file exists at the path.
    bool LoadRoster(const QString& path);
    // Writes the roster to the path; throws when the file cannot be written, leaving it as
    // it was.
    void SaveRoster(const QString& path);
    // Writes the hit-result file from the last prize check; false (with a message) when the
    // path is the roster's own file.
    bool SaveHitResults(const QString& fileName);
    // Five (or count) random digits from the program's one random source.
    QString RandomDigits(int count);
    // Files dropped on the window (the drop handler).
    void WMDropFiles(const QStringList& paths);
    // A roster file named on the command line, or handed over by a later copy of the program:
    // opened as the Open button opens the file chosen in its dialog, with the same messages;
    // a path that names no file gets the error of a file that cannot be opened. It waits while
    // the window is busy (a run, a dialog, a menu, another handler); a later file given
    // meanwhile takes its place.
    void OpenGivenFile(const QString& path);

    // The desktop session is ending (it may still be called off): the unsaved roster is kept
    // in its recovery copy at once.
    void KeepUnsavedRosterNow();
    // A polite kill or a closed terminal: closes as the window's close button does, and ends
    // the program even from inside a dialog.
    void CloseForSignal();
    // How long after a change the recovery copy is written.
    void SetRecoveryDelay(std::chrono::milliseconds delay);
    // Where a copy goes that the recovery folder does not take when nobody can be asked
    // (FallbackRecoveryFolder unless set).
    void SetFallbackRecoveryFolder(const std::filesystem::path& folder);
    // The recovery copy of the unsaved roster, if one was written.
    std::filesystem::path RecoveryCopyPath() const;

    // Where "eliminate.txt" is looked for: beside the executable or in the user's data
    // folder (see ExclusionFolder) unless set.
    void SetExclusionFolder(const std::filesystem::path& folder) { exclusionFolder_ = folder; }
    // Starts reading "eliminate.txt" on a thread of its own; the list is shown when it is
    // read, or when something needs it before.
    void LoadExclusionList();
    // Waits for a reading under way and shows its list.
    void FinishExclusionLoad();
    // Runs on the reading thread at each step of the readings started later (tests).
    void SetExclusionLoadWatcher(std::function<void(const WorkStop&)> watcher)
    {
        exclusionLoadWatcher_ = std::move(watcher);
    }
    // Whether "eliminate.txt" is being read; closing the window calls the reading off.
    bool ExclusionListLoading() const { return exclusionLoad_ != nullptr; }
    // Puts the valid lines (CP932 bytes) in force at once: the memos show their entries on
    // the main window and the lines whole in the dialog; a long list reaches the memos over
    // the next turns of the event loop.
    void ApplyExclusionList(const std::vector<std::string>& lines);
    // Whether a long list is still on its way into either memo.
    bool ExclusionMemosFilling() const;

    // How often the first-idle hook has run (it must run exactly once), counted once the
    // list it reads is in force.
    int IdleRuns() const { return idleRuns_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void BtOpenClick();
    void BtSaveClick();
    void BtNewClick();
    void ApplicationEventsIdle();
    void LvListDblClick();
    void BtDelNoEditClick();
    void CbHit5Click();
    void CbNo2Click();
    void CbAim3Click();
    void CbNoFastZeroClick();
    // Winning numbers and the two checks (sMainCheck.cpp).
    void EdLuckyNumChange();
    void BtLuckyNum5Click();
    void BtCheckClick();
    void BtNearCheckClick();
    void BtSaveHitClick();
    void BtMakeNoClick();
    // The statistics dialog (sMainStats.cpp).
    void BtStatsClick();
    // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z: undo and redo of what the player changed last, the
    // focused box's typing or the roster (sMainKeys.cpp).
    void UndoClick();
    void RedoClick();

private:
    // Both memos show the list the document put in force.
    void ExclusionListChanged(const ExclusionView& view);
    void FormCreate();
    // Opens a roster file; with adoptName it becomes the roster's file name.
    bool OpenRoster(const QString& path, bool adoptName);
    // What the Open button does with the file its dialog gave.
    void OpenChosenFile(const QString& path);
    // Opens the file given from outside once nothing else is under way.
    void OpenGivenFileWhenIdle();
    bool IdleForGivenFile() const;
    void SetUpList();
    void SetUpStatusBar();
    void SetUpButtons();
    void ApplyFonts();
    void LayOutOptionPanel();
    // The winning-number boxes, the legend of the prize colours and the hit-result button
    // (PrizeCheck.cpp).
    void SetUpChecks();
    // Focuses the winning-number box a check could not read (0 for the 1st prize's) and
    // selects its text.
    void ShowFaultyBox(int box);
    void SetUpStats();
    // The buttons that need a roster follow the document.
    void FollowDocument();
    // Keyboard shortcuts and the accessible names of the winning-number boxes (sMainKeys.cpp).
    void SetUpKeys();
    // Undo and redo of the roster's steps, said on the status line.
    bool UndoRoster();
    bool RedoRoster();
    // The list's menu (right click or the menu key): undo and redo with their steps' names.
    void SetUpListMenu();
    void ShowListMenu(const QPoint& at);
    // Notes every box's text as older than the roster's last change.
    void MarkBoxesOlder();
    // Renames the character of the cell's row in place (F2, the list's menu).
    void RenameRow(const QModelIndex& cell);
    // The list's rename by a click on the selected name.
    void WatchListClicks(QEvent* event);
    void RenameClickedName();
    // Key filters of the winning-number boxes: a key set to the null character is dropped.
    void EdLuckyNumKeyPress(QChar& key);
    void EdLuckyNum2KeyPress(QChar& key);

    std::unique_ptr<Ui::MainWindow> ui;
    Platform& platform_;
    RosterDocument& document_;
    QLabel* statusVersion_ = nullptr;
    QLabel* statusText_ = nullptr;

    RosterModel* model_ = nullptr;

    CharacterEditor* characterEditor_ = nullptr;
    ExclusionEditor* exclusionEditor_ = nullptr;

    // The names the save and open dialogs offer next, and the folder they start in when the
    // name is no path: the roster's last folder, remembered between runs.
    QString saveFileName_ = QStringLiteral("CharList.txt");
    QString openFileName_;
    QString workFolder_;
    // The file given from outside that waits for the window to be idle, and the next look.
    QString givenFile_;
    QTimer* givenFileTimer_ = nullptr;
    void RememberFolderOf(const QString& rosterPath);

    // What Ctrl+Z undid, last at the back, for Ctrl+Y to redo in turn: a box, or nothing
    // for the roster.
    std::vector<QPointer<QLineEdit>> undone_;
    bool steppingHistory_ = false;
    QMenu* listMenu_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* renameAction_ = nullptr;
    QAction* recoverAction_ = nullptr;
    // The row the list's menu was opened on.
    QPersistentModelIndex menuRow_;

    // Number generation (sMainGenerate.cpp).
    GenerationOptions OptionStates() const;

    QTimer* renameTimer_ = nullptr;
    QPersistentModelIndex clickedName_;

    // A close asked for while numbers are generated waits for the run's end.
    bool closeAfterRun_ = false;
    // Files larger than this are read off the event loop: a roster is a few kilobytes, and
    // reading tens of megabytes takes longer than the window may stop answering.
    static constexpr qint64 kReadOffTheLoopBytes = qint64{1} << 20;
    // Set while such a read goes on: a close calls it off.
    std::shared_ptr<std::atomic<bool>> callOff_;
    // The recovery copies (Recovery.cpp). Writes a changed roster never saved in that state
    // as a recovery copy, when nobody can be asked also to the fallback folder; the copy's
    // path, empty when none was written.
    std::filesystem::path KeepRecoveryCopy(bool anywhere);
    // The player's close of a roster whose changes no copy could keep: asks whether to save
    // them. False when the window is to stay (キャンセル, or a save that did not happen).
    bool MayCloseWithoutCopy();
    // Says on the status line that copies the player has not seen are there: what an earlier
    // run left unsaved, at its end or when it ended otherwise.
    void AnnounceRecoveryCopies();
    // Records the copies announced at this start as seen, at a normal end.
    void RememberSeenCopies();
    bool HasRecoveryCopies() const;
    // The list menu's 復元…: a copy chosen in the open dialog, newest first. The roster it
    // brings back is saved where the copy's roster lives.
    void RecoverClick();
    // The roster file a copy is kept for, remembered for its 復元….
    void RememberCopyOrigin(const std::filesystem::path& copy, const QString& rosterFile);
    // The roster file a copy was kept for: as remembered, else the name its own name holds in
    // the dialogs' folder; empty for a copy of a roster of no file or of an earlier version.
    QString RosterFileOfCopy(const QString& copy) const;
    // The recovery folder takes no copy: said on the status line until one is kept again.
    void RecoveryFailed(const QString& folder, const QString& reason);
    void RecoveryKeptAgain();
    std::filesystem::path recoveryFolder_;
    std::filesystem::path fallbackFolder_;
    RecoveryKeeper* recovery_ = nullptr;
    // What the status line says while no copy can be kept; empty while copies are kept.
    QString recoveryProblem_;
    // The copies that count as seen once this run ends normally: those told of at this
    // start, and those an earlier version's record of time counted as seen (paths).
    QStringList announcedCopies_;
    // Set while a signal or the end of the session closes the window: nobody can be asked.
    bool closingUnasked_ = false;

    std::filesystem::path exclusionFolder_;
    std::unique_ptr<ExclusionLoad> exclusionLoad_;
    std::function<void(const WorkStop&)> exclusionLoadWatcher_;
    bool idleDone_ = false;
    // Each option's warning is shown the first time it is checked in a run.
    bool No2WarningPending = true;
    bool Aim3WarningPending = true;
    bool NoFastZeroWarningPending = true;
    int idleRuns_ = 0;
    bool placed_ = false;
};

}  // namespace pykora
