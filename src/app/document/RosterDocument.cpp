// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/RosterDocument.h"

#include "Locations.h"
#include "Messages.h"
#include "platform/TextConversion.h"
#include "TextFile.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace pykora {

namespace {

// Writes the length seven bits at a time, lowest first, setting the top bit on every byte but the
// last. For example, 300 becomes 0xAC then 0x02, and 0 becomes a single 0x00 byte.
void PutLength(std::string& out, std::size_t length)
{
    // Seven bits a byte, the last byte without the top bit.
    while (length >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (length & 0x7F)));
        length >>= 7;
    }
    out.push_back(static_cast<char>(length));
}

// Reads back a length written by PutLength and moves at past its bytes. It relies on at pointing
// at such a length, because it does not check the end of the string.
std::size_t TakeLength(const std::string& in, std::size_t& at)
{
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(in[at++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return length;
    }
}

// Marks the run in progress until it ends, however it ends.
class RunningWhile {
public:
    explicit RunningWhile(bool& flag) : flag_(flag) { flag_ = true; }
    // Runs however the scope is left, including by an exception, so Undo and Redo never stay
    // refused after a run. It sets the flag to false rather than to its earlier value.
    ~RunningWhile() { flag_ = false; }
    RunningWhile(const RunningWhile&) = delete;
    RunningWhile& operator=(const RunningWhile&) = delete;

private:
    bool& flag_;
};

}  // namespace

// The first pass reserves the packed size, counting one length byte per number. That count is
// exact for numbers under 128 bytes. The packed layout is, for each row, a check byte, then each
// orb as a length followed by its bytes.
RosterSnapshot RosterSnapshot::Of(const Roster& rows, const RosterSnapshot* like)
{
    RosterSnapshot snapshot;
    snapshot.names_.reserve(rows.size());
    std::size_t size = 0;
    for (const RosterRow& row : rows) {
        size += 1;
        for (const std::string& orb : row.orbs)
            size += 1 + orb.size();
    }
    snapshot.numbers_.reserve(size);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RosterRow& row = rows[r];
        // Row r reuses like's name pointer only when like has a row r with equal text. Any other
        // name gets a fresh string, so one changed name never changes what another snapshot holds.
        const std::shared_ptr<const std::string>* same =
            like && r < like->names_.size() && *like->names_[r] == row.name ? &like->names_[r] : nullptr;
        snapshot.names_.push_back(same ? *same : std::make_shared<const std::string>(row.name));
        snapshot.numbers_.push_back(row.checked ? '\1' : '\0');
        for (const std::string& orb : row.orbs) {
            PutLength(snapshot.numbers_, orb.size());
            snapshot.numbers_ += orb;
        }
    }
    // OwnBytes reports the capacity, so trimming the spare space keeps UndoBytes close to what the
    // snapshot really takes.
    snapshot.numbers_.shrink_to_fit();
    return snapshot;
}

// Walks numbers_ in the order Of wrote it. Each default-built row has as many orbs as were packed,
// so the lengths and bytes line up.
Roster RosterSnapshot::Rows() const
{
    Roster rows(names_.size());
    std::size_t at = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        RosterRow& row = rows[r];
        row.name = *names_[r];
        row.checked = numbers_[at++] != '\0';
        // The orb count comes from RosterRow itself rather than from the string, so every row
        // reads the same number of slots.
        for (std::string& orb : row.orbs) {
            const std::size_t length = TakeLength(numbers_, at);
            orb = numbers_.substr(at, length);
            at += length;
        }
    }
    return rows;
}

// One change of the roster: the rows, file name and status line before and after it.
// Check marks are no step; they stay with the characters across undo and redo.
class RosterDocument::Step {
public:
    // Takes the origin, status line and (unless after is given) the rows from the document as they
    // are now. It must therefore be built after the change has been made.
    Step(RosterDocument& document, const QString& text, RosterSnapshot before, Origin originBefore,
         const StatusLine& statusBefore, bool clearsHits, bool sameCharacters, std::optional<RosterSnapshot> after)
        : document_(document),
          text_(text),
          before_(std::move(before)),
          after_(after ? document.Remember(std::move(*after)) : document.Snapshot()),
          originBefore_(std::move(originBefore)),
          originAfter_(document.origin_),
          statusBefore_(statusBefore),
          statusAfter_(document.status_),
          clearsHits_(clearsHits),
          sameCharacters_(sameCharacters)
    {
    }

