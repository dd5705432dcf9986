// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/RecoveryKeeper.h"

#include "Recovery.h"
#include "document/RosterDocument.h"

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
    WriteNow();
    copy_.clear();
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
    writer_ = std::thread([this, bytes = document_.RosterBytes(), target = copy_, now = std::time(nullptr)] {
        try {
            written_ = RewriteRecoveryCopy(folder_, target, bytes, now);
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
    if (!written_.empty())
        copy_ = std::exchange(written_, {});
    if (!error_.empty())
        ReportFailure(std::exchange(error_, {}));
}

std::filesystem::path RecoveryKeeper::WriteNow()
{
    timer_->stop();
    Collect();
    if (folder_.empty() || !document_.IsModified())
        return {};
    try {
        copy_ = RewriteRecoveryCopy(folder_, copy_, document_.RosterBytes(), std::time(nullptr));
        return copy_;
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        return {};
    }
}

} // namespace pykora
