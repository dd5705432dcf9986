#include "document/RosterDocument.h"

#include "Locations.h"
#include "Messages.h"
#include "platform/TextConversion.h"
#include "TextFile.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <system_error>
#include <utility>

namespace pykora {

namespace {

void PutLength(std::string& out, std::size_t length)
{
    // Seven bits a byte, the last byte without the top bit.
    while (length >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (length & 0x7F)));
        length >>= 7;
    }
    out.push_back(static_cast<char>(length));
}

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
    ~RunningWhile() { flag_ = false; }
    RunningWhile(const RunningWhile&) = delete;
    RunningWhile& operator=(const RunningWhile&) = delete;

private:
    bool& flag_;
};

}  // namespace

RosterSnapshot RosterSnapshot::Of(const Roster& rows)
{
    RosterSnapshot snapshot;
    snapshot.rowCount_ = rows.size();
    std::size_t size = 0;
    for (const RosterRow& row : rows) {
        size += 2 + row.name.size();
        for (const std::string& orb : row.orbs)
            size += 1 + orb.size();
    }
    snapshot.bytes_.reserve(size);
    for (const RosterRow& row : rows) {
        snapshot.bytes_.push_back(row.checked ? '\1' : '\0');
        PutLength(snapshot.bytes_, row.name.size());
        snapshot.bytes_ += row.name;
        for (const std::string& orb : row.orbs) {
            PutLength(snapshot.bytes_, orb.size());
            snapshot.bytes_ += orb;
        }
    }
    snapshot.bytes_.shrink_to_fit();
    return snapshot;
}

Roster RosterSnapshot::Rows() const
{
    Roster rows(rowCount_);
    std::size_t at = 0;
    for (RosterRow& row : rows) {
        row.checked = bytes_[at++] != '\0';
        std::size_t length = TakeLength(bytes_, at);
        row.name = bytes_.substr(at, length);
        at += length;
        for (std::string& orb : row.orbs) {
            length = TakeLength(bytes_, at);
            orb = bytes_.substr(at, length);
            at += length;
        }
    }
    return rows;
}

// One change of the roster: the rows, file name and status line before and after it.
// Check marks are no step; they stay with the characters across undo and redo.
class RosterDocument::Step : public QUndoCommand {
public:
    Step(RosterDocument& document, const QString& text, RosterSnapshot before, Origin originBefore,
         const QString& statusBefore, bool clearsHits, bool sameCharacters)
        : QUndoCommand(text),
          document_(document),
          before_(std::move(before)),
          after_(RosterSnapshot::Of(document.rows_)),
          originBefore_(std::move(originBefore)),
          originAfter_(document.origin_),
          statusBefore_(statusBefore),
          statusAfter_(document.status_),
          clearsHits_(clearsHits),
          sameCharacters_(sameCharacters)
    {
    }

    void undo() override
    {
        // The marks set since are kept for a redo.
        after_ = RosterSnapshot::Of(document_.rows_);
        document_.Restore(before_, originBefore_, statusBefore_, clearsHits_, sameCharacters_);
    }

    void redo() override
    {
        // The change itself was made before the step was pushed.
        if (std::exchange(pushed_, false))
            return;
        before_ = RosterSnapshot::Of(document_.rows_);
        document_.Restore(after_, originAfter_, statusAfter_, clearsHits_, sameCharacters_);
    }

private:
    RosterDocument& document_;
    RosterSnapshot before_;
    RosterSnapshot after_;
    Origin originBefore_;
    Origin originAfter_;
    QString statusBefore_;
    QString statusAfter_;
    bool clearsHits_;
    // Row n before is row n after (all but opening a file): the marks go over by row.
    bool sameCharacters_;
    bool pushed_ = true;
};

RosterDocument::RosterDocument(QObject* parent)
    : QObject(parent),
      exclusionList_(InitialExclusionView()),
      undo_(std::make_unique<QUndoStack>())
{
    random_.Seed(ClockSeed());
    undo_->setUndoLimit(kUndoSteps);
}

void RosterDocument::SetExclusionList(ExclusionView view)
{
    if (!view.inForce)
        return;
    exclusionList_ = std::move(view);
    emit exclusionListChanged(exclusionList_);
}

