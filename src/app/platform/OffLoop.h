// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace pykora {

// Runs work on a thread of its own while the window keeps painting and takes no input (an
// InputBlock), and returns when the work is over, throwing what it threw. For work on huge
// files that would stop the window for longer than a player waits without a doubt; the work
// must touch nothing the event loop does meanwhile. A close of the window meanwhile is taken
// as usual; work that may take long should be called off then (a stop flag the close sets).
void RunOffTheEventLoop(QWidget* window, const std::function<void()>& work);

} // namespace pykora
