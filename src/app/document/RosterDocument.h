// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ExclusionLoad.h"
#include "Exclusions.h"
#include "Generation.h"
#include "Prize.h"
#include "RandomSource.h"
#include "Roster.h"
#include "TinyDim.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pykora {

// What an undo step keeps of the roster before and after it: the numbers and check marks
// packed into one string (a hundred characters take about seven kilobytes), and the names,
// each held once and shared with other snapshots that hold the same name in the same row. A
// generation changes only numbers, so a history of runs holds every name once.
class RosterSnapshot {
public:
    // like: the snapshot whose names are shared where a row's name is the same.
    static RosterSnapshot Of(const Roster& rows, const RosterSnapshot* like = nullptr);
    Roster Rows() const;
    std::size_t RowCount() const { return names_.size(); }
    // The bytes this snapshot holds alone (the names are counted where they are shared).
    std::size_t OwnBytes() const { return numbers_.capacity(); }
    const std::vector<std::shared_ptr<const std::string>>& Names() const { return names_; }

private:
    std::vector<std::shared_ptr<const std::string>> names_;
    std::string numbers_;
};

// One open roster: the rows, the check table, the file name, the status line, the random
// source, the exclusion list in force and the undo history. Every change of names or numbers
// goes through one of its operations and is one undoable step; the forms read widgets, call
// an operation and show the result, and the list model shows the rows.
class RosterDocument : public QObject {
    Q_OBJECT

public:
    // How many steps the history keeps at most.
    static constexpr int kUndoSteps = 100;
    // What the history may hold in names and numbers before its oldest steps go. A hundred
    // steps over a full roster take under a megabyte, and a hundred characters with names of
    // 40,000 bytes about five, so the budget never shortens the history of a real roster;
    // only names of megabytes reach it. It keeps the history a small part of the memory of a
    // machine of the players' kind, whatever the files. The newest step is always kept, so
    // the last change can be taken back however large.
    static constexpr std::size_t kUndoBudget = std::size_t{64} << 20;

    explicit RosterDocument(QObject* parent = nullptr);
    ~RosterDocument() override;

    const Roster& Rows() const { return rows_; }
    // What the last check found in each slot, until the numbers change.
    const HitTable& HitDim() const { return hitDim_; }
    // The roster file the roster was last opened from or saved to through the dialogs.
    QString FileName() const { return origin_.fileName; }
    // The one-line result of the last generation or check. A check's counts stand there only
    // while its colours do: whatever takes the colours away empties the line.
    QString StatusText() const { return status_.text; }
    void SetStatusText(const QString& text);

    RandomSource& Random() { return random_; }
    QString RandomDigits(int count);

    // Reads a roster file in place of the rows; no file at the path empties them. With
    // adoptName the path becomes the document's file name and the roster starts afresh:
    // nothing of an earlier check is left to save. Throws when the file cannot be read,
    // leaving everything as it was.
    RosterLoadResult Open(const QString& path, bool adoptName);
    // The same with the rows already read from the path (LoadRoster's rows and result) and
    // their snapshot (RosterSnapshot::Of), for a caller that read a huge file off the event
    // loop.
    RosterLoadResult Open(const QString& path, bool adoptName, Roster rows, const RosterLoadResult& read,
                          RosterSnapshot snapshot);
    // Reads a recovery copy in place of the rows, as one step; the roster then counts as
    // changed (its file does not hold it). rosterFile, the file the copy was kept for, becomes
    // the roster's file name; without it the file name stays.
    RosterLoadResult Recover(const QString& path, const QString& rosterFile = QString());
    // Writes the rows (throws when the file cannot be written); the roster then counts as
    // unchanged.
    void Save(const QString& path);
    // The characters a save to the path would lose: those past the limit of the file the
    // rows were cut from, when the path is that file (see pykora::CharactersLostBySave).
    std::size_t CharactersLostBySave(const QString& path, const std::atomic<bool>* stop = nullptr) const;
    // A new character at the end; false when the roster is full.
    bool AddCharacter();
    // The name of a row, as CP932 bytes; false for a row that does not exist.
    bool Rename(int row, std::string name);
    // The character editor's result for a row: its name and ten numbers.
    void ApplyEdit(int row, std::string name, const std::array<std::string, kSlotCount>& numbers);
    // The check mark targeted generation reads; not a step (the file never holds it), and
    // undo and redo leave it with its character.
    void SetChecked(int row, bool checked);

    // The exclusion list in force: the numbers generation rejects when CbOldPom is checked,
    // with the lines they came from. At first InitialExclusionView().
    const ExclusionView& ExclusionList() const { return exclusionList_; }
    const ExclusionIndex& Exclusions() const { return *exclusionList_.inForce; }
    // Puts a new exclusion list in force; the memos follow exclusionListChanged.
    void SetExclusionList(ExclusionView view);
    // Puts the lines (CP932 bytes) in force, the invalid ones dropped, and writes those kept
    // to the file, making its folder if need be. Throws when the file cannot be written; the
    // list stays in force and the file as it was.
    void SaveExclusionList(const std::vector<std::string>& lines, const std::filesystem::path& file);

    // One run of generation over every row against the exclusion list in force. The hooks
    // let the window repaint; the rows and slots changed are announced before each of them.
    // Options that ask for both targets are refused before anything changes.
    GenerationResult Generate(const GenerationOptions& options, const GenerationHooks& hooks);
    bool Generating() const { return generating_; }

