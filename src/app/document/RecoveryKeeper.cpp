// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/RecoveryKeeper.h"

#include "Recovery.h"
#include "document/RosterDocument.h"
#include "Locations.h"
#include "platform/TextConversion.h"

#include <QTimer>

#include <cstdio>
#include <ctime>
#include <exception>
#include <utility>

namespace pykora {

namespace {

void ReportFailure(const std::string& error)
{
    std::fprintf(stderr, "pykora: the unsaved roster could not be kept as a recovery copy: %s\n", error.c_str());
}

// What stands after the first line of an error: the reason, when the save found one.
QString ReasonIn(const std::string& error)
{
    const std::size_t lineEnd = error.find('\n');
    if (lineEnd == std::string::npos)
        return QStringLiteral("書き込めません");
    return QString::fromUtf8(error.substr(lineEnd + 1)).replace(QLatin1Char('\n'), QStringLiteral("、"));
}

} // namespace

RecoveryKeeper::RecoveryKeeper(RosterDocument& document, std::filesystem::path folder, QObject* parent)
    : QObject(parent), document_(document), folder_(std::move(folder)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(kDelay);
    if (folder_.empty())
        return;
    connect(timer_, &QTimer::timeout, this, &RecoveryKeeper::StartWrite);
    connect(&document_, &RosterDocument::historyChanged, this, &RecoveryKeeper::Changed);
    connect(&document_, &RosterDocument::modifiedChanged, this, &RecoveryKeeper::ModifiedChanged);
    connect(&document_, &RosterDocument::aboutToOpen, this, &RecoveryKeeper::AboutToOpen);
}

RecoveryKeeper::~RecoveryKeeper()
{
    if (writer_.joinable())
        writer_.join();
}

void RecoveryKeeper::SetDelay(std::chrono::milliseconds delay)
{
    timer_->setInterval(delay);
}

void RecoveryKeeper::Changed()
{
    // Not restarted by each change: a long run of changes still leaves a copy at most the
    // delay behind.
    if (document_.IsModified() && !timer_->isActive())
        timer_->start();
}

void RecoveryKeeper::ModifiedChanged(bool modified)
{
    if (modified) {
        Changed();
        return;
    }
    // Saved, or undone back to what the file holds: the copy has nothing the file lacks.
    timer_->stop();
    Collect();
    if (!copy_.empty())
        RemoveRecoveryCopy(copy_);
    copy_.clear();
}

void RecoveryKeeper::AboutToOpen()
{
    if (!document_.IsModified())
        return;
    if (!WriteNow().empty())
        replaced_.push_back(copy_);
    copy_.clear();
}

std::vector<std::filesystem::path> RecoveryKeeper::Kept() const
{
    std::vector<std::filesystem::path> kept = replaced_;
    if (!copy_.empty())
        kept.push_back(copy_);
    return kept;
}

std::filesystem::path RecoveryKeeper::RosterFile() const
{
    return ToPath(document_.FileName());
}

void RecoveryKeeper::TakeCopy(const std::filesystem::path& written)
{
    if (written == copy_)
        return;
    // A new copy: the roster's name changed (an undo across an open), or the old one went.
    // The old one's state is where a redo leads: pruning leaves it.
    if (!copy_.empty())
        replaced_.push_back(copy_);
    copy_ = written;
    emit copyStarted(copy_, document_.FileName());
}

void RecoveryKeeper::Failed(const std::string& error)
{
    ReportFailure(error);
    failing_ = true;
    emit failed(FromPath(folder_), ReasonIn(error));
}

void RecoveryKeeper::Succeeded()
{
    if (std::exchange(failing_, false))
        emit keptAgain();
}

void RecoveryKeeper::StartWrite()
{
    if (writing_) {
        // The last write is still going (a slow disk); this one follows it.
        timer_->start();
        return;
    }
    Collect();
    if (!document_.IsModified())
        return;
    writing_ = true;
    writer_ = std::thread([this, bytes = document_.RosterBytes(), target = copy_, kept = Kept(),
                           now = std::time(nullptr), roster = RosterFile()] {
        try {
            written_ = RewriteRecoveryCopy(folder_, target, bytes, now, kept, roster);
        } catch (const std::exception& error) {
            error_ = error.what();
        }
        writing_ = false;
        QMetaObject::invokeMethod(this, [this] { Collect(); }, Qt::QueuedConnection);
    });
}

void RecoveryKeeper::Collect()
{
    if (writer_.joinable())
        writer_.join();
    if (!written_.empty()) {
        TakeCopy(std::exchange(written_, {}));
        Succeeded();
    }
    if (!error_.empty())
        Failed(std::exchange(error_, {}));
}

std::filesystem::path RecoveryKeeper::WriteNow()
{
    timer_->stop();
    Collect();
    if (folder_.empty() || !document_.IsModified())
        return {};
    try {
        TakeCopy(
            RewriteRecoveryCopy(folder_, copy_, document_.RosterBytes(), std::time(nullptr), Kept(), RosterFile()));
        Succeeded();
        return copy_;
    } catch (const std::exception& error) {
        Failed(error.what());
        return {};
    }
}

std::filesystem::path RecoveryKeeper::WriteNowAnywhere()
{
    if (std::filesystem::path copy = WriteNow(); !copy.empty() || !document_.IsModified())
        return copy;
    // A folder of the user's alone, or nothing: the temporary folder is everybody's.
    if (fallback_.empty() || !MakeOwnPrivateFolder(fallback_)) {
        std::fprintf(stderr, "pykora: no other folder could be had for the recovery copy either (%s)\n",
                     qUtf8Printable(FromPath(fallback_)));
        return {};
    }
    try {
        const std::filesystem::path copy = WriteRecoveryCopy(
            fallback_, document_.RosterBytes(), std::time(nullptr), {}, RecoveryCopyKind::Unsaved, RosterFile());
        emit copyStarted(copy, document_.FileName());
        std::fprintf(stderr, "pykora: the recovery copy went to %s instead\n", qUtf8Printable(FromPath(copy)));
        return copy;
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        return {};
    }
}

} // namespace pykora
