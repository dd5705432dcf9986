#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <string>

class QLineEdit;

namespace Ui {
class CharacterEditor;
}

namespace pykora {

class Platform;
class RosterDocument;
struct RosterRow;

// The character editor: one character's name and ten numbers. Edit fills it from a row of
// the document, runs it modally and, on OK, hands the result to the document.
class CharacterEditor : public QDialog {
    Q_OBJECT

public:
    explicit CharacterEditor(Platform& platform, QWidget* parent = nullptr);
    ~CharacterEditor() override;

    // Edits one row; true when the dialog ended with OK and the row took its result.
    bool Edit(RosterDocument& document, int row);

    void LoadFromItem(const RosterRow& row);
    void ResetNoColor();
    // 1 when the number in the edit is faulty (and marks it), 0 when it is well formed.
    int NoCheck(QLineEdit* edit);

    // The accepted name as CP932 bytes: the row's own bytes when the name was not edited.
    std::string CharNameBytes() const { return charNameBytes_; }
    QString CharName() const { return charName_; }
    // The ten accepted numbers as comma text, slot 1 first; empty after a failed accept.
    QString OrbNoText() const { return orbNoText_; }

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
    // The document being edited: BtNew draws from its random source.
    RosterDocument* document_ = nullptr;

    std::string loadedNameBytes_;
    QString loadedName_;
    QString nameAsShown_;  // the name as the edit showed it on opening (cut to its length)
    QString charName_;
    std::string charNameBytes_;
    QString orbNoText_;
};

}  // namespace pykora