    // The checks fill the check table and write their counts to the status line. ClearHits
    // takes the colours away, and with them the counts and the hit-result file: every change
    // of the numbers (an edit, a generation run, an open, a new character, an undo or redo of
    // one) and every check that could not run goes through it.
    void ClearHits();
    PrizeCounts CheckPrizes(const std::vector<std::string>& winningList);
    NearPinCounts CheckNearPins(const NearPinNumbers& numbers);
    // Whether the hit-result file has a check to stand for: the colours show a prize check of
    // the numbers as they are now. A near-pin check and ClearHits end it.
    bool CanSaveHitResults() const { return prizeChecked_; }
    void SaveHitResults(const QString& path) const;
    // Whether the path is a roster file: the one the roster is saved to, or any file read or
    // written as a roster since the start (by path, link or hard link).
    bool IsRosterFile(const QString& path) const;

    // Undo and redo; refused (false) while generation runs or when there is nothing to do.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // The name of the step Undo or Redo would take: 開く, 復元, キャラ追加, 名前変更, 編集, 番号作成.
    QString UndoText() const;
    QString RedoText() const;
    int UndoCount() const;
    // The bytes the history holds: what its steps keep of the rows, each name once.
    std::size_t UndoBytes() const;
    // The budget of the history, kUndoBudget unless a test sets a smaller one.
    void SetUndoBudget(std::size_t bytes) { undoBudget_ = bytes; }
    // Whether the roster changed since it was opened or last saved.
    bool IsModified() const;
    // Whether there is a roster to save and fill: a file was read or a character added (and
    // that was not undone).
    bool HasRoster() const { return origin_.present; }

    // The roster file's bytes as they would be saved.
    std::string RosterBytes() const;

signals:
    // A file was read and is about to take the roster's place.
    void aboutToOpen();
    // The whole roster is being replaced; then it was.
    void aboutToReplaceRows();
    void rowsReplaced();
    void aboutToAppendRow(int row);
    void rowAppended(int row);
    // Texts of rows first to last changed (names, numbers, check marks).
    void rowsChanged(int first, int last);
    void slotChanged(int row, int slot);
    // The check table changed, or whether it can be saved.
    void hitsChanged();
    void statusChanged(const QString& text);
    void fileNameChanged(const QString& fileName);
    // A step was made, undone or redone.
    void historyChanged();
    // The roster now differs from its file, or no longer does (saved, opened, undone back).
    void modifiedChanged(bool modified);
    // A new exclusion list is in force; the view says how the memos show it.
    void exclusionListChanged(const ExclusionView& view);

private:
    class Step;
    friend class Step;

    // What a step brings back besides the rows.
    // The status line: its text, and whether that is a check's counts, which go with its
    // colours.
    struct StatusLine {
        QString text;
        bool counts = false;
    };

    struct Origin {
        QString fileName; // what the save dialog offers
        bool present = false; // a file was read or a character added: there is a roster to save
        std::filesystem::path cutFrom; // the file the rows were read from when it held more than they
    };

    RosterLoadResult Read(const QString& path, bool adoptName, const QString& step, bool asSaved);
    // Puts rows read from the path in place of the roster, as one step. With adoptName the path
    // becomes the file name, else fileName when it is given.
    RosterLoadResult Apply(const QString& path, bool adoptName, const QString& step, bool asSaved, Roster loaded,
                           const RosterLoadResult& result, std::optional<RosterSnapshot> snapshot = std::nullopt,
                           const QString& fileName = QString());
    // Records a change already made as one step of the history.
    // sameCharacters: row n stays the same character (false when a file replaces the rows).
    // after: the rows' snapshot when it was taken already.
    void PushStep(const QString& text, RosterSnapshot before, Origin originBefore,
                  const StatusLine& statusBefore, bool clearsHits, bool sameCharacters = true,
                  std::optional<RosterSnapshot> after = std::nullopt);
    // Brings back the state a step kept; with keepMarks the rows that exist now keep their
    // check marks.
    void Restore(const RosterSnapshot& rows, const Origin& origin, const StatusLine& status, bool clearHits,
                 bool keepMarks);
    // A check's counts on the status line.
    void ShowCounts(const std::string& summary);
    void SetFileName(const QString& fileName);
    // Announces a change of IsModified().
    void NoteModified();
    // The rows as a step keeps them, sharing names with like or else with the last snapshot.
    RosterSnapshot Snapshot(const RosterSnapshot* like = nullptr);
    // Shares the names of the snapshot with the next ones.
    RosterSnapshot Remember(RosterSnapshot snapshot);
    // Drops the oldest steps while the history holds more than it may.
    void TrimHistory();

    Roster rows_;
    HitTable hitDim_;
    bool prizeChecked_ = false;
    Origin origin_;
    std::vector<std::filesystem::path> rosterFiles_;
    StatusLine status_;
    RandomSource random_;
    ExclusionView exclusionList_;
    bool generating_ = false;
    bool modified_ = false;
    // The undo history, oldest first; the steps below historyAt_ are done, those from it on
    // undone. cleanAt_ is where the roster is as its file holds it; nothing when that step was
    // dropped or undone and replaced.
    std::vector<std::unique_ptr<Step>> history_;
    std::size_t historyAt_ = 0;
    std::optional<std::size_t> cleanAt_ = 0;
    std::size_t undoBudget_ = kUndoBudget;
    RosterSnapshot lastSnapshot_;
};

}  // namespace pykora
