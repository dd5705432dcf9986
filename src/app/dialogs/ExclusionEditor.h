// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;

namespace Ui {
class ExclusionEditor;
}

namespace pykora {

class Platform;

// The exclusion-number editor: the list's lines with their comments. It is given the lines to
// edit and returns those to keep; the caller puts them in force and writes the file.
class ExclusionEditor : public QDialog {
    Q_OBJECT

public:
    explicit ExclusionEditor(QWidget* parent = nullptr);
    ~ExclusionEditor() override;

    // Shows the lines (each as shown, with its CP932 bytes; text is them joined by line
    // ends) until the user leaves. The valid lines to keep, as the file's bytes, when the
    // user saved; nothing when the dialog was left otherwise, and the memo shows the lines
    // given again. A line the user left as it was keeps its bytes, bytes CP932 cannot decode
    // included. A line Shift_JIS cannot hold is named and the dialog comes back.
    // linesNotShown: the lines of a long list past those given, which the caller keeps after
    // the lines handed back; the dialog says so.
    std::optional<std::vector<std::string>> Edit(const std::vector<std::pair<QString, std::string>>& lines,
                                                 const QString& text, Platform& platform,
                                                 std::size_t linesNotShown = 0);

    // The memo's lines; CR LF, a lone CR and LF all end a line. A memo still filling is
    // filled at once first.
    QStringList MemoLines() const;
    QString MemoText() const;
    // Shows the text; a long one fills in over the next turns of the event loop, with the
    // memo read-only and saving off until it is all in. The window shows the list in force
    // here as it changes, so that the dialog opens at once on a long one. linesNotShown: the
    // lines of the list past the text, which the dialog says are kept as they are.
    void SetMemoText(const QString& text, std::size_t linesNotShown = 0);
    bool MemoFilling() const;
    // How long a long text may go on filling the memo in one turn of the event loop.
    void SetFillSlice(std::chrono::nanoseconds slice) { fillSlice_ = slice; }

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
    // The save key, the buttons' hints and the names a screen reader gives the memos.
    void SetUpKeysAndNames();

    std::unique_ptr<Ui::ExclusionEditor> ui;
    // Says how many lines of a long list the memo does not show.
    QLabel* notShownNote_ = nullptr;
    // Where the controls stand at the designed client size; resizing keeps the anchored
    // edges at these distances.
    QRect memoDesign_;
    QRect saveDesign_;
    QList<QPair<QWidget*, QRect>> topRightDesign_;
    std::chrono::nanoseconds fillSlice_ = std::chrono::milliseconds(20);
};

} // namespace pykora
