// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
    // (which goes to standard error).
    std::filesystem::path WriteNow();
    // The copy kept for the roster now, if any.
    std::filesystem::path CopyPath() const { return copy_; }

private:
    void Changed();
    void ModifiedChanged(bool modified);
    // The roster is about to be replaced by a file: its unsaved state stays in a copy of its
    // own, and later changes start another.
    void AboutToOpen();
    void StartWrite();
    // Waits for the write under way and takes its outcome.
    void Collect();

    RosterDocument& document_;
    std::filesystem::path folder_;
    QTimer* timer_ = nullptr;
    std::filesystem::path copy_;

    std::thread writer_;
    std::atomic<bool> writing_{false};
    // Set by the writer, read once it has been joined.
    std::filesystem::path written_;
    std::string error_;
};

} // namespace pykora
