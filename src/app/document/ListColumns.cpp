// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ListColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace pykora {

NameColumnFit::NameColumnFit(QTreeView* view) : QObject(view), view_(view), viewport_(view->viewport())
{
    QHeaderView* header = view->header();
    for (int c = 0; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    // A section resized while this object is not fitting was dragged by the user.
    connect(header, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0 && !fitting_)
            userSized_ = true;
    });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { Fit(); });
    viewport_->installEventFilter(this);
    Fit();
}

void NameColumnFit::Fit()
{
    if (userSized_)
        return;
    QHeaderView* header = view_->header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c)
        others += header->sectionSize(c);
    fitting_ = true;
    header->resizeSection(0, std::max(header->minimumSectionSize(), view_->viewport()->width() - others));
    fitting_ = false;
}

bool NameColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the pointer kept at the start: while the list is being destroyed its
    // viewport still sends events, and the list may no longer be asked for anything.
    if (event->type() == QEvent::Resize && watched == viewport_)
        Fit();
    return QObject::eventFilter(watched, event);
}

} // namespace pykora
