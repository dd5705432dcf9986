// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ExclusionEditor.h"

#include "ui_ExclusionEditor.h"

#include "Exclusions.h"
#include "platform/Icons.h"
#include "platform/Look.h"
#include "platform/MemoFill.h"
#include "platform/Platform.h"
#include "platform/ScreenFit.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <optional>
#include <vector>

namespace pykora {

namespace {

// The client size the layout was drawn for.
constexpr int kDesignWidth = 472;
constexpr int kDesignHeight = 333;

// True when the line would stay in the list; only its leading ASCII digits decide.
bool IsValidLine(const QString& line)
{
    // Characters beyond Latin-1 turn into '?', which ends the digits just as they would.
    return ParseExclusionLine(line.left(6).toLatin1().toStdString()).has_value();
}

// The bytes each memo line is saved as: a line that reads as one of the given lines keeps
// that line's bytes, any other is encoded; nothing for a line CP932 cannot hold.
std::vector<std::optional<std::string>> MemoBytes(const std::vector<std::pair<QString, std::string>>& given,
                                                  const QStringList& lines)
{
    // The given lines by their shown text, in order; equal texts are matched in turn, so
    // unchanged lines keep their own bytes even where two of them read alike, and a text met
    // more often than the list holds it takes the bytes of its last line.
    const auto fileCount = static_cast<qsizetype>(given.size());
    // Positions are Qt's signed sizes, as the memo's lines count them.
    const auto fileLine = [&given](qsizetype i) -> const auto&
    {
        return given[static_cast<std::size_t>(i)];
    };
    // Lines still in their places need no search: a long list saved as it was, or with lines
    // added at its end, costs no more than a look at each line.
    qsizetype same = 0;
    while (same < fileCount && same < lines.size() && lines[same] == fileLine(same).first)
        ++same;

    QHash<QString, qsizetype> first; // a text's first line in the list
    QList<qsizetype> next;           // the next line of the same text, or -1
    QList<qsizetype> turn;           // per first line: the line whose bytes go next, or -1
    const auto index = [&] {
        first.reserve(fileCount);
        next.fill(-1, fileCount);
        turn.fill(-1, fileCount);
        QList<qsizetype> last(fileCount, -1);
        for (qsizetype i = 0; i < fileCount; ++i) {
            const qsizetype head = first.value(fileLine(i).first, -1);
            if (head < 0) {
                first.insert(fileLine(i).first, i);
                last[i] = i;
            } else {
                next[last[head]] = i;
                last[head] = i;
            }
        }
    };

    std::vector<std::optional<std::string>> result;
    result.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < same) {
            result.emplace_back(fileLine(i).second);
            continue;
        }
        if (i == same)
            index();
        const auto it = first.constFind(lines[i]);
        if (it == first.constEnd()) {
            result.push_back(ToCp932(lines[i]));
            continue;
        }
        qsizetype& at = turn[it.value()];
        // The lines in place above took this text's first lines in turn.
        if (at < 0)
            for (at = it.value(); at < same && next[at] >= 0;)
                at = next[at];
        result.emplace_back(fileLine(at).second);
        if (next[at] >= 0)
            at = next[at];
    }
    return result;
}

} // namespace

ExclusionEditor::ExclusionEditor(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::ExclusionEditor>())
{
    ui->setupUi(this);
    // A close box, no minimise or maximise box, no help button; the frame stays resizable.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kDesignWidth, kDesignHeight);
    new ScreenFit(this);

    ui->BtDelNoSave->setIcon(icons::Floppy());
    ApplyFonts();

    // The help texts sit on the dialog's face like printed text.
    for (QPlainTextEdit* memo : {ui->MmMsg1, ui->MmMsg2}) {
        SetPaletteColour(memo, QPalette::Base, memo->palette().color(QPalette::Window));
        SetPaletteColour(memo, QPalette::Text, memo->palette().color(QPalette::WindowText));
        memo->document()->setDocumentMargin(1);
    }

    // Under the help texts, above the save button; shown only for a list too long to show.
    notShownNote_ = new QLabel(ui->PnlList);
    notShownNote_->setObjectName(QStringLiteral("LbNotShown"));
    notShownNote_->setGeometry(284, 230, 185, 56);
    notShownNote_->setWordWrap(true);
    notShownNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColour(notShownNote_, QColor(255, 0, 0));
    notShownNote_->hide();

    memoDesign_ = ui->MmDelNo->geometry();
    saveDesign_ = ui->BtDelNoSave->geometry();
    for (QWidget* w : {static_cast<QWidget*>(ui->LbMsg1), static_cast<QWidget*>(ui->MmMsg1),
                       static_cast<QWidget*>(ui->LbMsg2), static_cast<QWidget*>(ui->MmMsg2),
                       static_cast<QWidget*>(ui->LnMsg3), static_cast<QWidget*>(ui->LbMsg4),
                       static_cast<QWidget*>(notShownNote_)})
        topRightDesign_.append({w, w->geometry()});

    // The form sees key presses before its controls.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    connect(ui->BtDelNoSave, &QToolButton::clicked, this, [this] { BtDelNoSaveClick(); });
    SetUpKeysAndNames();
}

