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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QUndoStack;

namespace pykora {

// The rows of a roster packed into one string: what an undo step keeps of the roster
// before and after it (a hundred characters take about ten kilobytes).
class RosterSnapshot {
public:
    static RosterSnapshot Of(const Roster& rows);
    Roster Rows() const;
    std::size_t RowCount() const { return rowCount_; }

private:
    std::string bytes_;
    std::size_t rowCount_ = 0;
};

// One open roster: the rows, the check table, the file name, the status line, the random
// source, the exclusion list in force and the undo history. Every change of names or numbers
// goes through one of its operations and is one undoable step; the forms read widgets, call
// an operation and show the result, and the list model shows the rows.
class RosterDocument : public QObject {
    Q_OBJECT

public:
    // How many steps the history keeps at the least.
    static constexpr int kUndoSteps = 100;

    explicit RosterDocument(QObject* parent = nullptr);
    ~RosterDocument() override;

    const Roster& Rows() const { return rows_; }
    // What the last check found in each slot, until the numbers change.
    const HitTable& HitDim() const { return hitDim_; }
    // The roster file the roster was last opened from or saved to through the dialogs.
    QString FileName() const { return origin_.fileName; }
    // The one-line result of the last generation or check.
    QString StatusText() const { return status_; }
    void SetStatusText(const QString& text);

    RandomSource& Random() { return random_; }
    QString RandomDigits(int count);

    // Reads a roster file in place of the rows; no file at the path empties them. With
    // adoptName the path becomes the document's file name and the roster starts afresh:
    // nothing of an earlier check is left to save. Throws when the file cannot be read,
    // leaving everything as it was.
    RosterLoadResult Open(const QString& path, bool adoptName);
    // Reads a recovery copy in place of the rows, as one step; the roster then counts as
    // changed (its file does not hold it) and keeps its file name.
    RosterLoadResult Recover(const QString& path);
    // Writes the rows (throws when the file cannot be written); the roster then counts as
    // unchanged.
    void Save(const QString& path);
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

    // The checks fill the check table and write their summary to the status line.
    void ClearHits();
    PrizeCounts CheckPrizes(const std::vector<std::string>& winningList);
    NearPinCounts CheckNearPins(const NearPinNumbers& numbers);
    // Whether the hit-result file has a check to stand for: the last check to run was a prize
    // check. Its colours may have gone since (the file then holds the names alone); a
    // near-pin check or a roster opened afresh ends it.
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
    struct Origin {
        QString fileName; // what the save dialog offers
        bool present = false; // a file was read or a character added: there is a roster to save
    };

    RosterLoadResult Read(const QString& path, bool adoptName, const QString& step, bool asSaved);
    // Records a change already made as one step of the history.
    // sameCharacters: row n stays the same character (false when a file replaces the rows).
    void PushStep(const QString& text, RosterSnapshot before, Origin originBefore,
                  const QString& statusBefore, bool clearsHits, bool sameCharacters = true);
    // Brings back the state a step kept; with keepMarks the rows that exist now keep their
    // check marks.
    void Restore(const RosterSnapshot& rows, const Origin& origin, const QString& status, bool clearHits,
                 bool keepMarks);
    void SetFileName(const QString& fileName);
    // Announces a change of IsModified().
    void NoteModified();

    Roster rows_;
    HitTable hitDim_;
    bool prizeChecked_ = false;
    Origin origin_;
    std::vector<std::filesystem::path> rosterFiles_;
    QString status_;
    RandomSource random_;
    ExclusionView exclusionList_;
    bool generating_ = false;
    bool modified_ = false;
    std::unique_ptr<QUndoStack> undo_;
};

}  // namespace pykora
