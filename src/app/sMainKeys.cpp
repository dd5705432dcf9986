// The main window's keyboard shortcuts, and the names a screen reader gives its boxes.
#include "sMain.h"

#include "ui_sMain.h"

#include "RosterDocument.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <QKeySequence>
#include <QShortcut>

namespace pykora {

void TFmMain::SetUpKeys()
{
    // A shortcut acts as a click on its button, and only while the button could be clicked.
    auto bind = [this](QAbstractButton* button, const QList<QKeySequence>& keys) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
            connect(shortcut, &QShortcut::activated, button, [button] {
                if (button->isEnabled())
                    button->click();
            });
        }
        // Buttons that show a hint name their key in it too.
        if (!button->toolTip().isEmpty())
            button->setToolTip(button->toolTip() + QStringLiteral("（") +
                               keys.front().toString(QKeySequence::NativeText) + QStringLiteral("）"));
    };
    bind(ui->BtOpen, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    bind(ui->BtSave, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    bind(ui->BtSaveHit, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    bind(ui->BtNew, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    bind(ui->BtMakeNo, {QKeySequence(Qt::Key_F5)});
    bind(ui->BtCheck, {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});

    // Undo and redo of the roster from anywhere in the window; inside a text box they are
    // the box's own (the box takes the keys before the window sees them).
    const auto command = [this](const QList<QKeySequence>& keys, const char* name, void (TFmMain::*handler)()) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setObjectName(QString::fromLatin1(name));
            connect(shortcut, &QShortcut::activated, this, handler);
        }
    };
    command({QKeySequence(Qt::CTRL | Qt::Key_Z)}, "UndoShortcut", &TFmMain::UndoClick);
    command({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, "RedoShortcut",
            &TFmMain::RedoClick);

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

// The text box that has the keyboard focus, when one has it: it keeps undo and redo.
QWidget* FocusedTextBox()
{
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
        return focus;
    return nullptr;
}

} // namespace

void TFmMain::UndoClick()
{
    if (QWidget* box = FocusedTextBox()) {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->undo();
        return;
    }
    document_.Undo();
}

void TFmMain::RedoClick()
{
    if (QWidget* box = FocusedTextBox()) {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->redo();
        return;
    }
    document_.Redo();
}

} // namespace pykora
