// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/StatsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using pykora::StatsDialog;

namespace {

QString Two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

class StatsTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // Writes a roster file (ASCII names) and opens it through the window.
    void loadRoster(const QStringList& lines)
    {
        const QString file = path("roster.txt");
        QVERIFY(guitest::WriteAll(file, lines.join(QStringLiteral("\r\n")).toLatin1()));
        QVERIFY(window->LoadRoster(file));
    }

    // Ten characters holding the endings 00 to 99, character c the endings c0 to c9,
    // except that character 1 has no number in Orb04 (so 13 is a hole) and a short text in
    // Orb05 (which counts for nothing).
    QStringList AllEndingsWithOneHole()
    {
        QStringList lines;
        for (int c = 0; c < 10; ++c) {
            QStringList fields{QStringLiteral("chara%1").arg(c)};
            for (int s = 0; s < 10; ++s)
                fields.append(QStringLiteral("555") + Two(c * 10 + s));
            if (c == 1) {
                fields[4] = QString();
                fields[5] = QStringLiteral("14");
            }
            lines.append(fields.join(QLatin1Char('\t')));
        }
        return lines;
    }

    // Opens the dialog through the real button; inspect runs while it is up beside the
    // window, then the dialog is closed.
    void withDialog(const std::function<void(StatsDialog*)>& inspect)
    {
        QTest::mouseClick(button("BtStats"), Qt::LeftButton);
        auto* dialog = window->findChild<StatsDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        inspect(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtClose")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(platform->messages.isEmpty());
    }

    static QString rankCell(StatsDialog* dialog, int rank, int column)
    {
        auto* table = dialog->findChild<QTreeWidget*>(QStringLiteral("LvRank"));
        return table->topLevelItem(rank - 1)->text(column);
    }

    static void clickHeader(QTreeView* view, int section)
    {
        QHeaderView* header = view->header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    static QStringList column(QTreeView* view, int c)
    {
        QStringList texts;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            texts.append(view->model()->index(r, c).data().toString());
        return texts;
    }

private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        SetPauseScale(0);
    }

    void init()
    {
        setUp();
        openWindow(Wait::Idle);
    }

    void cleanup() { tearDown(); }

    void buttonSitsRightOfTheNearPinButton()
    {
        QToolButton* stats = button("BtStats");
        QToolButton* nearPin = button("BtNearCheck");
        QCOMPARE(stats->text(), QStringLiteral("統計"));
        QCOMPARE(stats->parentWidget(), nearPin->parentWidget());
        QCOMPARE(stats->focusPolicy(), Qt::NoFocus);
        QVERIFY(!stats->icon().isNull());
        QCOMPARE(stats->geometry().top(), nearPin->geometry().top());
        QCOMPARE(stats->height(), nearPin->height());
        QVERIFY(stats->geometry().left() > nearPin->geometry().right());
        // Inside the tool panel's upper row, over no other control.
        QWidget* panel = stats->parentWidget();
        QVERIFY(panel->rect().contains(stats->geometry()));
        for (QWidget* other : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != stats)
                QVERIFY2(!other->geometry().intersects(stats->geometry()), qPrintable(other->objectName()));
        }
    }

    void buttonIsEnabledWhileTheListHoldsARow()
    {
        QToolButton* stats = button("BtStats");
        QVERIFY(!stats->isEnabled());

        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QVERIFY(stats->isEnabled());

        // A roster file without characters empties the list.
        loadRoster({});
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(!stats->isEnabled());

        loadRoster({QStringLiteral("a\t12345")});
        QVERIFY(stats->isEnabled());

        // A missing file empties the list too.
        QVERIFY(!window->LoadRoster(dir->filePath(QStringLiteral("absent.txt"))));
        QVERIFY(!stats->isEnabled());
    }

