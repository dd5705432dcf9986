#pragma once

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;

namespace Ui {
class ExclusionEditor;
}

namespace pykora {

class Platform;
class RosterDocument;

// The exclusion-number editor: the list's lines with their comments. Saving puts the list
// in force in the document and writes it to the file.
class ExclusionEditor : public QDialog {
    Q_OBJECT

public:
    explicit ExclusionEditor(QWidget* parent = nullptr);
    ~ExclusionEditor() override;

    // Shows the dialog until the user leaves it. Saving puts the lines in force in the
    // document and writes them to file; a line Shift_JIS cannot hold is named and the
    // dialog stays. Esc drops what was typed.
    void Edit(RosterDocument& document, Platform& platform, const std::filesystem::path& file);

    void SetMemoLines(const QStringList& lines);
    // Shows the file's lines (CP932 bytes) and remembers their bytes, so that a line the user
    // leaves as it is keeps them when saved, bytes CP932 cannot decode included.
    void SetFileLines(const std::vector<std::string>& lines);
    // The same with each line's text as shown given beside its bytes, and all of them joined.
    void ShowFileLines(std::vector<std::pair<QString, std::string>> lines, const QString& text);
    // The bytes each memo line is saved as: a line that reads as one SetFileLines showed
    // keeps that line's bytes, any other is encoded; nothing for a line CP932 cannot hold.
    std::vector<std::optional<std::string>> MemoBytes() const;
    // The same for lines MemoLines gave; fromFile, if given, tells for each line whether it
    // keeps the bytes of a line SetFileLines showed.
    std::vector<std::optional<std::string>> MemoBytes(const QStringList& lines,
                                                      std::vector<bool>* fromFile = nullptr) const;
    // The memo's lines; CR LF, a lone CR and LF all end a line. A memo still filling is
    // filled at once first.
    QStringList MemoLines() const;
    QString MemoText() const;
    // Shows the text; a long one fills in over the next turns of the event loop, with the
    // memo read-only and saving off until it is all in.
    void SetMemoText(const QString& text);
    bool MemoFilling() const;
    // How long a long text may go on filling the memo in one turn of the event loop.
    void SetFillSlice(std::chrono::nanoseconds slice) { fillSlice_ = slice; }
    // Puts back the text last set, dropping what was typed since.
    void RevertMemo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sees every key before the controls do; true when the key was used up.
    bool FormKeyPress(QKeyEvent* event);
    void BtDelNoSaveClick();
    void ApplyFonts();
    void LayOutControls();

    std::unique_ptr<Ui::ExclusionEditor> ui;
    // Where the controls stand at the designed client size; resizing keeps the anchored
    // edges at these distances.
    QRect memoDesign_;
    QRect saveDesign_;
    QList<QPair<QWidget*, QRect>> topRightDesign_;
    // The lines SetFileLines showed: their text as shown and their bytes.
    std::vector<std::pair<QString, std::string>> fileLines_;
    // The text last set, whether or not the memo holds all of it yet.
    QString shownText_;
    std::chrono::nanoseconds fillSlice_ = std::chrono::milliseconds(20);
};

} // namespace pykora
