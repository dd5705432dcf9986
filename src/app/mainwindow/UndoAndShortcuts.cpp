// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keyboard shortcuts, and the names a screen reader gives its boxes.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "platform/Guard.h"
#include "document/RosterDocument.h"
#include "platform/UiTexts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTreeView>

#include <QKeySequence>
#include <QShortcut>

#include <utility>

namespace pykora {

void MainWindow::SetUpKeys()
{
    // A shortcut acts as a click on its button, and only while the button could be clicked.
    // Every button names its key in its hint, the caption standing in for a hint it lacks.
    auto bind = [this](QAbstractButton* button, const QList<QKeySequence>& keys) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
            connect(shortcut, &QShortcut::activated, button, [button] {
                if (button->isEnabled())
                    button->click();
            });
        }
        const QString hint = button->toolTip().isEmpty() ? button->text() : button->toolTip();
        button->setToolTip(texts::WithKey(hint, keys.front()));
        // A button that shows a picture alone is named by its hint for a screen reader.
        if (button->text().isEmpty())
            button->setAccessibleName(hint);
    };
    bind(ui->BtOpen, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    bind(ui->BtSave, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    bind(ui->BtSaveHit, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    bind(ui->BtNew, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    bind(ui->BtMakeNo, {QKeySequence(Qt::Key_F5)});
    bind(ui->BtCheck, {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    bind(ui->BtNearCheck, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)});
    bind(ui->BtLuckyNum5, {QKeySequence(Qt::CTRL | Qt::Key_R)});
    bind(ui->BtStats, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    bind(ui->BtDelNoEdit, {QKeySequence(Qt::CTRL | Qt::Key_L)});

    // The list's own keys: Enter opens the character editor on the selected row, F2 renames
    // it, and the undo keys work there too; its header's hint names them, and says what the
    // undo key takes back from here (see UndoClick): the roster's last step, never the
    // typing in a box, which the key takes back first only in that box.
    ui->LvList->installEventFilter(this);
    ui->LvList->header()->setToolTip(
        QStringLiteral("Enter：内容変更　F2：名前の変更　%1：名簿の最後の変更を元に戻す"
                       "（入力欄の中では、まずその欄の入力を元に戻す）　%2：やり直し　右クリック：メニュー")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_Z).toString(QKeySequence::NativeText),
                 QKeySequence(Qt::CTRL | Qt::Key_Y).toString(QKeySequence::NativeText)));

    // Undo and redo from anywhere in the window, the text boxes included: the keys undo what
    // the player changed last, the box's typing or the roster (see UndoClick).
    const auto command = [this](const QList<QKeySequence>& keys, const char* name, void (MainWindow::*handler)()) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setObjectName(QString::fromLatin1(name));
            connect(shortcut, &QShortcut::activated, this,
                    [this, handler] { Guarded(platform_, [&] { (this->*handler)(); }); });
        }
    };
    command({QKeySequence(Qt::CTRL | Qt::Key_Z)}, "UndoShortcut", &MainWindow::UndoClick);
    command({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, "RedoShortcut",
            &MainWindow::RedoClick);
    QCoreApplication::instance()->installEventFilter(new UndoKeysToWindow(this));
    MarkBoxesOlder();
    connect(&document_, &RosterDocument::historyChanged, this, [this] {
        // A new step drops what could be redone; an undo or redo of the roster keeps the order.
        if (!steppingHistory_)
            undone_.clear();
        MarkBoxesOlder();
    });
    SetUpListMenu();

    // Each winning-number box is named by the label beside it.
    const std::pair<QLabel*, QLineEdit*> boxes[] = {{ui->LbTop1, ui->EdLuckyNum},
                                                    {ui->LbTop2, ui->EdLuckyNum2},
                                                    {ui->LbTop3, ui->EdLuckyNum3},
                                                    {ui->LbTop4, ui->EdLuckyNum4},
                                                    {ui->LbTop5, ui->EdLuckyNum5}};
    for (const auto& [label, edit] : boxes) {
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
    }
}

namespace {

// How long the status line says what an undo or redo took.
constexpr int kStepNoteMilliseconds = 10000;

// The property that keeps a box's text as it was at the roster's last change.
constexpr char kTextAtStep[] = "pykoraTextAtStep";

// The focused text box of the window: it may hold typing newer than the roster's last change.
QLineEdit* FocusedBox(const QWidget* window)
{
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return box && box->window() == window ? box : nullptr;
}

// Whether the box was typed in since the roster last changed.
bool TypedSinceStep(const QLineEdit* box)
{
    const QVariant atStep = box->property(kTextAtStep);
    return box->isUndoAvailable() && (!atStep.isValid() || atStep.toString() != box->text());
}

} // namespace

UndoKeysToWindow::UndoKeysToWindow(QWidget* window) : QObject(window), window_(window) {}

bool UndoKeysToWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A text box claims the undo keys for itself before any shortcut sees them; in this
    // window they go to the window's shortcuts, which choose between the box and the roster.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != window_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool undoKey = (key->key() == Qt::Key_Z || key->key() == Qt::Key_Y) &&
                         (modifiers == Qt::ControlModifier ||
                          (key->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)));
    if (!undoKey)
        return false;
    event->ignore();
    return true;
}

