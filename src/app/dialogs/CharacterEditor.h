// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;

namespace Ui {
class CharacterEditor;
}

namespace pykora {

class Platform;

// What the character editor hands back on OK: the name as the roster's CP932 bytes (the
// row's own bytes when the name was not edited) and the ten numbers, slot 1 first.
struct EditedCharacter {
    std::string name;
    std::array<std::string, kSlotCount> numbers;
};

// The character editor: one character's name and ten numbers. It shows a row, runs modally
// and returns what the user accepted; the caller applies it.
class CharacterEditor : public QDialog {
    Q_OBJECT

public:
    explicit CharacterEditor(Platform& platform, QWidget* parent = nullptr);
    ~CharacterEditor() override;

    // Shows the row until the user leaves. The edited character when the dialog ended with
    // OK, nothing when it was left otherwise. The random-number button fills the focused
    // number with what drawNumber gives.
    std::optional<EditedCharacter> Edit(const RosterRow& row, std::function<QString()> drawNumber);

    void LoadFromItem(const RosterRow& row);
    void ResetNoColor();
    // 1 when the number in the edit is faulty (and marks it), 0 when it is well formed.
    int NoCheck(QLineEdit* edit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BtUpdateClick();
    void BtNewClick();
    void EdOrbNoEnter();
    void EdOrbNoExit();
    // True when the typed character may go in (digits and backspace only).
    static bool EdOrbNoKeyPress(const QString& typed);

    std::unique_ptr<Ui::CharacterEditor> ui;
    Platform& platform_;
    std::array<QLineEdit*, 10> orbEdits_{};
    // What BtNew puts in the focused number while Edit runs.
    std::function<QString()> drawNumber_;

    // The name is the edit's text. The row's name as the roster keeps it, and the text the
    // edit showed on opening (cut to its length): a name left as it was keeps its bytes.
    std::string loadedName_;
    QString nameAsShown_;
    // What OK accepted, until Edit hands it over.
    std::optional<EditedCharacter> accepted_;
};

}  // namespace pykora
