// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OffLoop.h"

#include "platform/InputBlock.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

namespace pykora {

void RunOffTheEventLoop(QWidget* window, const std::function<void()>& work)
{
    InputBlock block(window);
    QEventLoop loop;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Posted: the loop ends in its own thread, also when it has not started yet.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Ends early when the program quits (a close); the work is waited for all the same, as
    // it uses what lives here.
    loop.exec();
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace pykora