void RosterDocument::SaveExclusionList(const std::vector<std::string>& lines,
                                       const std::filesystem::path& file)
{
    SetExclusionList(MakeExclusionView(lines));
    std::vector<std::string> kept;
    kept.reserve(exclusionList_.lines.size());
    for (const auto& line : exclusionList_.lines)
        kept.push_back(line.second);
    // The data folder of an installed copy may not exist yet; a failure here shows up as the
    // write's own error.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    WriteTextLines(file, kept);
}

RosterDocument::~RosterDocument() = default;

void RosterDocument::SetStatusText(const QString& text)
{
    status_ = text;
    emit statusChanged(status_);
}

void RosterDocument::SetFileName(const QString& fileName)
{
    if (origin_.fileName == fileName)
        return;
    origin_.fileName = fileName;
    emit fileNameChanged(origin_.fileName);
}

QString RosterDocument::RandomDigits(int count)
{
    return QString::fromStdString(random_.RandomDigits(count));
}

void RosterDocument::PushStep(const QString& text, RosterSnapshot before, Origin originBefore,
                              const QString& statusBefore, bool clearsHits, bool sameCharacters)
{
    undo_->push(new Step(*this, text, std::move(before), std::move(originBefore), statusBefore, clearsHits,
                         sameCharacters));
    // Said here for every step, whatever the stack says at its limit.
    emit historyChanged();
    NoteModified();
}

void RosterDocument::Restore(const RosterSnapshot& rows, const Origin& origin, const QString& status,
                             bool clearHits, bool keepMarks)
{
    Roster restored = rows.Rows();
    if (keepMarks) {
        for (std::size_t i = 0; i < std::min(restored.size(), rows_.size()); ++i)
            restored[i].checked = rows_[i].checked;
    }
    // Undoing a change of numbers takes the colours of the last check with it, as the
    // change itself did.
    if (clearHits) {
        hitDim_.Clear();
        emit hitsChanged();
    }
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
    SetFileName(origin.fileName);
    SetStatusText(status);
}

RosterLoadResult RosterDocument::Open(const QString& path, bool adoptName)
{
    return Read(path, adoptName, QStringLiteral("開く"), true);
}

RosterLoadResult RosterDocument::Recover(const QString& path)
{
    const RosterLoadResult result = Read(path, false, QStringLiteral("復元"), false);
    // The last check was made on other rows: nothing of it is left to save.
    prizeChecked_ = false;
    emit hitsChanged();
    return result;
}

RosterLoadResult RosterDocument::Read(const QString& path, bool adoptName, const QString& step, bool asSaved)
{
    // LoadRoster fills a table of the file's fields too; the roster keeps only the rows.
    _TinyDim loadedDim;
    Roster loaded;
    // A file that cannot be read throws here and leaves everything as it was.
    const RosterLoadResult result = LoadRoster(ToPath(path), loadedDim, loaded);

    emit aboutToOpen();
    RosterSnapshot before = RosterSnapshot::Of(rows_);
    Origin originBefore = origin_;
    emit aboutToReplaceRows();
    hitDim_.Clear();
    rows_ = std::move(loaded);
    if (adoptName)
        prizeChecked_ = false;
    emit rowsReplaced();
    emit hitsChanged();
    if (result.fileExisted)
        rosterFiles_.push_back(ToPath(path));
    // No file at the path empties the rows and leaves the rest as it was.
    origin_.present = origin_.present || result.fileExisted;
    if (adoptName)
        SetFileName(path);
    PushStep(step, std::move(before), std::move(originBefore), status_, true, false);
    // What was just read is what the file holds.
    if (result.fileExisted && asSaved)
        undo_->setClean();
    NoteModified();
    return result;
}

void RosterDocument::Save(const QString& path)
{
    _TinyDim dim;
    SaveRoster(ToPath(path), dim, rows_);
    rosterFiles_.push_back(ToPath(path));
    SetFileName(path);
    undo_->setClean();
    NoteModified();
}

bool RosterDocument::AddCharacter()
{
    if (rows_.size() >= static_cast<std::size_t>(kMaxCharacters))
        return false;
    RosterSnapshot before = RosterSnapshot::Of(rows_);
    Origin originBefore = origin_;
    const int at = static_cast<int>(rows_.size());
    emit aboutToAppendRow(at);
    rows_.push_back(NewCharacter());
    origin_.present = true;
    emit rowAppended(at);
    ClearHits();
    PushStep(QStringLiteral("キャラ追加"), std::move(before), std::move(originBefore), status_, true);
    return true;
}

