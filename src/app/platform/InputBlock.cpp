// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InputBlock.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pykora {

namespace {

// Only these event types are dropped. Paint, resize, focus and close events still reach the
// window.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

// The focused widget is recorded before anything changes. The filter is installed on the whole
// application, so events bound for any child are seen before the child gets them.
InputBlock::InputBlock(QWidget* window) : window_(window), focus_(window->focusWidget())
{
    qApp->installEventFilter(this);
    // The busy pointer over the whole window: its controls with a pointer of their own (the
    // text boxes' I-beam) show the busy one too until the end.
    windowHadCursor_ = window_->testAttribute(Qt::WA_SetCursor);
    windowCursor_ = window_->cursor();
    const QCursor busy(Qt::WaitCursor);
    for (QWidget* child : window_->findChildren<QWidget*>()) {
        // Only children whose top-level window is this window are changed, so separate windows
        // parented here keep their pointers.
        if (child->testAttribute(Qt::WA_SetCursor) && child->window() == window_) {
            ownCursors_.append({child, child->cursor()});
            child->setCursor(busy);
        }
    }
    window_->setCursor(busy);
}

InputBlock::~InputBlock()
{
    qApp->removeEventFilter(this);
    // QPointer is null for a widget deleted while the block lived, and such widgets are skipped.
    for (const OwnCursor& own : ownCursors_)
        if (own.widget)
            own.widget->setCursor(own.cursor);
    if (windowHadCursor_)
        window_->setCursor(windowCursor_);
    else
        window_->unsetCursor();
    // Focus goes back only to a widget that still exists and can take it.
    if (focus_ && focus_->isVisible() && focus_->isEnabled())
        focus_->setFocus(Qt::OtherFocusReason);
}

bool InputBlock::InWindow(QObject* object) const
{
    // Shortcuts and actions are not widgets: their owner tells where they belong.
    for (QObject* o = object; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window() == window_;
    }
    return false;
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (IsInput(event->type()) && InWindow(watched)) {
        // Returning true stops the event before it reaches its target.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pykora
