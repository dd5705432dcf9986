// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of every window fits its control, with the fonts the controls really get.
// ctest runs this under a Japanese and under the C locale: fontconfig names the fonts in the
// locale's language, which once made the font substitution fall through.
#include "CaptionFit.h"
#include "platform/Look.h"
#include "program/Program.h"
#include "Roster.h"
#include "TestSupport.h"
#include "dialogs/ExclusionEditor.h"
#include "dialogs/CharacterEditor.h"
#include "dialogs/StatsDialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <QTreeWidget>

using guitest::CaptionFit;

namespace {

// Builds a 30-row roster with CRLF line ends. Each row has the same leading name bytes with the
// row number appended, then ten tab-separated numbers 10000 + i·997 + s·37. Example: row 1, number
// 2 is 10000 + 997 + 74 = 11071. The largest is 10000 + 28913 + 333 = 39246, so every number has
// five digits.
QByteArray RosterBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 30; ++i) {
        bytes += "\x83\x4c\x83\x83\x83\x89" + QByteArray::number(i);
        for (int s = 0; s < 10; ++s)
            bytes += '\t' + QByteArray::number(10000 + i * 997 + s * 37);
        bytes += "\r\n";
    }
    return bytes;
}

bool JapaneseLocale()
{
    // The variables are read in the order of precedence a C library gives them. The first one that
    // is set decides alone. Example: LC_ALL=C with LANG=ja_JP gives false, and with nothing set
    // the answer is also false.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value.startsWith(QStringLiteral("ja"));
    }
    return false;
}

} // namespace

