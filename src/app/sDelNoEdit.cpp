/*
 * A resizable dialog for editing lines of text in a fixed-width memo. Lines come in either as
 * plain strings or as CP932 bytes paired with their decoded text, and MemoBytes gives back the
 * bytes of each edited line. The constructor records every anchored control's geometry at the
 * designed size, and LayOutControls moves or stretches the controls from those records on each
 * resize. Escape rejects the dialog, the save button accepts it, and a show made by the program
 * centres it on the screen.
 */
#include "sDelNoEdit.h"

#include "ui_sDelNoEdit.h"

#include "Icons.h"
#include "Look.h"
#include "Text.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace pykora {

namespace {

// The client size the layout was drawn for.
constexpr int kDesignWidth = 472;
constexpr int kDesignHeight = 333;

} // namespace

TFmDelNo::TFmDelNo(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFmDelNo>())
{
    ui->setupUi(this);
    // A close box, no minimise or maximise box, no help button; the frame stays resizable.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(kDesignWidth, kDesignHeight);
    // A minimum equal to the design size keeps the growth in LayOutControls at zero or above, so
    // the controls never shrink past their drawn places.
    setMinimumSize(kDesignWidth, kDesignHeight);

    ui->BtDelNoSave->setIcon(icons::Floppy());
    ApplyFonts();

    // The help texts sit on the dialog's face like printed text.
    for (QPlainTextEdit* memo : {ui->MmMsg1, ui->MmMsg2}) {
        SetPaletteColour(memo, QPalette::Base, memo->palette().color(QPalette::Window));
        SetPaletteColour(memo, QPalette::Text, memo->palette().color(QPalette::WindowText));
        memo->document()->setDocumentMargin(1);
    }

    // These records come from the loaded form at design size, because LayOutControls adds only the
    // size change to them.
    memoDesign_ = ui->MmDelNo->geometry();
    saveDesign_ = ui->BtDelNoSave->geometry();
    // These controls keep their distance from the top and right edges, so a resize only shifts
    // them sideways.
    for (QWidget* w : {static_cast<QWidget*>(ui->LbMsg1), static_cast<QWidget*>(ui->MmMsg1),
                       static_cast<QWidget*>(ui->LbMsg2), static_cast<QWidget*>(ui->MmMsg2),
                       static_cast<QWidget*>(ui->LnMsg3), static_cast<QWidget*>(ui->LbMsg4)})
        topRightDesign_.append({w, w->geometry()});

    // The form sees key presses before its controls.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    connect(ui->BtDelNoSave, &QToolButton::clicked, this, [this] { BtDelNoSaveClick(); });
}

TFmDelNo::~TFmDelNo() = default;

void TFmDelNo::ApplyFonts()
{
    setFont(PixelFont(ProportionalFace(), 12));
    ui->MmDelNo->setFont(PixelFont(FixedFace(), 19));

    const QFont heading = PixelFont(ProportionalFace(), 13, true);
    for (QLabel* label : {ui->LbMsg1, ui->LbMsg2, ui->LnMsg3, ui->LbMsg4})
        label->setFont(heading);
    SetTextColour(ui->LbMsg1, QColor(0, 0, 255));
    SetTextColour(ui->LbMsg2, QColor(0, 0, 255));
    SetTextColour(ui->LnMsg3, QColor(255, 0, 0));
    SetTextColour(ui->LbMsg4, QColor(255, 0, 0));
}

void TFmDelNo::SetMemoLines(const QStringList& lines)
{
    // Clearing the file lines makes MemoBytes encode every line anew instead of matching it
    // against an earlier file.
    fileLines_.clear();
    ui->MmDelNo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFmDelNo::SetFileLines(const std::vector<std::string>& lines)
{
    fileLines_.clear();
    QStringList shown;
    for (const std::string& bytes : lines) {
        shown.append(FromCp932(bytes));
        // Each decoded line keeps its raw bytes, so an unchanged line can be written back byte for
        // byte.
        fileLines_.emplace_back(shown.back(), bytes);
    }
    ui->MmDelNo->setPlainText(shown.join(QLatin1Char('\n')));
}

std::vector<std::optional<std::string>> TFmDelNo::MemoBytes() const
{
    // The file's lines by their shown text, in file order; equal texts are matched in turn,
    // so unchanged lines keep their own bytes even where two of them read alike.
    QHash<QString, QList<const std::string*>> original;
    for (const auto& [text, bytes] : fileLines_)
        original[text].append(&bytes);
    QHash<QString, int> used;

    std::vector<std::optional<std::string>> result;
    for (const QString& line : MemoLines()) {
        const auto it = original.constFind(line);
        if (it == original.constEnd()) {
            // A line that matches no file line is encoded from its text.
            result.push_back(ToCp932(line));
            continue;
        }
        int& next = used[line];
        // The clamp reuses the last copy when the memo has more equal lines than the file: with
        // file lines "A"→b1 and "A"→b2, a memo with "A" three times gives b1, b2, b2.
        result.emplace_back(*it->at(std::min(next, static_cast<int>(it->size()) - 1)));
        ++next;
    }
    return result;
}

QStringList TFmDelNo::MemoLines() const
{
    const QString text = ui->MmDelNo->toPlainText();
    // Empty text gives no lines, where splitting would give one empty line.
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // For example, "a\r\nb\n" splits into "a", "b" and "", and the trailing "" is then dropped.
    QStringList lines = text.split(lineEnd);
    // A final line end adds no empty line, as in a file.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString TFmDelNo::MemoText() const
{
    return ui->MmDelNo->toPlainText();
}

void TFmDelNo::SetMemoText(const QString& text)
{
    ui->MmDelNo->setPlainText(text);
}

bool TFmDelNo::FormKeyPress(QKeyEvent* event)
{
    // Other keys pass through to the control or the dialog.
    if (event->key() != Qt::Key_Escape)
        return false;
    reject();
    return true;
}

bool TFmDelNo::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the key from reaching the child it was aimed at.
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFmDelNo::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyPress(event))
        return;
    QDialog::keyPressEvent(event);
}

void TFmDelNo::BtDelNoSaveClick()
{
    accept();
}

void TFmDelNo::LayOutControls()
{
    // For example, at 572×383 the change is dw=100 and dh=50. The memo grows by 100×50, the save
    // button moves 100 right and 50 down, and the top-right controls move 100 right.
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    ui->PnlList->setGeometry(rect());
    ui->MmDelNo->setGeometry(memoDesign_.adjusted(0, 0, dw, dh));
    ui->BtDelNoSave->setGeometry(saveDesign_.translated(dw, dh));
    for (const auto& [widget, design] : topRightDesign_)
        widget->setGeometry(design.translated(dw, 0));
}

void TFmDelNo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOutControls();
}

void TFmDelNo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows made by the window system, such as a restore, leave the position alone.
    if (event->spontaneous())
        return;
    // Opens centred on the screen rather than on the main window.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace pykora
