#pragma once

#include "Platform.h"

#include <QString>

#include <exception>
#include <utility>

namespace pykora {

// Runs one event handler; an error that escapes it goes to the standard error box and the
// program goes on. Qt never sees an exception.
template <typename Handler>
void Guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        platform::ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        platform::ShowError(QStringLiteral("予期しないエラーが発生しました"));
    }
}

}  // namespace pykora
