// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/StatsDialog.h"

#include "ui_StatsDialog.h"

#include "platform/Look.h"
#include "platform/ScreenFit.h"
#include "platform/TextConversion.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace pykora {

namespace {

// The list's prize colour of the 4th prize, so the chart reads as "4th-prize endings".
const QColor kBar(0, 220, 0);
const QColor kBarEdge(0, 128, 0);
const QColor kHole(255, 0, 0);
const QColor kHoleColumn(255, 224, 224);
const QColor kGrid(224, 224, 224);
const QColor kMean(0, 0, 192);

enum CharacterColumn { ColNo, ColName, ColNumbers, ColDigits, ColChance, CharacterColumns };

QString SlotCaption(int slot)
{
    return QStringLiteral("Orb%1").arg(slot + 1, 2, 10, QLatin1Char('0'));
}

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QStandardItem* Cell(const QString& text, const QVariant& sortKey, bool number)
{
    auto* item = new QStandardItem(text);
    item->setData(sortKey, Qt::UserRole);
    item->setEditable(false);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// ---- the chart ----

EndingChart::EndingChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EndingChart::SetCounts(const std::array<int, kTwoDigitEndings>& counts)
{
    counts_ = counts;
    update();
}

QRect EndingChart::PlotArea() const
{
    // Room on the left for the count scale, above for the legend, below for the hole marks
    // and the endings.
    return rect().adjusted(30, 20, -8, -30);
}

QRect EndingChart::BarArea(int ending) const
{
    const QRect plot = PlotArea();
    const int x0 = plot.left() + ending * plot.width() / kTwoDigitEndings;
    const int x1 = plot.left() + (ending + 1) * plot.width() / kTwoDigitEndings;
    return QRect(QPoint(x0, plot.top()), QPoint(x1 - 1, plot.bottom()));
}

QRect EndingChart::HoleMarkArea(int ending) const
{
    const QRect column = BarArea(ending);
    return QRect(column.left(), column.bottom() + 3, column.width(), 6);
}

int EndingChart::EndingAt(int x) const
{
    const QRect plot = PlotArea();
    if (x < plot.left() || x > plot.right() || plot.width() <= 0)
        return -1;
    return std::min(kTwoDigitEndings - 1, (x - plot.left()) * kTwoDigitEndings / plot.width());
}

void EndingChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect plot = PlotArea();

    const int most = *std::max_element(counts_.begin(), counts_.end());
    const int total = std::accumulate(counts_.begin(), counts_.end(), 0);
    // One step of headroom, so a flat chart shows as a level row of bars below the top.
    const int top = std::max(2, most + 1);
    const int step = std::max(1, (top + 9) / 10);
    auto yOf = [&](double count) { return plot.bottom() - int(count * plot.height() / top + 0.5); };

    // Scale: a grid line per step, labelled on the left.
    p.setFont(font());
    for (int value = 0; value <= top; value += step) {
        const int y = yOf(value);
        p.setPen(kGrid);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(value));
    }

    for (int e = 0; e < kTwoDigitEndings; ++e) {
        const QRect column = BarArea(e);
        const int count = counts_[static_cast<std::size_t>(e)];
        if (count == 0) {
            p.fillRect(column, kHoleColumn);
            p.fillRect(HoleMarkArea(e), kHole);
            continue;
        }
        const int y = yOf(count);
        const QRect bar(QPoint(column.left() + 1, y),
                        QPoint(std::max(column.left() + 1, column.right() - 1), plot.bottom()));
        p.fillRect(bar, kBar);
        p.setPen(kBarEdge);
        p.drawLine(bar.topLeft(), bar.topRight());
    }

