// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/CharacterEditor.h"

#include "ui_CharacterEditor.h"

#include "platform/Guard.h"
#include "platform/Icons.h"
#include "platform/Look.h"
#include "platform/PastedNumbers.h"
#include "platform/Platform.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>
#include <utility>

namespace pykora {

namespace {

const QColor kFuchsia(255, 0, 255);

// Five plain decimal digits; signs, blanks and other notations do not convert.
bool IsWellFormedNumber(const QString& text)
{
    if (text.size() != 5)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

CharacterEditor::CharacterEditor(Platform& platform, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CharacterEditor>()), platform_(platform)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(463, 149);

    orbEdits_ = {ui->EdOrbNo01, ui->EdOrbNo02, ui->EdOrbNo03, ui->EdOrbNo04, ui->EdOrbNo05,
                 ui->EdOrbNo06, ui->EdOrbNo07, ui->EdOrbNo08, ui->EdOrbNo09, ui->EdOrbNo10};

    setFont(PixelFont(ProportionalFace(), 12));
    const QFont label = PixelFont(ProportionalFace(), 15);
    ui->Lb1->setFont(label);
    ui->Lb2->setFont(label);
    const QFont edits = PixelFont(FixedFace(), 19, true);
    ui->EdChar->setFont(edits);
    const QFont warning = PixelFont(ProportionalFace(), 13, true);
    for (QLabel* lb : {ui->LbMsg, ui->LbMsg2}) {
        lb->setFont(warning);
        SetTextColour(lb, QColor(255, 0, 0));
    }
    ui->BtNew->setIcon(icons::Tools());
    ui->BtUpdate->setIcon(icons::Floppy());

    // Pasted or dropped numbers are read as in the winning-number boxes: full-width digits in
    // their ASCII forms. The box keeps its own limit of five characters and what the row
    // holds (a new character's single blank) as it is; OK judges the rest.
    for (QLineEdit* edit : orbEdits_) {
        edit->setFont(edits);
        edit->installEventFilter(this);
        edit->setValidator(new PastedNumbers(0, edit));
    }

    // What a screen reader says of each box; the labels stand beside whole rows of boxes.
    ui->EdChar->setAccessibleName(ui->Lb1->text());
    ui->Lb1->setBuddy(ui->EdChar);
    ui->Lb2->setBuddy(orbEdits_.front());
    for (std::size_t i = 0; i < orbEdits_.size(); ++i)
        orbEdits_[i]->setAccessibleName(QStringLiteral("%1 %2").arg(ui->Lb2->text()).arg(i + 1));

    // Enter accepts (see keyPressEvent), Esc cancels; the random-number button fills the
    // focused number box from the keyboard too. Each button's hint names its key.
    const QKeySequence drawKey(Qt::CTRL | Qt::Key_R);
    auto* draw = new QShortcut(drawKey, this);
    draw->setObjectName(QStringLiteral("BtNewShortcut"));
    connect(draw, &QShortcut::activated, ui->BtNew, [this] {
        if (ui->BtNew->isEnabled())
            ui->BtNew->click();
    });
    ui->BtNew->setToolTip(texts::WithKey(ui->BtNew->text(), drawKey));
    ui->BtNew->setAccessibleName(ui->BtNew->text());
    ui->BtUpdate->setToolTip(texts::WithKey(ui->BtUpdate->text(), QKeySequence(Qt::Key_Enter)));

    ConnectGuarded(ui->BtUpdate, &QPushButton::clicked, this, &CharacterEditor::BtUpdateClick, platform_);
    ConnectGuarded(ui->BtNew, &QToolButton::clicked, this, &CharacterEditor::BtNewClick, platform_);
}

CharacterEditor::~CharacterEditor() = default;

std::optional<EditedCharacter> CharacterEditor::Edit(const RosterRow& row,
                                                     std::function<QString()> drawNumber)
{
    LoadFromItem(row);
    drawNumber_ = std::move(drawNumber);
    exec();
    drawNumber_ = nullptr;
    return std::exchange(accepted_, std::nullopt);
}

void CharacterEditor::LoadFromItem(const RosterRow& row)
{
    ResetNoColor();
    PaletteBaseColour(ui->EdChar);
    loadedName_ = row.name;
    ui->EdChar->setText(FromCp932(row.name));
    nameAsShown_ = ui->EdChar->text();
    for (std::size_t i = 0; i < orbEdits_.size(); ++i)
        orbEdits_[i]->setText(FromCp932(row.orbs[i]));
    accepted_.reset();
    ui->EdChar->setFocus();
}

void CharacterEditor::ResetNoColor()
{
    for (QLineEdit* edit : orbEdits_)
        PaletteBaseColour(edit);
}

int CharacterEditor::NoCheck(QLineEdit* edit)
{
    if (IsWellFormedNumber(edit->text())) {
        PaletteBaseColour(edit);
        return 0;
    }
    ForceBaseColour(edit, kFuchsia);
    return 1;
}

void CharacterEditor::BtUpdateClick()
{
    ResetNoColor();
    PaletteBaseColour(ui->EdChar);

    EditedCharacter edited;
    int faults = 0;
    for (std::size_t i = 0; i < orbEdits_.size(); ++i) {
        faults += NoCheck(orbEdits_[i]);
        // Only five ASCII digits pass the check; they are the same bytes in the file.
        edited.numbers[i] = orbEdits_[i]->text().toLatin1().toStdString();
    }

    // A name the user did not touch is taken whole, with its own bytes, also when the edit
    // could not show all of it or the bytes do not decode. A name the roster file cannot hold
    // (outside CP932, or with a control character that would break its line) is refused
    // rather than stored as '?' or split.
    const QString typed = ui->EdChar->text();
    TypedName name;
    if (typed.isEmpty())
        name = EncodeTypedName(QStringLiteral("No Name DAYONE"));
    else if (typed == nameAsShown_)
        name.bytes = loadedName_;
    else
        name = EncodeTypedName(typed);
    if (!name.bytes) {
        ForceBaseColour(ui->EdChar, kFuchsia);
        platform_.ShowInfo(name.refusal, texts::ErrorTitle());
        return;
    }

    if (faults > 0)
        return;
    edited.name = std::move(*name.bytes);
    accepted_ = std::move(edited);
    accept();
}

void CharacterEditor::BtNewClick()
{
    QWidget* focused = focusWidget();
    for (QLineEdit* edit : orbEdits_) {
        if (edit == focused && drawNumber_) {
            edit->setText(drawNumber_());
            return;
        }
    }
}

void CharacterEditor::EdOrbNoEnter()
{
    ui->BtNew->setEnabled(true);
}

void CharacterEditor::EdOrbNoExit()
{
    ui->BtNew->setEnabled(false);
}

bool CharacterEditor::EdOrbNoKeyPress(const QString& typed)
{
    if (typed.size() != 1)
        return false;
    const QChar c = typed.front();
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8);
}

bool CharacterEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || std::find(orbEdits_.begin(), orbEdits_.end(), edit) == orbEdits_.end())
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        // Keys that type a character are filtered; moving and deleting keys type nothing.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Delete carries the DEL character as its text, yet types nothing.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_Delete || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Backspace)
            break;
        // Shortcuts (paste, copy, select all, undo) type nothing; AltGr, which some systems
        // send as Ctrl+Alt, types.
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier))
            break;
        if (!typed.isEmpty() && !EdOrbNoKeyPress(typed))
            return true;
        break;
    }
    case QEvent::InputMethod: {
        // Text an input method commits is typed text too: only its ASCII digits go in.
        auto* im = static_cast<QInputMethodEvent*>(event);
        QString digits;
        for (QChar c : im->commitString())
            if (EdOrbNoKeyPress(QString(c)))
                digits += c;
        if (digits != im->commitString()) {
            QInputMethodEvent filtered(QString(), {});
            filtered.setCommitString(digits);
            QCoreApplication::sendEvent(edit, &filtered);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        EdOrbNoEnter();
        break;
    case QEvent::FocusOut:
        EdOrbNoExit();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CharacterEditor::keyPressEvent(QKeyEvent* event)
{
    // Esc leaves everything as it was.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter, or the keypad's, is OK: the boxes are checked, and a faulty one keeps the
    // editor open with the fault marked.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ui->BtUpdate->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace pykora
