// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace pykora {

// SIGTERM (a polite kill, the end of a session) and SIGHUP (a closed terminal) arrive as
// closeRequested on the event loop, so the program can keep an unsaved roster and end as
// when the window is closed. The handler only writes a byte to a pipe; the rest happens on
// the event loop. Nothing on systems without these signals.
class CloseSignals : public QObject {
    Q_OBJECT

public:
    explicit CloseSignals(QObject* parent = nullptr);
    // Puts back the handlers that were there before.
    ~CloseSignals() override;

signals:
    void closeRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pykora