    // The tens below the axis.
    p.setPen(Qt::black);
    for (int tens = 0; tens < 10; ++tens) {
        const QRect column = BarArea(tens * 10);
        p.drawLine(column.left(), plot.bottom() + 1, column.left(), plot.bottom() + 10);
        p.drawText(QRect(column.left() - 20, plot.bottom() + 11, 40, 16), Qt::AlignCenter,
                   QStringLiteral("%1").arg(tens * 10, 2, 10, QLatin1Char('0')));
    }
    p.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    p.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());

    // The mean: what every ending would hold if the numbers were spread evenly. Its
    // legend and the holes' sit above the plot, clear of the bars.
    const QFontMetrics metrics(font());
    int legendRight = plot.right();
    if (total > 0) {
        const double mean = total / double(kTwoDigitEndings);
        const int y = yOf(mean);
        p.setPen(QPen(kMean, 1, Qt::DashLine));
        p.drawLine(plot.left(), y, plot.right(), y);
        const QString text = QStringLiteral("平均 %1").arg(mean, 0, 'f', 2);
        const int width = metrics.horizontalAdvance(text);
        p.setPen(kMean);
        p.drawText(QRect(legendRight - width, 2, width, 16), Qt::AlignVCenter, text);
        p.setPen(QPen(kMean, 1, Qt::DashLine));
        p.drawLine(legendRight - width - 24, 10, legendRight - width - 4, 10);
        legendRight -= width + 36;
    }
    const QString holeText = QStringLiteral("穴（０個の下２桁）");
    const int holeWidth = metrics.horizontalAdvance(holeText);
    p.setPen(Qt::black);
    p.drawText(QRect(legendRight - holeWidth, 2, holeWidth, 16), Qt::AlignVCenter, holeText);
    p.fillRect(QRect(legendRight - holeWidth - 14, 7, 10, 6), kHole);

    p.setPen(Qt::darkGray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void EndingChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int e = EndingAt(event->position().toPoint().x());
        if (e >= 0)
            emit endingClicked(e);
    }
    QWidget::mousePressEvent(event);
}

bool EndingChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int e = EndingAt(help->pos().x());
        if (e < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("下２桁 %1: %2 個")
                                   .arg(e, 2, 10, QLatin1Char('0'))
                                   .arg(counts_[static_cast<std::size_t>(e)]),
                               this);
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- the dialog ----

