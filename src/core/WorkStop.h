// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>

namespace pykora {

// Calls a long piece of work off from another thread. The work asks Requested() often (once a
// line) and marks each step it makes (a block of a file, a stretch of lines) with Step(),
// which is also where a watcher sees it: a test can stop the work at a known step, and count
// the steps made after the call.
class WorkStop {
public:
    WorkStop() = default;
    WorkStop(const WorkStop&) = delete;
    WorkStop& operator=(const WorkStop&) = delete;

    void Request() { stop_.store(true, std::memory_order_relaxed); }
    // A relaxed load: as cheap as the test of a flag, so it can be asked once a line.
    bool Requested() const { return stop_.load(std::memory_order_relaxed); }

    // One more step of the work is about to begin; true when it should not.
    bool Step() const
    {
        if (onStep)
            onStep(*this);
        return Requested();
    }

    // Runs on the working thread at every step, before the step is made. Set before the
    // work starts.
    std::function<void(const WorkStop&)> onStep;

private:
    std::atomic<bool> stop_{false};
};

// True once the work is called off; never without a stop.
inline bool StopRequested(const WorkStop* stop)
{
    return stop && stop->Requested();
}

}  // namespace pykora
