// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's winning numbers, prize check, near-pin check and hit-result file.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "Messages.h"
#include "platform/Platform.h"
#include "Prize.h"
#include "document/PrizeColours.h"
#include "document/RosterDocument.h"
#include "platform/PastedNumbers.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pykora {

namespace {

// Passes the characters a key would type through the box's key filter; a key whose text
// the filter drops never reaches the box, so a selection stays as it was. Text an input
// method commits is typed too and goes through the same filter; pasted or dropped text
// reaches the box as PastedNumbers reads it, and the check's parser judges it. A box with
// a typing limit takes no typed key once full, as a box's own length limit would.
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(std::function<void(QChar&)> keyPress, int typingLimit, QObject* parent)
        : QObject(parent), keyPress_(std::move(keyPress)), typingLimit_(typingLimit)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod)
            return FilterCommit(watched, static_cast<QInputMethodEvent*>(event));
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts (copy, paste, select all) and editing keys type nothing.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        if (text.isEmpty() || !text.front().isPrint())
            return false;
        for (QChar c : text) {
            keyPress_(c);
            if (c.isNull())
                return true;
        }
        if (const auto* box = qobject_cast<const QLineEdit*>(watched);
            box && typingLimit_ > 0 && box->text().size() - box->selectedText().size() >= typingLimit_)
            return true;
        return false;
    }

private:
    bool FilterCommit(QObject* watched, QInputMethodEvent* event)
    {
        QString kept;
        for (QChar c : event->commitString()) {
            keyPress_(c);
            if (!c.isNull())
                kept += c;
        }
        if (kept == event->commitString())
            return false;
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
        QCoreApplication::sendEvent(watched, &filtered);
        return true;
    }

    std::function<void(QChar&)> keyPress_;
    int typingLimit_ = 0;
};

// The box's text as the core takes it. Pasted text may hold anything; text CP932 cannot
// hold reads as empty, which no check accepts.
std::string BoxText(const QLineEdit* box)
{
    return ToCp932(box->text()).value_or(std::string());
}

}  // namespace