StatsDialog::StatsDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::StatsDialog>())
{
    ui->setupUi(this);
    // A window of its own beside the list: the player looks at both.
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(680, 680);
    ScrollForm();

    setFont(PixelFont(ProportionalFace(), 12));
    QFont digits = PixelFont(FixedFace(), 12);
    digits.setFixedPitch(true);
    ui->MmHoles->setFont(digits);

    SetTextColour(ui->LbNote, QColor(0, 0, 128));
    ui->LbNote->setText(QStringLiteral("※ ") + Utf8(CoverageNote()));

    // The five ranks show whole: the table is as high as its header and rows, and its
    // columns share the width, none narrower than its caption.
    QHeaderView* rankHeader = ui->LvRank->header();
    rankHeader->setSectionsMovable(false);
    rankHeader->setStretchLastSection(false);
    rankHeader->setSectionResizeMode(QHeaderView::Stretch);
    rankHeader->setMinimumSectionSize(rankHeader->fontMetrics().horizontalAdvance(QStringLiteral("カバー（下桁の種類）")) + 16);
    ui->LvRank->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->LvRank->setMinimumWidth(rankHeader->minimumSectionSize() * ui->LvRank->columnCount() + 4);

    ui->PbEnding->setFont(font());
    connect(ui->PbEnding, &EndingChart::endingClicked, this, [this](int ending) {
        shownEnding_ = ending;
        ShowHolders();
    });

    characters_ = new QStandardItemModel(0, CharacterColumns, this);
    characters_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("キャラ名"),
                                            QStringLiteral("番号数"), QStringLiteral("下１桁の種類"),
                                            QStringLiteral("５等の確率")});
    // A column sorts ascending on its first click, whatever the previous column showed.
    for (int c = 0; c < CharacterColumns; ++c)
        characters_->setHeaderData(c, Qt::Horizontal, int(Qt::AscendingOrder), Qt::InitialSortOrderRole);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(characters_);
    sorted_->setSortRole(Qt::UserRole);
    sorted_->setSortLocaleAware(true);
    ui->LvChar->setModel(sorted_);
    QHeaderView* charHeader = ui->LvChar->header();
    charHeader->setSectionsMovable(false);
    charHeader->setStretchLastSection(true);
    // Every column as wide as its caption and figures; the name takes what is left.
    charHeader->setMinimumSectionSize(charHeader->fontMetrics().horizontalAdvance(QStringLiteral("キャラ名")) + 16);
    charHeader->setSectionResizeMode(QHeaderView::ResizeToContents);
    charHeader->setSectionResizeMode(ColName, QHeaderView::Stretch);
    charHeader->setStretchLastSection(false);
    // Roster order until the user picks another column.
    ui->LvChar->sortByColumn(ColNo, Qt::AscendingOrder);

    // At its smallest the dialog still lays out cleanly: the holders' line has room for three
    // lines below the chart, and the character table shows every column beside the name.
    ui->LbHolders->setMinimumHeight(3 * ui->LbHolders->fontMetrics().lineSpacing());
    // The wrapping line makes the layout reckon the group's height at the width it has, which
    // can leave the chart and the line less than they need; the group keeps its least.
    ui->GbEnding->setMinimumHeight(ui->GbEnding->minimumSizeHint().height());
    int columns = 2 * ui->LvChar->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->LvChar);
    for (int c = 0; c < CharacterColumns; ++c)
        columns += std::max(charHeader->sectionSizeHint(c), charHeader->minimumSectionSize());
    ui->LvChar->setMinimumWidth(columns);

    connect(ui->BtClose, &QPushButton::clicked, this, &QDialog::close);

    // What a screen reader says of the tables, the chart and the holes.
    ui->LvRank->setAccessibleName(QStringLiteral("等級別のカバーと当たる確率"));
    ui->PbEnding->setAccessibleName(ui->GbEnding->title());
    ui->PbEnding->setAccessibleDescription(ui->PbEnding->toolTip());
    ui->MmHoles->setAccessibleName(ui->GbHoles->title());
    ui->LvChar->setAccessibleName(ui->GbChar->title());
    ui->LbHolders->setAccessibleName(QStringLiteral("クリックした下２桁を持つキャラ"));
}

StatsDialog::~StatsDialog() = default;

void StatsDialog::ScrollForm()
{
    // Everything above the buttons scrolls when the screen is smaller than the dialog, so
    // that 閉じる stays in view.
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("StatsForm"));
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(ui->LayMain->spacing());
    while (ui->LayMain->count() > 1) {
        const int stretch = ui->LayMain->stretch(0);
        QLayoutItem* item = ui->LayMain->takeAt(0);
        if (QWidget* widget = item->widget()) {
            formLayout->addWidget(widget, stretch);
            delete item;
        } else if (QLayout* layout = item->layout()) {
            formLayout->addLayout(layout, stretch);
        } else {
            formLayout->addItem(item);
        }
    }
    auto* scroller = new FormScroller(form, this);
    ui->LayMain->insertWidget(0, scroller, 1);
    new ScreenFit(this, scroller);
}

void StatsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // First over the main window, where the player looks; later where the player left it,
    // as far as it stays on the screen.
    if (!placed_) {
        placed_ = true;
        CentreOver(this, parentWidget() ? parentWidget()->window() : nullptr);
    } else {
        KeepOnScreen(this);
    }
}

void StatsDialog::LoadFromRoster(const Roster& roster)
{
    roster_ = &roster;
    stats_ = ComputeRosterStats(roster);
    ui->LbSummary->setText(QStringLiteral("キャラ %1 人、５桁の番号 %2 個。").arg(stats_.characters).arg(stats_.numbers) +
                           Utf8(CoverageBasis()));
    ShowRanks();
    ui->PbEnding->SetCounts(stats_.endingCounts);
    const RankCoverage& fourth = stats_.ranks[3];
    ui->GbEnding->setTitle(QStringLiteral("下２桁の分布（４等）： %1 / %2 種類、穴 %3 個")
                               .arg(fourth.distinct)
                               .arg(fourth.possible)
                               .arg(stats_.holes4.size()));
    ui->PbEnding->setAccessibleName(ui->GbEnding->title());
    ShowHoles();
    ShowCharacters(roster);
    if (shownEnding_ >= 0)
        ShowHolders();
}