void ExclusionEditor::SetUpKeysAndNames()
{
    // The save button takes no focus; its key reaches it from the memo. Its hint names it.
    const QKeySequence saveKey(Qt::CTRL | Qt::Key_S);
    auto* save = new QShortcut(saveKey, this);
    save->setObjectName(QStringLiteral("BtDelNoSaveShortcut"));
    connect(save, &QShortcut::activated, ui->BtDelNoSave, [this] {
        if (ui->BtDelNoSave->isEnabled())
            ui->BtDelNoSave->click();
    });
    ui->BtDelNoSave->setToolTip(texts::WithKey(ui->BtDelNoSave->text(), saveKey));
    // What a screen reader says of the memos.
    ui->MmDelNo->setAccessibleName(QStringLiteral("除外番号（１行に１つ）"));
    ui->MmMsg1->setAccessibleName(ui->LbMsg1->text().remove(QStringLiteral("■")));
    ui->MmMsg2->setAccessibleName(ui->LbMsg2->text().remove(QStringLiteral("■")));
}

ExclusionEditor::~ExclusionEditor() = default;

void ExclusionEditor::ApplyFonts()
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

bool ExclusionEditor::MemoFilling() const
{
    return MemoFill::Of(ui->MmDelNo) != nullptr;
}

QStringList ExclusionEditor::MemoLines() const
{
    const QString text = MemoText();
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines =
        text.contains(QLatin1Char('\r')) ? text.split(lineEnd) : text.split(QLatin1Char('\n'));
    // A final line end adds no empty line, as in a file.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString ExclusionEditor::MemoText() const
{
    // Never part of a list: what is read here may be saved.
    MemoFill::Finish(ui->MmDelNo);
    return ui->MmDelNo->toPlainText();
}

void ExclusionEditor::SetMemoText(const QString& text, std::size_t linesNotShown)
{
    if (linesNotShown > 0)
        notShownNote_->setText(QStringLiteral("※リストが長すぎるため、最後の%1行は表示していません。"
                                              "保存してもその行はそのまま残ります")
                                   .arg(QLocale(QLocale::Japanese, QLocale::Japan)
                                            .toString(static_cast<qulonglong>(linesNotShown))));
    notShownNote_->setVisible(linesNotShown > 0);
    MemoFill* fill = MemoFill::Start(ui->MmDelNo, text, fillSlice_);
    // Saving waits until the whole list is in.
    ui->BtDelNoSave->setEnabled(!fill);
    if (fill)
        connect(fill, &MemoFill::finished, this, [this] { ui->BtDelNoSave->setEnabled(true); });
}

bool ExclusionEditor::FormKeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    reject();
    return true;
}

bool ExclusionEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void ExclusionEditor::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyPress(event))
        return;
    QDialog::keyPressEvent(event);
}

std::optional<std::vector<std::string>> ExclusionEditor::Edit(
    const std::vector<std::pair<QString, std::string>>& lines, const QString& text, Platform& platform,
    std::size_t linesNotShown)
{
    // Nothing to do when the memo shows the lines already, or is on its way to.
    SetMemoText(text, linesNotShown);
    for (;;) {
        if (exec() != QDialog::Accepted) {
            SetMemoText(text, linesNotShown);
            return std::nullopt;
        }

        std::vector<std::string> kept;
        QString refused;
        const QStringList memo = MemoLines();
        std::vector<std::optional<std::string>> bytes = MemoBytes(lines, memo);
        for (qsizetype i = 0; i < memo.size(); ++i) {
            // An invalid line would vanish anyway; whether it fits the file does not matter.
            if (std::optional<std::string>& line = bytes[static_cast<std::size_t>(i)]) {
                if (ParseExclusionLine(*line))
                    kept.push_back(std::move(*line));
            } else if (refused.isEmpty() && IsValidLine(memo[i])) {
                refused = memo[i];
            }
        }
        if (refused.isEmpty())
            return kept;
        // The file is Shift_JIS: say which line cannot be kept and let the user fix it in the
        // dialog, whose text stays as typed.
        platform.ShowInfo(QStringLiteral("次の行にはシフトJISで保存できない文字があります\n%1\n"
                                         "その文字を直してから保存して下さい")
                              .arg(refused),
                          texts::ErrorTitle());
    }
}

void ExclusionEditor::BtDelNoSaveClick()
{
    if (MemoFilling())
        return;
    accept();
}

void ExclusionEditor::LayOutControls()
{
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    ui->PnlList->setGeometry(rect());
    ui->MmDelNo->setGeometry(memoDesign_.adjusted(0, 0, dw, dh));
    ui->BtDelNoSave->setGeometry(saveDesign_.translated(dw, dh));
    for (const auto& [widget, design] : topRightDesign_)
        widget->setGeometry(design.translated(dw, 0));
}

void ExclusionEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOutControls();
}

void ExclusionEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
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