void MainWindow::SetUpChecks()
{
    // The legend beside the check button shows the colours the list shows.
    QLabel* const legend[] = {ui->Pnl1, ui->Pnl2, ui->Pnl3, ui->Pnl4, ui->Pnl5};
    for (int rank = 1; rank <= 5; ++rank)
        ShowPrizeColour(legend[rank - 1], rank);

    // The one rule of the hit-result button: usable while the colours show a prize check of
    // the numbers as they are now (RosterDocument::CanSaveHitResults). Whatever takes the
    // colours away (a check that cannot run, an edit, a generation run, an open, an undo of
    // one) takes the button and the status line's counts with them.
    connect(&document_, &RosterDocument::hitsChanged, this,
            [this] { ui->BtSaveHit->setEnabled(document_.CanSaveHitResults()); });
    ui->BtSaveHit->setEnabled(document_.CanSaveHitResults());

    auto install = [this](QLineEdit* box, bool commaAllowed, void (MainWindow::*keyPress)(QChar&)) {
        auto filter = [this, keyPress](QChar& key) { (this->*keyPress)(key); };
        // The 1st box's five characters are kept by the key filter and the paste reading, so
        // that a pasted " 12345" is not cut to " 1234" before it is read.
        const int limit = commaAllowed ? 0 : box->maxLength();
        if (!commaAllowed)
            box->setMaxLength(kUnlimitedBox);
        box->installEventFilter(new KeyPressFilter(filter, limit, box));
        box->setValidator(new PastedNumbers(limit, box));
        box->setInputMethodHints(commaAllowed ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    };
    install(ui->EdLuckyNum, false, &MainWindow::EdLuckyNumKeyPress);
    for (QLineEdit* box : {ui->EdLuckyNum2, ui->EdLuckyNum3, ui->EdLuckyNum4, ui->EdLuckyNum5})
        install(box, true, &MainWindow::EdLuckyNum2KeyPress);
}

void MainWindow::EdLuckyNumKeyPress(QChar& key)
{
    if (!IsWinningNumberKey(key.unicode(), false))
        key = QChar();
}

void MainWindow::EdLuckyNum2KeyPress(QChar& key)
{
    if (!IsWinningNumberKey(key.unicode(), true))
        key = QChar();
}

void MainWindow::EdLuckyNumChange()
{
    ui->BtCheck->setEnabled(false);
    ui->BtNearCheck->setEnabled(false);
    if (EnablesPrizeChecks(BoxText(ui->EdLuckyNum))) {
        ui->BtCheck->setEnabled(true);
        ui->BtNearCheck->setEnabled(true);
    }
}

void MainWindow::BtLuckyNum5Click()
{
    // This order fixes which draws of the random source go to which box.
    ui->EdLuckyNum->setText(RandomDigits(5));
    ui->EdLuckyNum2->setText(RandomDigits(4));
    ui->EdLuckyNum3->setText(RandomDigits(3));
    ui->EdLuckyNum4->setText(RandomDigits(2));
    ui->EdLuckyNum5->setText(RandomDigits(1));
    BtCheckClick();
}

void MainWindow::BtCheckClick()
{
    // The old colours go, and with them their counts and the hit-result button, also when
    // the boxes then cannot be read.
    document_.ClearHits();

    const WinningList list =
        BuildWinningList(BoxText(ui->EdLuckyNum), {BoxText(ui->EdLuckyNum2), BoxText(ui->EdLuckyNum3),
                                                   BoxText(ui->EdLuckyNum4), BoxText(ui->EdLuckyNum5)});
    if (list.input == WinningInput::NotReady)
        return;
    if (list.input == WinningInput::Invalid) {
        platform_.ShowInfo(texts::FromCore(messages::kWinningNumbers), texts::ErrorTitle());
        ShowFaultyBox(list.faultyBox);
        return;
    }

    const PrizeCounts result = document_.CheckPrizes(list.numbers);
    platform_.ProcessMessages();

    const QString title = QStringLiteral("【ヤッター。】");
    if (result.counts[0] > 0)
        platform_.ShowInfo(QStringLiteral("１等当選？！(;°\u3000ロ°) ガクガク\n\u3000ﾐﾝﾅﾆﾊﾅｲｼｮﾀﾞﾖ(ゼルダ風)"), title);
    else if (result.counts[1] > 0)
        platform_.ShowInfo(QStringLiteral("２等当選？！(;°\u3000ロ°) ガクガク\n\u3000ﾐﾝﾅﾆﾊﾅｲｼｮﾀﾞﾖ(ゼルダ風)"), title);
}

void MainWindow::ShowFaultyBox(int box)
{
    // The message says that a box is wrong; the focus and the selection say which.
    QLineEdit* const boxes[] = {ui->EdLuckyNum, ui->EdLuckyNum2, ui->EdLuckyNum3, ui->EdLuckyNum4,
                                ui->EdLuckyNum5};
    if (box < 0 || box >= static_cast<int>(std::size(boxes)))
        return;
    boxes[box]->setFocus(Qt::OtherFocusReason);
    boxes[box]->selectAll();
}

void MainWindow::BtNearCheckClick()
{
    document_.ClearHits();

    const NearPinNumbers numbers = BuildNearPinNumbers(BoxText(ui->EdLuckyNum), BoxText(ui->EdLuckyNum2));
    if (numbers.input == WinningInput::NotReady)
        return;
    if (numbers.input == WinningInput::Invalid) {
        platform_.ShowInfo(texts::FromCore(messages::kNearPinWinningNumbers), texts::ErrorTitle());
        ShowFaultyBox(numbers.faultyBox);
        return;
    }

    const NearPinCounts result = document_.CheckNearPins(numbers);
    platform_.ProcessMessages();

    const QString title = QStringLiteral("【残念です。】");
    if (result.first > 0)
        platform_.ShowInfo(QStringLiteral("惜しい！１等ニアピン賞！\nでも何も貰えませんっ(ノ∀`)"), title);
    else if (result.second > 0)
        platform_.ShowInfo(QStringLiteral("もうちょい！２等ニアピン賞！\nあと１歩届かなかったな・・・"), title);
}

void MainWindow::BtSaveHitClick()
{
    // The save dialog is shared with the roster save: it offers this name now and keeps
    // the chosen path for the next save of either kind.
    saveFileName_ = QStringLiteral("当選結果.TXT");
    const std::optional<QString> path = platform_.GetSaveFileName(
        this, {QStringLiteral("名前を付けて保存"), saveFileName_, texts::FileFilter(), workFolder_});
    if (!path)
        return;
    saveFileName_ = *path;
    platform_.ProcessMessages();
    SaveHitResults(*path);
}

bool MainWindow::SaveHitResults(const QString& fileName)
{
    // The hit table in place of the roster would take its numbers, and the roster would still
    // count as saved.
    if (document_.IsRosterFile(fileName)) {
        platform_.ShowInfo(QStringLiteral("%1 は名簿のファイルです。\n"
                                          "当選結果で上書きすると名簿の番号が消えてしまうため、保存しませんでした。\n"
                                          "別のファイル名を付けて保存してください。")
                               .arg(QDir::toNativeSeparators(fileName)),
                           texts::ErrorTitle());
        return false;
    }
    document_.SaveHitResults(fileName);
    return true;
}

}  // namespace pykora
