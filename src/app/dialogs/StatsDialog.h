// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"
#include "Stats.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <memory>

class QSortFilterProxyModel;
class QStandardItemModel;

namespace Ui {
class StatsDialog;
}

namespace pykora {

// The bar chart of the hundred two-digit endings: one bar per ending, and a red mark in
// place of the bar for an ending no number holds, so holes stand out at a glance.
class EndingChart : public QWidget {
    Q_OBJECT

public:
    explicit EndingChart(QWidget* parent = nullptr);

    void SetCounts(const std::array<int, kTwoDigitEndings>& counts);
    const std::array<int, kTwoDigitEndings>& Counts() const { return counts_; }
    // The column of an ending's bar, and the strip under it where a hole is marked, in
    // widget coordinates.
    QRect BarArea(int ending) const;
    QRect HoleMarkArea(int ending) const;

signals:
    // A bar (or the place of a missing one) was clicked.
    void endingClicked(int ending);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect PlotArea() const;
    int EndingAt(int x) const;

    std::array<int, kTwoDigitEndings> counts_{};
};

// The statistics dialog: what the roster's numbers cover, rank by rank, per two-digit
// ending and per character. It only shows; the caller hands it the roster again whenever
// the roster changes, so it can stay open beside the list.
class StatsDialog : public QDialog {
    Q_OBJECT

public:
    explicit StatsDialog(QWidget* parent = nullptr);
    ~StatsDialog() override;

    // The roster must outlive the dialog or be handed over again.
    void LoadFromRoster(const Roster& roster);
    const RosterStats& Stats() const { return stats_; }
    // The characters and slots holding a two-digit ending, as the dialog lists them.
    QString HoldersText(int ending) const;

protected:
    // Opens within the screen's free area, shrunk to it on a small or scaled screen.
    void showEvent(QShowEvent* event) override;

private:
    void ScrollForm();
    void ShowRanks();
    void ShowHoles();
    void ShowCharacters(const Roster& roster);
    void ShowHolders();

    const Roster* roster_ = nullptr;
    int shownEnding_ = -1;
    bool placed_ = false;

    std::unique_ptr<Ui::StatsDialog> ui;
    QStandardItemModel* characters_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    RosterStats stats_;
};

} // namespace pykora