// The fixture is inherited privately; init and cleanup give each test function its own setUp and
// tearDown.
class CaptionFitTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The look is applied once before any test window exists, and the toolkit's own
        // translation must load for the test case to go on.
        pykora::ApplyLook();
        QVERIFY(pykora::LoadQtTranslation());
    }

    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The premise of the run: under a Japanese locale the font database lists the IPA
    // families by their Japanese names only.
    void fontDatabaseNamesFollowTheLocale()
    {
        const QStringList families = QFontDatabase::families();
        if (JapaneseLocale()) {
            // Under the Japanese locale both families must appear under their localized names.
            QVERIFY(families.contains(QStringLiteral("IPAゴシック")));
            QVERIFY(families.contains(QStringLiteral("IPA Pゴシック")));
            // The ASCII name must also be absent, which shows that the names really switched with
            // the locale rather than both forms being listed.
            QVERIFY(!families.contains(QStringLiteral("IPAGothic")));
        } else {
            QVERIFY(families.contains(QStringLiteral("IPAGothic")));
            QVERIFY(families.contains(QStringLiteral("IPAPGothic")));
        }
    }

    // Each row pairs a face with both names its family may go by, one for each locale the run is
    // made under.
    void standInsAreTheIpaFaces_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("fixed") << pykora::FixedFace()
                               << QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")};
        QTest::newRow("proportional")
            << pykora::ProportionalFace()
            << QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")};
    }

    void standInsAreTheIpaFaces()
    {
        QFETCH(QString, face);
        QFETCH(QStringList, names);
        // QFontInfo reports the family the font actually resolved to, not the one that was asked
        // for, so a fallback shows up here.
        const QString family = QFontInfo(pykora::PixelFont(face, 12)).family();
        QVERIFY2(names.contains(family), qPrintable(family));
        // InstalledFamily must pick the same installed name from the list, and for a family that
        // does not exist it gives an empty string.
        QCOMPARE(pykora::InstalledFamily(names), family);
        QCOMPARE(pykora::InstalledFamily({QStringLiteral("No Such Family 1234")}), QString());
    }

    // The measure itself sees a caption that does not fit.
    void measureFindsCutCaptions()
    {
        // Each control is made too small for its caption in a different way: the label and the
        // check box are too narrow, the tool button loses width to its icon, and flat is only 4 px
        // high, so just its glyphs fail. fits is the control that must not be reported.
        QWidget top;
        top.setObjectName(QStringLiteral("top"));
        top.setFont(pykora::PixelFont(pykora::ProportionalFace(), 12));
        auto* label = new QLabel(QStringLiteral("１等５桁のラベル"), &top);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(0, 0, 30, 14);
        auto* check = new QCheckBox(QStringLiteral("５等が欲しい"), &top);
        check->setObjectName(QStringLiteral("check"));
        check->setGeometry(0, 20, 50, 17);
        auto* tool = new QToolButton(&top);
        tool->setObjectName(QStringLiteral("tool"));
        tool->setText(QStringLiteral("チェック！"));
        tool->setIcon(QIcon(QPixmap(16, 16)));
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool->setGeometry(0, 40, 50, 26);
        auto* flat = new QLabel(QStringLiteral("キャラ名"), &top);
        flat->setObjectName(QStringLiteral("flat"));
        flat->setGeometry(0, 70, 200, 4);
        auto* fits = new QLabel(QStringLiteral("OK"), &top);
        fits->setObjectName(QStringLiteral("fits"));
        fits->setGeometry(0, 80, 100, 20);
        top.resize(300, 120);
        // The window is shown and exposed before measuring, so the controls are measured as they
        // stand on screen.
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        const QStringList clipped = CaptionFit().Clipped(&top);
        // Each report line starts with the control's object name and a colon, so a prefix match
        // finds the control.
        for (const char* name : {"label:", "check:", "tool:", "flat:"}) {
            const bool found = std::any_of(clipped.begin(), clipped.end(), [&](const QString& line) {
                return line.startsWith(QLatin1String(name));
            });
            QVERIFY2(found, name);
        }
        // filter matches anywhere in a line, so an empty result means no line mentions fits.
        QCOMPARE(clipped.filter(QStringLiteral("fits:")), QStringList());

        // Widened, they fit.
        label->setGeometry(0, 0, 200, 16);
        check->setGeometry(0, 20, 200, 17);
        tool->setGeometry(0, 40, 200, 26);
        flat->setGeometry(0, 70, 200, 20);
        QCOMPARE(CaptionFit().Clipped(&top), QStringList());
    }

    void mainWindowCaptionsFit()
    {
        // openWindow comes from the fixture and sets window.
        openWindow();
        const QString file = path("roster.txt");
        QVERIFY(guitest::WriteAll(file, RosterBytes()));
        QVERIFY(window->LoadRoster(file));
        // The small memo lists the exclusion entries in force, data that may run on.
        const QStringList data{QStringLiteral("MmDelNo")};
        // MmDelNo is left out by name. The two passes are joined and judged together at the end.
        QStringList clipped = CaptionFit(data).Clipped(window.get());
        // With row check boxes the name column's caption still fits.
        find<QCheckBox>("CbHit5")->setChecked(true);
        // A fresh instance measures the window again after the check box has changed its layout.
        clipped += CaptionFit(data).Clipped(window.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void editorCaptionsFit()
    {
        // The editor is loaded with a row whose name is given as raw bytes, so its fields hold
        // real data before measuring.
        pykora::CharacterEditor editor(*platform);
        pykora::RosterRow row;
        row.name = "\x83\x4c\x83\x83\x83\x89";
        editor.LoadFromItem(row);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QStringList clipped = CaptionFit().Clipped(&editor);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void exclusionDialogCaptionsFit()
    {
        pykora::ExclusionEditor dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList clipped = CaptionFit().Clipped(&dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void statsDialogCaptionsFit()
    {
        // The roster is loaded through the program's own loader, independent of the main window.
        pykora::_TinyDim dim;
        pykora::Roster roster;
        const QString file = path("roster.txt");
        QVERIFY(guitest::WriteAll(file, RosterBytes()));
        pykora::LoadRoster(pykora::ToPath(file), dim, roster);
        pykora::StatsDialog dialog;
        dialog.LoadFromRoster(roster);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // One instance serves both calls; each call clears its own findings, and the caller
        // collects them in clipped.
        CaptionFit fit;
        QStringList clipped = fit.Clipped(&dialog);
        // All columns of LvRank are measured as cells, because their texts come from the program
        // rather than from the user.
        auto* ranks = find<QTreeWidget>(&dialog, "LvRank");
        QList<int> all;
        for (int c = 0; c < ranks->columnCount(); ++c)
            all.append(c);
        clipped += fit.ClippedCells(ranks, all);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(CaptionFitTest)
#include "CaptionFitTest.moc"