    // Retakes after_ from the current rows, sharing names with the old after_. Restore then
    // carries the current check marks onto the rows it brings back when sameCharacters holds.
    void undo()
    {
        // The marks set since are kept for a redo.
        after_ = document_.Snapshot(&after_);
        document_.Restore(before_, originBefore_, statusBefore_, clearsHits_, sameCharacters_);
    }

    void redo()
    {
        // Mirrors undo: before_ is refreshed so that marks set since the undo survive a later
        // undo.
        before_ = document_.Snapshot(&before_);
        document_.Restore(after_, originAfter_, statusAfter_, clearsHits_, sameCharacters_);
    }

    const QString& text() const { return text_; }
    const RosterSnapshot& before() const { return before_; }
    const RosterSnapshot& after() const { return after_; }

private:
    RosterDocument& document_;
    QString text_;
    RosterSnapshot before_;
    RosterSnapshot after_;
    Origin originBefore_;
    Origin originAfter_;
    StatusLine statusBefore_;
    StatusLine statusAfter_;
    bool clearsHits_;
    // Row n before is row n after (all but opening a file): the marks go over by row.
    bool sameCharacters_;
};

// The random source is seeded from the clock, so each document gets a different sequence.
RosterDocument::RosterDocument(QObject* parent) : QObject(parent), exclusionList_(InitialExclusionView())
{
    random_.Seed(ClockSeed());
}

// Shares names with lastSnapshot_ unless told otherwise, then remembers the result. Consecutive
// snapshots of unchanged names therefore point at the same strings.
RosterSnapshot RosterDocument::Snapshot(const RosterSnapshot* like)
{
    return Remember(RosterSnapshot::Of(rows_, like ? like : &lastSnapshot_));
}

RosterSnapshot RosterDocument::Remember(RosterSnapshot snapshot)
{
    lastSnapshot_ = snapshot;
    return snapshot;
}

// A view with nothing in force is ignored, with no change and no signal. This keeps Exclusions()
// and Generate from dereferencing an empty list.
void RosterDocument::SetExclusionList(ExclusionView view)
{
    if (!view.inForce)
        return;
    exclusionList_ = std::move(view);
    emit exclusionListChanged(exclusionList_);
}

// The list is put in force before the write, so a throwing write leaves the new list in force and
// the file untouched.
void RosterDocument::SaveExclusionList(const std::vector<std::string>& lines,
                                       const std::filesystem::path& file)
{
    // The lines the dialog did not show follow those it gave back, as they were.
    SetExclusionList(MakeExclusionView(lines, exclusionList_));
    WriteExclusionFile(file, exclusionList_);
}

RosterDocument::~RosterDocument() = default;

void RosterDocument::SetStatusText(const QString& text)
{
    // Marks the line as plain text, so ClearHits and Restore leave it alone.
    status_ = {text, false};
    emit statusChanged(status_.text);
}

void RosterDocument::ShowCounts(const std::string& summary)
{
    // Marks the line as counts, so whatever clears the colours also empties it.
    status_ = {FromUtf8(summary), true};
    emit statusChanged(status_.text);
}

void RosterDocument::SetFileName(const QString& fileName)
{
    // No signal when the name is unchanged, which matters because Restore calls this on every undo
    // and redo.
    if (origin_.fileName == fileName)
        return;
    origin_.fileName = fileName;
    emit fileNameChanged(origin_.fileName);
}

QString RosterDocument::RandomDigits(int count)
{
    return QString::fromStdString(random_.RandomDigits(count));
}

// Steps past historyAt_ are discarded first. For example, with 5 steps, historyAt_ 3 and cleanAt_
// 4, the saved state lies among the discarded steps. cleanAt_ is reset, or the new step at 4 would
// wrongly count as unmodified.
void RosterDocument::PushStep(const QString& text, RosterSnapshot before, Origin originBefore,
                              const StatusLine& statusBefore, bool clearsHits, bool sameCharacters,
                              std::optional<RosterSnapshot> after)
{
    // The steps undone are gone with a new one, and with them the state its file holds if
    // that was one of them.
    history_.resize(historyAt_);
    if (cleanAt_ && *cleanAt_ > historyAt_)
        cleanAt_.reset();
    history_.push_back(std::make_unique<Step>(*this, text, std::move(before), std::move(originBefore), statusBefore,
                                              clearsHits, sameCharacters, std::move(after)));
    ++historyAt_;
    // Runs after the increment, while historyAt_ equals the history size, so trimming can never
    // leave historyAt_ below 1.
    TrimHistory();
    // Said here for every step, whatever the history says at its limit.
    emit historyChanged();
    NoteModified();
}