bool RosterDocument::Rename(int row, std::string name)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    RosterSnapshot before = RosterSnapshot::Of(rows_);
    rows_[static_cast<std::size_t>(row)].name = std::move(name);
    emit rowsChanged(row, row);
    PushStep(QStringLiteral("名前変更"), std::move(before), origin_, status_, false);
    return true;
}

void RosterDocument::ApplyEdit(int row, std::string name, const std::array<std::string, kSlotCount>& numbers)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    RosterSnapshot before = RosterSnapshot::Of(rows_);
    hitDim_.Clear();
    RosterRow& target = rows_[static_cast<std::size_t>(row)];
    target.name = std::move(name);
    target.orbs = numbers;
    emit hitsChanged();
    emit rowsChanged(0, static_cast<int>(rows_.size()) - 1);
    PushStep(QStringLiteral("編集"), std::move(before), origin_, status_, true);
}

void RosterDocument::SetChecked(int row, bool checked)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(row)].checked = checked;
    emit rowsChanged(row, row);
}

GenerationResult RosterDocument::Generate(const GenerationOptions& options, const GenerationHooks& hooks)
{
    // The list stays whole for the run, whatever is put in force meanwhile.
    const std::shared_ptr<const ExclusionIndex> exclusions = exclusionList_.inForce;
    if (HasTargetConflict(options))
        return {GenerationOutcome::Refused, 0};

    RunningWhile running(generating_);
    RosterSnapshot before = RosterSnapshot::Of(rows_);
    const QString statusBefore = status_;
    ClearHits();

    // Every change is announced before the window may repaint.
    GenerationHooks announced = hooks;
    announced.pump = [this, &hooks] {
        if (!rows_.empty())
            emit rowsChanged(0, static_cast<int>(rows_.size()) - 1);
        if (hooks.pump)
            hooks.pump();
    };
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
    PushStep(QStringLiteral("番号作成"), std::move(before), origin_, statusBefore, true);
    return result;
}

void RosterDocument::ClearHits()
{
    hitDim_.Clear();
    emit hitsChanged();
}

PrizeCounts RosterDocument::CheckPrizes(const std::vector<std::string>& winningList)
{
    const PrizeCounts counts = pykora::CheckPrizes(rows_, winningList, hitDim_);
    prizeChecked_ = true;
    SetStatusText(FromUtf8(PrizeSummary(counts)));
    emit hitsChanged();
    return counts;
}

NearPinCounts RosterDocument::CheckNearPins(const NearPinNumbers& numbers)
{
    const NearPinCounts counts = pykora::CheckNearPins(rows_, numbers.first, numbers.seconds, hitDim_);
    // Near misses are not for the hit-result file.
    prizeChecked_ = false;
    SetStatusText(FromUtf8(NearPinSummary(counts)));
    emit hitsChanged();
    return counts;
}

bool RosterDocument::IsRosterFile(const QString& path) const
{
    const std::filesystem::path target = ToPath(path);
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
    if (generating_ || !undo_->canUndo())
        return false;
    undo_->undo();
    emit historyChanged();
    NoteModified();
    return true;
}

bool RosterDocument::Redo()
{
    if (generating_ || !undo_->canRedo())
        return false;
    undo_->redo();
    emit historyChanged();
    NoteModified();
    return true;
}

bool RosterDocument::CanUndo() const
{
    return undo_->canUndo();
}

bool RosterDocument::CanRedo() const
{
    return undo_->canRedo();
}

QString RosterDocument::UndoText() const
{
    return undo_->undoText();
}

QString RosterDocument::RedoText() const
{
    return undo_->redoText();
}

int RosterDocument::UndoCount() const
{
    return undo_->index();
}

bool RosterDocument::IsModified() const
{
    return !undo_->isClean();
}

void RosterDocument::NoteModified()
{
    if (IsModified() == modified_)
        return;
    modified_ = !modified_;
    emit modifiedChanged(modified_);
}

std::string RosterDocument::RosterBytes() const
{
    _TinyDim dim;
    return RosterText(dim, rows_);
}

}  // namespace pykora
