// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

namespace pykora {

// How many handlers are running now: more than one when a handler lets events through
// (ProcessMessages, a pause, a dialog) and another one runs meanwhile.
inline int& RunningHandlers()
{
    static int count = 0;
    return count;
}

// Runs one event handler; an error that escapes it goes to the standard error box and the
// program goes on. Qt never sees an exception.
template <typename Handler>
void Guarded(Platform& platform, Handler&& handler) noexcept
{
    struct Running {
        Running() { ++RunningHandlers(); }
        ~Running() { --RunningHandlers(); }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        platform.ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        platform.ShowError(QStringLiteral("予期しないエラーが発生しました"));
    }
}

// Connects a signal to a member handler of receiver that runs behind the guard.
template <typename Sender, typename Signal, typename Receiver>
void ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)(),
                    Platform& platform)
{
    QObject::connect(sender, signal, receiver, [receiver, handler, &platform] {
        Guarded(platform, [receiver, handler] { (receiver->*handler)(); });
    });
}

}  // namespace pykora