    void dialogShowsTheRostersFigures()
    {
        loadRoster(AllEndingsWithOneHole());
        withDialog([this](StatsDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("統計"));
            QCOMPARE(dialog->parentWidget(), window.get());

            // rank, column: D / 10^L, chance of at least one win, expected wins
            QCOMPARE(rankCell(dialog, 4, 1), QStringLiteral("98 / 100"));
            QCOMPARE(rankCell(dialog, 4, 2), QStringLiteral("98%"));
            QCOMPARE(rankCell(dialog, 4, 3), QStringLiteral("0.98"));
            QCOMPARE(rankCell(dialog, 5, 1), QStringLiteral("10 / 10"));
            QCOMPARE(rankCell(dialog, 5, 2), QStringLiteral("100%"));
            QCOMPARE(rankCell(dialog, 5, 3), QStringLiteral("9.8"));
            QCOMPARE(rankCell(dialog, 3, 1), QStringLiteral("98 / 1000"));
            QCOMPARE(rankCell(dialog, 1, 2), QStringLiteral("0.098%"));
            QCOMPARE(rankCell(dialog, 1, 0), QStringLiteral("１等（下５桁）"));
            QCOMPARE(rankCell(dialog, 5, 0), QStringLiteral("５等（下１桁）"));
            QCOMPARE(dialog->findChild<QTreeWidget*>(QStringLiteral("LvRank"))->columnCount(), 4);
            QCOMPARE(find<QLabel>(dialog, "LbSummary")->text(),
                     QStringLiteral("キャラ 10 人、５桁の番号 98 個。どの番号も同じ確率で出るとした場合の値です。"
                                    "上の等級にも当たる番号は、下の等級の分にも数えています。"));
            QCOMPARE(find<QLabel>(dialog, "LbNote")->text(),
                     QStringLiteral("※ 下桁をばらけさせると『１本以上当たる確率』は上がりますが、"
                                    "『当選本数の期待値』は番号の数だけで決まるので増えません。"));

            // The chart: its counts, a red mark under each hole and none under a held ending.
            auto* chart = find<pykora::EndingChart>(dialog, "PbEnding");
            QCOMPARE(chart->Counts()[13], 0);
            QCOMPARE(chart->Counts()[14], 0);
            QCOMPARE(chart->Counts()[12], 1);
            QCOMPARE(chart->Counts()[99], 1);
            const QImage image = chart->grab().toImage();
            const QColor red(255, 0, 0);
            for (int e = 0; e < 100; ++e) {
                const QColor mark = image.pixelColor(chart->HoleMarkArea(e).center());
                QVERIFY2((mark == red) == (e == 13 || e == 14), qPrintable(Two(e)));
            }
            QVERIFY(find<QWidget>(dialog, "GbEnding")
                        ->property("title")
                        .toString()
                        .contains(QStringLiteral("98 / 100")));

            const QString holes = find<QPlainTextEdit>(dialog, "MmHoles")->toPlainText();
            QVERIFY2(holes.contains(QStringLiteral("４等の穴（下２桁）： 2 個\n13 14\n")), qPrintable(holes));
            QVERIFY(holes.contains(QStringLiteral("３等の穴（下３桁）： 902 個\n000 001 ")));

            // One line per character in roster order; chara1 holds eight last digits.
            auto* list = find<QTreeView>(dialog, "LvChar");
            QCOMPARE(list->model()->rowCount(), 10);
            QCOMPARE(list->model()->index(1, 1).data().toString(), QStringLiteral("chara1"));
            QCOMPARE(list->model()->index(1, 2).data().toString(), QStringLiteral("8"));
            QCOMPARE(list->model()->index(1, 3).data().toString(), QStringLiteral("8"));
            QCOMPARE(list->model()->index(1, 4).data().toString(), QStringLiteral("80%"));
            QCOMPARE(list->model()->index(0, 4).data().toString(), QStringLiteral("100%"));
        });
    }

    // The dialog stays open beside the window, can be resized and follows the roster.
    void dialogFollowsTheRosterWhileOpen()
    {
        loadRoster(AllEndingsWithOneHole());
        QTest::mouseClick(button("BtStats"), Qt::LeftButton);
        auto* dialog = window->findChild<StatsDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->minimumSize() != dialog->maximumSize());
        // Within the offscreen screen (800 x 600), which the dialog already fills in height.
        const QSize before = dialog->size();
        dialog->resize(before + QSize(100, -40));
        QCOMPARE(dialog->size(), before + QSize(100, -40));
        QCOMPARE(dialog->Stats().characters, 10);

        // The window still takes clicks: a new character shows in the open dialog.
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QTRY_COMPARE(dialog->Stats().characters, 11);
        QTRY_COMPARE(find<QTreeView>(dialog, "LvChar")->model()->rowCount(), 11);
        // A new roster too; and a second click shows the same dialog.
        loadRoster({QStringLiteral("solo\t12345")});
        QTRY_COMPARE(dialog->Stats().numbers, 1);
        QTest::mouseClick(button("BtStats"), Qt::LeftButton);
        QCOMPARE(window->findChildren<StatsDialog*>().size(), 1);
    }

    // Clicking a bar, or the place of a missing one, names who holds that ending.
    void clickedBarListsItsHolders()
    {
        loadRoster(AllEndingsWithOneHole());
        withDialog([](StatsDialog* dialog) {
            auto* chart = find<pykora::EndingChart>(dialog, "PbEnding");
            auto* holders = find<QLabel>(dialog, "LbHolders");
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarArea(13).center());
            QCOMPARE(holders->text(), QStringLiteral("下２桁 13：この下２桁の番号を持つキャラはいません。"));
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarArea(12).center());
            QCOMPARE(holders->text(), QStringLiteral("下２桁 12（1 個）：No.2 chara1（Orb03）"));
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarArea(99).center());
            QCOMPARE(holders->text(), QStringLiteral("下２桁 99（1 個）：No.10 chara9（Orb10）"));
        });
        // A crowded ending lists every holder in roster order.
        loadRoster({QStringLiteral("a\t11105\t22205"), QStringLiteral("b\t33305"), QStringLiteral("c\t12345")});
        withDialog([](StatsDialog* dialog) {
            auto* chart = find<pykora::EndingChart>(dialog, "PbEnding");
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarArea(5).center());
            QCOMPARE(find<QLabel>(dialog, "LbHolders")->text(),
                     QStringLiteral("下２桁 05（3 個）：No.1 a（Orb01）、No.1 a（Orb02）、No.2 b（Orb01）"));
        });
    }

    // Rows that share a name are told apart by their numbers; the table, the chart and the
    // holes are named for a screen reader.
    void holdersOfTheSameNameAreToldApart()
    {
        loadRoster({QStringLiteral("No Name\t11105"), QStringLiteral("Ann\t22222"), QStringLiteral("No Name\t33305")});
        withDialog([](StatsDialog* dialog) {
            auto* chart = find<pykora::EndingChart>(dialog, "PbEnding");
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarArea(5).center());
            QCOMPARE(find<QLabel>(dialog, "LbHolders")->text(),
                     QStringLiteral("下２桁 05（2 個）：No.1 No Name（Orb01）、No.3 No Name（Orb01）"));
            QCOMPARE(find<QTreeWidget>(dialog, "LvRank")->accessibleName(), QStringLiteral("等級別のカバーと当たる確率"));
            QVERIFY(chart->accessibleName().startsWith(QStringLiteral("下２桁の分布（４等）")));
            QVERIFY(!chart->accessibleDescription().isEmpty());
            QCOMPARE(find<QTreeView>(dialog, "LvChar")->accessibleName(), QStringLiteral("キャラ別の５等（下１桁）"));
            QCOMPARE(find<QPlainTextEdit>(dialog, "MmHoles")->accessibleName(),
                     QStringLiteral("穴（どの番号にも無い下桁）"));
        });
    }

    void characterListSortsByClickedColumn()
    {
        // Last digits per character: 3, 10, 1, 10 and 2; "No." keeps the roster order.
        loadRoster({
            QStringLiteral("beta\t11111\t11112\t11113"),
            QStringLiteral("alpha\t00000\t00001\t00002\t00003\t00004\t00005\t00006\t00007\t00008\t00009"),
            QStringLiteral("delta\t22222\t22222"),
            QStringLiteral("gamma\t10000\t10001\t10002\t10003\t10004\t10005\t10006\t10007\t10008\t10009"),
            QStringLiteral("epsilon\t33333\t33330\t333"),
        });
        withDialog([](StatsDialog* dialog) {
            auto* list = find<QTreeView>(dialog, "LvChar");
            QCOMPARE(column(list, 1),
                     QStringList({QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("delta"),
                                  QStringLiteral("gamma"), QStringLiteral("epsilon")}));

            // A first click sorts ascending, a second turns it; the counts sort as numbers,
            // not as text ("10" after "3").
            clickHeader(list, 3);
            QCOMPARE(column(list, 3),
                     QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("10"), QStringLiteral("10")}));
            // Equal counts keep the roster order.
            QCOMPARE(column(list, 1).mid(3), QStringList({QStringLiteral("alpha"), QStringLiteral("gamma")}));
            clickHeader(list, 3);
            QCOMPARE(column(list, 4),
                     QStringList({QStringLiteral("100%"), QStringLiteral("100%"), QStringLiteral("30%"),
                                  QStringLiteral("20%"), QStringLiteral("10%")}));

            // A new column starts ascending again.
            clickHeader(list, 1);
            QCOMPARE(column(list, 1),
                     QStringList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("delta"),
                                  QStringLiteral("epsilon"), QStringLiteral("gamma")}));
            // The rows stay whole: alpha's figures moved with its name.
            QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("2"));
            QCOMPARE(list->model()->index(0, 3).data().toString(), QStringLiteral("10"));
        });
    }

    void aimedRunCoversEveryEndingAndAPlainRunLeavesHoles()
    {
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        document->Random().Seed(20240601);
        find<QCheckBox>(window.get(), "CbAim4")->setChecked(true);
        QTest::mouseClick(button("BtMakeNo"), Qt::LeftButton);
        withDialog([](StatsDialog* dialog) {
            QCOMPARE(rankCell(dialog, 4, 1), QStringLiteral("100 / 100"));
            QCOMPARE(rankCell(dialog, 4, 3), QStringLiteral("1.00"));
            const auto& counts = find<pykora::EndingChart>(dialog, "PbEnding")->Counts();
            QVERIFY(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; }));
            QVERIFY(find<QPlainTextEdit>(dialog, "MmHoles")
                        ->toPlainText()
                        .startsWith(QStringLiteral("４等の穴（下２桁）： 0 個\nなし\n")));
        });

        find<QCheckBox>(window.get(), "CbAim4")->setChecked(false);
        QTest::mouseClick(button("BtMakeNo"), Qt::LeftButton);
        withDialog([](StatsDialog* dialog) {
            // A hundred free draws all but never hit a hundred different endings.
            QCOMPARE(dialog->Stats().numbers, 100);
            QCOMPARE(rankCell(dialog, 4, 3), QStringLiteral("1.00"));
            QVERIFY(dialog->Stats().ranks[3].distinct < 100);
            QCOMPARE(rankCell(dialog, 4, 1),
                     QStringLiteral("%1 / 100").arg(dialog->Stats().ranks[3].distinct));
            const auto& counts = find<pykora::EndingChart>(dialog, "PbEnding")->Counts();
            QVERIFY(std::count(counts.begin(), counts.end(), 0) > 0);
        });
    }
};

QTEST_MAIN(StatsTest)
#include "StatsTest.moc"
