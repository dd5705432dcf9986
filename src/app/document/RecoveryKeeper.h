// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

class QTimer;

namespace pykora {

class RosterDocument;

// Keeps an unsaved roster in one recovery copy for as long as it differs from its file, so
// that a program that does not end normally loses at most the last moments: the copy is
// written a moment after each change (off the event loop), replaced by the next, removed
// when the roster is saved or back as it was saved, and left for the next start when the
// program ends with the changes unsaved.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDelay{2000};

    // Copies go to folder; an empty folder keeps none.
    RecoveryKeeper(RosterDocument& document, std::filesystem::path folder, QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    void SetDelay(std::chrono::milliseconds delay);

    // Writes the unsaved roster at once and waits for it (closing, a signal, the end of the
    // session). The copy's path; empty when the roster is saved or no copy could be written
    // (which goes to standard error and to failed).
    std::filesystem::path WriteNow();
    // As WriteNow, for when nobody can be asked (a signal, the end of the session): when the
    // recovery folder takes no copy, one goes to the fallback folder instead (see
    // FallbackRecoveryFolder), and standard error says where.
    std::filesystem::path WriteNowAnywhere();
    // The copy kept for the roster now, if any.
    std::filesystem::path CopyPath() const { return copy_; }
    // Where copies that the recovery folder did not take go when nobody can be asked.
    void SetFallbackFolder(std::filesystem::path folder) { fallback_ = std::move(folder); }

signals:
    // A copy could not be written: the folder it was meant for and why, for the player.
    void failed(const QString& folder, const QString& reason);
    // A copy was written after a failure.
    void keptAgain();
    // A new copy was started for the roster of the file given (empty for a roster of no file):
    // its name holds the file's name, and this its folder too.
    void copyStarted(const std::filesystem::path& copy, const QString& rosterFile);

private:
    void Changed();
    void ModifiedChanged(bool modified);
    // The roster is about to be replaced by a file: its unsaved state stays in a copy of its
    // own, and later changes start another.
    void AboutToOpen();
    void StartWrite();
    // Waits for the write under way and takes its outcome.
    void Collect();
    // The copies pruning must leave.
    std::vector<std::filesystem::path> Kept() const;
    // The roster's file, which names its copy.
    std::filesystem::path RosterFile() const;
    // The copy just written becomes the roster's.
    void TakeCopy(const std::filesystem::path& written);
    void Failed(const std::string& error);
    void Succeeded();

    RosterDocument& document_;
    std::filesystem::path folder_;
    QTimer* timer_ = nullptr;
    std::filesystem::path copy_;
    // Copies of this run's rosters that were replaced by an open while unsaved: the undo still
    // leads back to them, so pruning leaves them.
    std::vector<std::filesystem::path> replaced_;
    std::filesystem::path fallback_;
    bool failing_ = false;

    std::thread writer_;
    std::atomic<bool> writing_{false};
    // Set by the writer, read once it has been joined.
    std::filesystem::path written_;
    std::string error_;
};

} // namespace pykora