QString StatsDialog::HoldersText(int ending) const
{
    const QString caption = QStringLiteral("下２桁 %1").arg(ending, 2, 10, QLatin1Char('0'));
    const std::string digits = QStringLiteral("%1").arg(ending, 2, 10, QLatin1Char('0')).toStdString();
    const std::vector<SlotRef> held = roster_ ? SlotsWithEnding(*roster_, digits) : std::vector<SlotRef>();
    if (held.empty())
        return caption + QStringLiteral("：この下２桁の番号を持つキャラはいません。");
    QStringList items;
    for (const SlotRef& ref : held) {
        // The row's number, as the character table's "No." shows it, tells apart rows that
        // share a name (every new character is "No Name").
        const QString name = FromCp932((*roster_)[ref.row].name);
        items.append(QStringLiteral("No.%1 %2（%3）").arg(ref.row + 1).arg(name, SlotCaption(ref.slot)));
    }
    return caption + QStringLiteral("（%1 個）：").arg(held.size()) + items.join(QStringLiteral("、"));
}

void StatsDialog::ShowHolders()
{
    ui->LbHolders->setText(HoldersText(shownEnding_));
}

void StatsDialog::ShowRanks()
{
    ui->LvRank->clear();
    for (const RankCoverage& rank : stats_.ranks) {
        auto* item = new QTreeWidgetItem(ui->LvRank);
        item->setText(0, Utf8(RankCaption(rank.rank)) + QStringLiteral("（下") + Utf8(FullWidthDigits(rank.digits)) +
                             QStringLiteral("桁）"));
        item->setText(1, QStringLiteral("%1 / %2").arg(rank.distinct).arg(rank.possible));
        item->setText(2, Utf8(ChanceText(rank)));
        item->setText(3, Utf8(ExpectedText(rank)));
        for (int c = 1; c <= 3; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // As high as its header and the five rows, no more.
    int height = ui->LvRank->header()->sizeHint().height() + 2 * ui->LvRank->frameWidth();
    for (int r = 0; r < ui->LvRank->topLevelItemCount(); ++r)
        height += ui->LvRank->sizeHintForRow(r);
    ui->LvRank->setFixedHeight(height);
}

void StatsDialog::ShowHoles()
{
    auto list = [](const std::vector<std::string>& holes) {
        if (holes.empty())
            return QStringLiteral("なし");
        QStringList items;
        for (const std::string& hole : holes)
            items.append(Utf8(hole));
        return items.join(QLatin1Char(' '));
    };
    ui->MmHoles->setPlainText(
        QStringLiteral("４等の穴（下２桁）： %1 個\n").arg(stats_.holes4.size()) + list(stats_.holes4) +
        QStringLiteral("\n\n３等の穴（下３桁）： %1 個\n").arg(stats_.holes3.size()) + list(stats_.holes3));
}

void StatsDialog::ShowCharacters(const Roster& roster)
{
    characters_->removeRows(0, characters_->rowCount());
    for (const CharacterCoverage& character : stats_.perCharacter) {
        const QString name =
            character.row < roster.size() ? FromCp932(roster[character.row].name) : QString();
        const int no = static_cast<int>(character.row) + 1;
        characters_->appendRow({
            Cell(QString::number(no), no, true),
            Cell(name, name, false),
            Cell(QString::number(character.numbers), character.numbers, true),
            Cell(QString::number(character.lastDigits), character.lastDigits, true),
            Cell(Utf8(FifthChanceText(character)), character.lastDigits, true),
        });
    }
}

} // namespace pykora