void MainWindow::MarkBoxesOlder()
{
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->setProperty(kTextAtStep, box->text());
}

void MainWindow::UndoClick()
{
    // The box's own typing when it came after the roster's last change (or the roster has
    // nothing left), else the roster.
    QLineEdit* box = FocusedBox(this);
    if (box && box->isUndoAvailable() && (TypedSinceStep(box) || !document_.CanUndo())) {
        box->undo();
        undone_.push_back(box);
        return;
    }
    UndoRoster();
}

void MainWindow::RedoClick()
{
    // What was undone last comes back first.
    QLineEdit* box = FocusedBox(this);
    while (!undone_.empty()) {
        const QPointer<QLineEdit> last = undone_.back();
        undone_.pop_back();
        if (!last) {
            if (document_.CanRedo()) {
                RedoRoster();
                return;
            }
        } else if (last == box && box->isRedoAvailable()) {
            box->redo();
            return;
        }
    }
    if (box && box->isRedoAvailable()) {
        box->redo();
        return;
    }
    RedoRoster();
}

bool MainWindow::UndoRoster()
{
    const QString step = document_.UndoText();
    const bool stepping = std::exchange(steppingHistory_, true);
    const bool undone = document_.Undo();
    steppingHistory_ = stepping;
    if (!undone)
        return false;
    undone_.push_back(nullptr);
    // Nothing else shows what went; the result line comes back after a while or with the
    // next change.
    ui->StatusBar->showMessage(QStringLiteral("元に戻しました：%1").arg(step), kStepNoteMilliseconds);
    return true;
}

bool MainWindow::RedoRoster()
{
    const QString step = document_.RedoText();
    const bool stepping = std::exchange(steppingHistory_, true);
    const bool redone = document_.Redo();
    steppingHistory_ = stepping;
    if (!redone)
        return false;
    ui->StatusBar->showMessage(QStringLiteral("やり直しました：%1").arg(step), kStepNoteMilliseconds);
    return true;
}

void MainWindow::SetUpListMenu()
{
    // There is no menu bar: the list's own menu shows that undo exists and what it would take.
    QTreeView* list = ui->LvList;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("LvListMenu"));
    const auto item = [this](const char* name, const QKeySequence& key, bool (MainWindow::*handler)()) {
        QAction* action = listMenu_->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        // Shown beside the text; the window's own shortcuts do the work.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded(platform_, [&] { (this->*handler)(); }); });
        return action;
    };
    undoAction_ = item("UndoAction", QKeySequence(Qt::CTRL | Qt::Key_Z), &MainWindow::UndoRoster);
    redoAction_ = item("RedoAction", QKeySequence(Qt::CTRL | Qt::Key_Y), &MainWindow::RedoRoster);
    listMenu_->addSeparator();
    // The name of the row the menu was opened on, from any of its cells, as F2 renames it.
    renameAction_ = listMenu_->addAction(QStringLiteral("名前の変更"));
    renameAction_->setObjectName(QStringLiteral("RenameAction"));
    renameAction_->setShortcut(QKeySequence(Qt::Key_F2));
    renameAction_->setShortcutContext(Qt::WidgetShortcut);
    renameAction_->setShortcutVisibleInContextMenu(true);
    connect(renameAction_, &QAction::triggered, this, [this] {
        Guarded(platform_, [this] { RenameRow(menuRow_); });
    });
    listMenu_->addSeparator();
    // What a program that did not end normally left, and older copies too.
    recoverAction_ = listMenu_->addAction(QStringLiteral("復元…"));
    recoverAction_->setObjectName(QStringLiteral("RecoverAction"));
    connect(recoverAction_, &QAction::triggered, this, [this] { Guarded(platform_, [this] { RecoverClick(); }); });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        // A click names its row; the menu key the current one.
        const QModelIndex clicked = list->indexAt(at);
        menuRow_ = QPersistentModelIndex(clicked.isValid() ? clicked : list->currentIndex());
        ShowListMenu(list->viewport()->mapToGlobal(at));
    });
    // Back to the result line once the roster changes again. A run's own note stays until the
    // run ends, also when the run's start takes a check's counts off the line.
    connect(&document_, &RosterDocument::statusChanged, ui->StatusBar, [this] {
        if (!document_.Generating())
            ui->StatusBar->clearMessage();
    });
    connect(&document_, &RosterDocument::historyChanged, ui->StatusBar, &QStatusBar::clearMessage);
}

void MainWindow::ShowListMenu(const QPoint& at)
{
    const auto named = [](const QString& what, const QString& step) {
        return step.isEmpty() ? what : what + QStringLiteral("：") + step;
    };
    const bool idle = !document_.Generating();
    undoAction_->setText(named(QStringLiteral("元に戻す"), document_.UndoText()));
    undoAction_->setEnabled(idle && document_.CanUndo());
    redoAction_->setText(named(QStringLiteral("やり直し"), document_.RedoText()));
    redoAction_->setEnabled(idle && document_.CanRedo());
    renameAction_->setEnabled(idle && menuRow_.isValid());
    recoverAction_->setEnabled(idle && HasRecoveryCopies());
    listMenu_->popup(at);
}

} // namespace pykora