// Adds each snapshot's packed capacity, and each distinct name's capacity once, keyed by its
// pointer. It walks the whole history on every call.
std::size_t RosterDocument::UndoBytes() const
{
    std::unordered_set<const std::string*> names;
    std::size_t bytes = 0;
    for (const auto& step : history_) {
        for (const RosterSnapshot* snapshot : {&step->before(), &step->after()}) {
            bytes += snapshot->OwnBytes();
            for (const auto& name : snapshot->Names())
                if (names.insert(name.get()).second)
                    bytes += name->capacity();
        }
    }
    return bytes;
}

// Each dropped step shifts every index down by one. A cleanAt_ of 0 means the state before the
// oldest step; once that step is gone the state cannot be reached, so cleanAt_ becomes empty.
void RosterDocument::TrimHistory()
{
    // The newest step stays whatever it holds.
    while (history_.size() > 1 &&
           (history_.size() > static_cast<std::size_t>(kUndoSteps) || UndoBytes() > undoBudget_)) {
        history_.erase(history_.begin());
        --historyAt_;
        if (cleanAt_)
            cleanAt_ = *cleanAt_ > 0 ? std::optional<std::size_t>(*cleanAt_ - 1) : std::nullopt;
    }
}

void RosterDocument::Restore(const RosterSnapshot& rows, const Origin& origin, const StatusLine& status,
                             bool clearHits, bool keepMarks)
{
    Roster restored = rows.Rows();
    if (keepMarks) {
        // Marks are copied by index only over the rows both rosters have; extra restored rows keep
        // the marks the snapshot packed.
        for (std::size_t i = 0; i < std::min(restored.size(), rows_.size()); ++i)
            restored[i].checked = rows_[i].checked;
    }
    // Undoing a change of numbers takes the colours of the last check with it, as the
    // change itself did.
    if (clearHits)
        ClearHits();
    // An equal row count lets the views update in place; a different count needs the full reset
    // signals.
    if (restored.size() == rows_.size()) {
        rows_ = std::move(restored);
        if (!rows_.empty())
            emit rowsChanged(0, static_cast<int>(rows_.size()) - 1);
    } else {
        emit aboutToReplaceRows();
        rows_ = std::move(restored);
        emit rowsReplaced();
    }
    origin_.present = origin.present;
    origin_.cutFrom = origin.cutFrom;
    // Goes through SetFileName so fileNameChanged is emitted only when the name really changes.
    SetFileName(origin.fileName);
    // Counts still beside their colours stay (a rename's undo); counts the step kept have no
    // colours now.
    if (!status_.counts)
        SetStatusText(status.counts ? QString() : status.text);
}

RosterLoadResult RosterDocument::Open(const QString& path, bool adoptName)
{
    return Read(path, adoptName, QStringLiteral("開く"), true);
}

// LoadRoster runs before Apply, so a throw changes nothing. asSaved is false, so cleanAt_ is not
// set and the recovered roster counts as modified.
RosterLoadResult RosterDocument::Recover(const QString& path, const QString& rosterFile)
{
    Roster loaded;
    const RosterLoadResult result = LoadRoster(ToPath(path), loaded);
    return Apply(path, false, QStringLiteral("復元"), false, std::move(loaded), result, std::nullopt, rosterFile);
}

RosterLoadResult RosterDocument::Open(const QString& path, bool adoptName, Roster rows,
                                      const RosterLoadResult& read, RosterSnapshot snapshot)
{
    // The caller's snapshot becomes the step's after, so the rows are not packed a second time on
    // the event loop.
    return Apply(path, adoptName, QStringLiteral("開く"), true, std::move(rows), read, std::move(snapshot));
}

RosterLoadResult RosterDocument::Read(const QString& path, bool adoptName, const QString& step, bool asSaved)
{
    Roster loaded;
    // A file that cannot be read throws here and leaves everything as it was.
    const RosterLoadResult result = LoadRoster(ToPath(path), loaded);
    return Apply(path, adoptName, step, asSaved, std::move(loaded), result);
}

