// SPDX-License-Identifier: GPL-3.0-or-later
// The number button of the main window: one run of generation over the whole roster.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "platform/InputBlock.h"
#include "Messages.h"
#include "platform/Platform.h"
#include "document/RosterDocument.h"
#include "platform/UiTexts.h"
#include "platform/TextConversion.h"

#include <QCheckBox>
#include <QStatusBar>
#include <QTreeView>

#include <utility>

namespace pykora {

namespace {

QString GenerationTitle()
{
    return QStringLiteral("乱数生成キビシイです！");
}

QString RunningText()
{
    return QStringLiteral("番号を作成しています…");
}

} // namespace

GenerationOptions MainWindow::OptionStates() const
{
    GenerationOptions o;
    o.noDuplicates = ui->CbNoDupe->isChecked();
    o.spreadTwoDigitEndings = ui->CbAim4->isChecked();
    o.sureFifthPrize = ui->CbHit5->isChecked();
    o.statueGroups = ui->CbHitZou->isChecked();
    o.noTripleRuns = ui->CbNo3->isChecked();
    o.noDoubleRuns = ui->CbNo2->isChecked();
    o.noTripleDigits = ui->CbNo3No->isChecked();
    o.noFewDigitKinds = ui->CbNo4Up->isChecked();
    o.noFourSteps = ui->CbNo4Ren->isChecked();
    o.noLeadingZero = ui->CbNoFastZero->isChecked();
    o.noLeadingZeroRun = ui->CbNoZeroRen->isChecked();
    o.noExcludedNumbers = ui->CbOldPom->isChecked();
    o.spreadThreeDigitEndings = ui->CbAim3->isChecked();
    return o;
}

void MainWindow::BtMakeNoClick()
{
    // Never a run on the list before the file's.
    FinishExclusionLoad();
    GenerationResult result;
    {
        // The window takes no input meanwhile but keeps its look: the endings placed
        // during the pauses are there to be read.
        InputBlock block(this);
        // The status line says that a run is on until it ends (a run may pass over the
        // roster more than once, so it names no count).
        ui->StatusBar->showMessage(RunningText());
        GenerationHooks hooks;
        hooks.pump = [this] { platform_.ProcessMessages(); };
        hooks.pumpSlot = [this](std::size_t, std::size_t) { platform_.ProcessMessages(); };
        hooks.pause = [this](int milliseconds) { platform_.Pause(milliseconds); };
        // The document refuses options that contradict each other before it changes anything.
        result = document_.Generate(OptionStates(), hooks);

        if (result.outcome == GenerationOutcome::Completed) {
            platform_.ProcessMessages();
            ui->LvList->viewport()->repaint();
            platform_.ProcessMessages();
        }
        ui->StatusBar->clearMessage();
    }
    // The window takes input again first: the box must take its OK click.
    if (result.outcome == GenerationOutcome::Refused)
        platform_.ShowInfo(texts::FromCore(messages::kTargetConflict), GenerationTitle());
    if (result.outcome == GenerationOutcome::Aborted)
        platform_.ShowInfo(texts::FromCore(messages::kStatueAbort), GenerationTitle());
    if (std::exchange(closeAfterRun_, false))
        close();
}

} // namespace pykora