RosterLoadResult RosterDocument::Apply(const QString& path, bool adoptName, const QString& step, bool asSaved,
                                       Roster loaded, const RosterLoadResult& result,
                                       std::optional<RosterSnapshot> snapshot, const QString& fileName)
{
    // before and originBefore are taken before anything changes, so undo brings back the roster as
    // it was.
    emit aboutToOpen();
    RosterSnapshot before = Snapshot();
    Origin originBefore = origin_;
    emit aboutToReplaceRows();
    // The list reads no colours of other rows while it takes the new ones.
    hitDim_.Clear();
    rows_ = std::move(loaded);
    emit rowsReplaced();
    // The last check was made on other rows: nothing of it is left to show or save.
    ClearHits();
    // Every read of an existing file is appended, repeats included, for IsRosterFile.
    if (result.fileExisted)
        rosterFiles_.push_back(ToPath(path));
    // No file at the path empties the rows and leaves the rest as it was.
    origin_.present = origin_.present || result.fileExisted;
    origin_.cutFrom = result.overLimit ? ToPath(path) : std::filesystem::path();
    if (adoptName)
        SetFileName(path);
    else if (!fileName.isEmpty())
        SetFileName(fileName);
    // status_ here is already past ClearHits, so the step keeps no counts. sameCharacters is false
    // because row n of the file is not row n of the old roster.
    PushStep(step, std::move(before), std::move(originBefore), status_, true, false, std::move(snapshot));
    // What was just read is what the file holds.
    if (result.fileExisted && asSaved)
        cleanAt_ = historyAt_;
    NoteModified();
    return result;
}

void RosterDocument::Save(const QString& path)
{
    // The write comes first, so a throw leaves the file name, the list of roster files and the
    // clean point unchanged.
    WriteFileBytes(ToPath(path), RosterText(rows_));
    rosterFiles_.push_back(ToPath(path));
    SetFileName(path);
    cleanAt_ = historyAt_;
    NoteModified();
}

std::size_t RosterDocument::CharactersLostBySave(const QString& path, const std::atomic<bool>* stop) const
{
    return pykora::CharactersLostBySave(origin_.cutFrom, ToPath(path), stop);
}

bool RosterDocument::AddCharacter()
{
    // A full roster is refused before any snapshot or signal, so no step is made.
    if (rows_.size() >= static_cast<std::size_t>(kMaxCharacters))
        return false;
    RosterSnapshot before = Snapshot();
    Origin originBefore = origin_;
    const int at = static_cast<int>(rows_.size());
    emit aboutToAppendRow(at);
    rows_.push_back(NewCharacter());
    origin_.present = true;
    emit rowAppended(at);
    // ClearHits follows the append, after the model knows the new row.
    ClearHits();
    PushStep(QStringLiteral("キャラ追加"), std::move(before), std::move(originBefore), status_, true);
    return true;
}

bool RosterDocument::Rename(int row, std::string name)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    RosterSnapshot before = Snapshot();
    rows_[static_cast<std::size_t>(row)].name = std::move(name);
    emit rowsChanged(row, row);
    // clearsHits is false: a rename keeps the colours, and undoing it keeps them too. origin_
    // serves as the before state because a rename does not change it.
    PushStep(QStringLiteral("名前変更"), std::move(before), origin_, status_, false);
    return true;
}

void RosterDocument::ApplyEdit(int row, std::string name, const std::array<std::string, kSlotCount>& numbers)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    RosterSnapshot before = Snapshot();
    RosterRow& target = rows_[static_cast<std::size_t>(row)];
    target.name = std::move(name);
    target.orbs = numbers;
    ClearHits();
    // Every row is announced, not just the edited one, because ClearHits took the colours off all
    // of them.
    emit rowsChanged(0, static_cast<int>(rows_.size()) - 1);
    PushStep(QStringLiteral("編集"), std::move(before), origin_, status_, true);
}

void RosterDocument::SetChecked(int row, bool checked)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    // Not a step and no NoteModified: a mark never makes the roster count as modified.
    rows_[static_cast<std::size_t>(row)].checked = checked;
    emit rowsChanged(row, row);
}

GenerationResult RosterDocument::Generate(const GenerationOptions& options, const GenerationHooks& hooks)
{
    // The list stays whole for the run, whatever is put in force meanwhile.
    const std::shared_ptr<const ExclusionIndex> exclusions = exclusionList_.inForce;
    // Refused before generating_ is set or a snapshot is taken, so a refusal leaves no step.
    if (HasTargetConflict(options))
        return {GenerationOutcome::Refused, 0};

    // Hooks may run the event loop; while the flag holds, Undo and Redo refuse.
    RunningWhile running(generating_);
    RosterSnapshot before = Snapshot();
    const StatusLine statusBefore = status_;
    ClearHits();

    // Every change is announced before the window may repaint.
    GenerationHooks announced = hooks;
    // The rows are announced before the caller's pump so that a repaint never shows stale text.
    // hooks is captured by reference and outlives the call to GenerateNumbers.
    announced.pump = [this, &hooks] {
        if (!rows_.empty())
            emit rowsChanged(0, static_cast<int>(rows_.size()) - 1);
        if (hooks.pump)
            hooks.pump();
    };
    // When the caller gives no slot hook, its plain pump still runs after each slot.
    announced.pumpSlot = [this, &hooks](std::size_t row, std::size_t slot) {
        emit slotChanged(static_cast<int>(row), static_cast<int>(slot));
        if (hooks.pumpSlot)
            hooks.pumpSlot(row, slot);
        else if (hooks.pump)
            hooks.pump();
    };
    const GenerationResult result = GenerateNumbers(rows_, options, *exclusions, random_, announced);

    if (result.outcome == GenerationOutcome::Completed)
        SetStatusText(FromUtf8(messages::RegenerationSummary(result.regenerations)));
    // The endings placed before an abort stay, and are a change like any other.
    if (!rows_.empty())
        emit rowsChanged(0, static_cast<int>(rows_.size()) - 1);
    // Pushed for a completed and an aborted run alike. statusBefore was taken before ClearHits, so
    // undo can bring back the earlier line.
    PushStep(QStringLiteral("番号作成"), std::move(before), origin_, statusBefore, true);
    return result;
}

void RosterDocument::ClearHits()
{
    hitDim_.Clear();
    prizeChecked_ = false;
    // Only a counts line is emptied, so a generation summary or other text stays.
    if (status_.counts)
        SetStatusText(QString());
    emit hitsChanged();
}

PrizeCounts RosterDocument::CheckPrizes(const std::vector<std::string>& winningList)
{
    const PrizeCounts counts = pykora::CheckPrizes(rows_, winningList, hitDim_);
    // Only a prize check enables SaveHitResults.
    prizeChecked_ = true;
    ShowCounts(PrizeSummary(counts));
    emit hitsChanged();
    return counts;
}

NearPinCounts RosterDocument::CheckNearPins(const NearPinNumbers& numbers)
{
    const NearPinCounts counts = pykora::CheckNearPins(rows_, numbers.first, numbers.seconds, hitDim_);
    // Near misses are not for the hit-result file.
    prizeChecked_ = false;
    ShowCounts(NearPinSummary(counts));
    emit hitsChanged();
    return counts;
}

bool RosterDocument::IsRosterFile(const QString& path) const
{
    const std::filesystem::path target = ToPath(path);
    // Checks the current file name and every path read or saved since the start.
    return IsSameFile(target, ToPath(origin_.fileName)) ||
           std::any_of(rosterFiles_.begin(), rosterFiles_.end(),
                       [&](const std::filesystem::path& file) { return IsSameFile(target, file); });
}

void RosterDocument::SaveHitResults(const QString& path) const
{
    pykora::SaveHitResults(ToPath(path), rows_, hitDim_);
}

bool RosterDocument::Undo()
{
    if (generating_ || !CanUndo())
        return false;
    // historyAt_ is decremented first, so the step undone is the last one done.
    history_[--historyAt_]->undo();
    emit historyChanged();
    NoteModified();
    return true;
}

bool RosterDocument::Redo()
{
    if (generating_ || !CanRedo())
        return false;
    // Redoes the step at historyAt_, then moves past it.
    history_[historyAt_++]->redo();
    emit historyChanged();
    NoteModified();
    return true;
}

bool RosterDocument::CanUndo() const
{
    return historyAt_ > 0;
}

bool RosterDocument::CanRedo() const
{
    return historyAt_ < history_.size();
}

QString RosterDocument::UndoText() const
{
    return CanUndo() ? history_[historyAt_ - 1]->text() : QString();
}

QString RosterDocument::RedoText() const
{
    return CanRedo() ? history_[historyAt_]->text() : QString();
}

int RosterDocument::UndoCount() const
{
    return static_cast<int>(historyAt_);
}

bool RosterDocument::IsModified() const
{
    // An empty cleanAt_ never equals historyAt_, so once the clean point is lost the roster stays
    // modified until a save or an open. At the start both are 0, so the roster counts as
    // unmodified.
    return cleanAt_ != historyAt_;
}

void RosterDocument::NoteModified()
{
    // Emits only when the state flips, so callers may call this freely.
    if (IsModified() == modified_)
        return;
    modified_ = !modified_;
    emit modifiedChanged(modified_);
}

std::string RosterDocument::RosterBytes() const
{
    // The same text Save writes, built from the current rows.
    return RosterText(rows_);
}

}  // namespace pykora
