// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of the real window under the offscreen platform: open, generate with random
// options, check, near-pin, edit a character, save, many times over. At the end it tells
// whether the memory in use grew past the level of the first cycles and whether every saved
// file reloaded to what the window showed.
//   pykora_soak [--cycles N] [--seed S]
#include "platform/Platform.h"
#include "../app/TestSupport.h"
#include "program/Program.h"
#include "Roster.h"
#include "platform/TextConversion.h"
#include "TinyDim.h"
#include "dialogs/ExclusionEditor.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <malloc.h>
#include <unistd.h>

namespace {

long HeapKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

template <typename T>
T* Find(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w) {
        std::fprintf(stderr, "no widget %s\n", name);
        std::exit(2);
    }
    return w;
}

QString Digits(std::mt19937& rng, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + static_cast<char16_t>(rng() % 10));
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    // The run's recovery copies and settings stay out of the user's folders.
    QTemporaryDir folders;
    guitest::KeepOutOfUserFolders(folders.path());
    int cycles = 1000;
    unsigned seed = 20261215;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--cycles")
            cycles = std::atoi(argv[i + 1]);
        else if (flag == "--seed")
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }

    pykora::ApplyLook();
    RecordingPlatform platform;
    platform.pauseScale = 0;
    int messages = 0;
    platform.onMessage = [&](const MessageRecord&) { ++messages; };

    QTemporaryDir dir;
    pykora::RosterDocument document;
    pykora::MainWindow window(platform, document);
    auto* orbNo = new pykora::CharacterEditor(platform, &window);
    auto* delNo = new pykora::ExclusionEditor(&window);
    window.SetDialogs(orbNo, delNo);
    window.SetExclusionFolder(pykora::ToPath(dir.path()));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;

    std::mt19937 rng(seed);
    const char* options[] = {"CbNoDupe", "CbAim4", "CbHit5", "CbHitZou", "CbNo3", "CbNo2", "CbNo3No",
                             "CbNo4Up", "CbNo4Ren", "CbNoFastZero", "CbNoZeroRen", "CbOldPom", "CbAim3"};

    // A first roster of 30 characters to open.
    const QString start = dir.filePath(QStringLiteral("start.txt"));
    {
        pykora::Roster roster;
        for (int i = 0; i < 30; ++i) {
            pykora::RosterRow row = pykora::NewCharacter();
            row.name = "\x83\x4c\x83\x83\x83\x89" + std::to_string(i);
            roster.push_back(row);
        }
        pykora::_TinyDim dim;
        pykora::SaveRoster(pykora::ToPath(start), dim, roster);
    }

    long baseline = 0;
    long peakEarly = 0;
    long last = 0;
    long lastResident = 0;
    int reloadFailures = 0;
    int edits = 0;
    QString current = start;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // The dialog seam records what it answered; drop the record so only the window counts.
        platform.fileAnswers.clear();
        platform.fileDialogs.clear();
        // Open the file the last cycle saved.
        platform.fileAnswers.push_back(current);
        QTest::mouseClick(Find<QToolButton>(&window, "BtOpen"), Qt::LeftButton);

        // Random options, a few ticked rows, then generate.
        for (const char* name : options) {
            auto* box = Find<QCheckBox>(&window, name);
            if (box->isEnabled())
                box->setChecked(rng() % 3 == 0);
        }
        auto* model = Find<QAbstractItemView>(&window, "LvList")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            model->setData(model->index(r, 0), rng() % 4 == 0 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        QTest::mouseClick(Find<QToolButton>(&window, "BtMakeNo"), Qt::LeftButton);

        // Winning numbers typed into the boxes, then both checks.
        auto type = [&](const char* name, const QString& text) {
            auto* edit = Find<QLineEdit>(&window, name);
            // Set, not typed: typed text stays in each box's undo history, which the edit keeps
            // by design and which would hide a leak of the program's own.
            edit->setText(text);
        };
        type("EdLuckyNum", Digits(rng, 5));
        type("EdLuckyNum2", Digits(rng, 4) + QLatin1Char(',') + Digits(rng, 4));
        type("EdLuckyNum3", Digits(rng, 3));
        type("EdLuckyNum4", Digits(rng, 2) + QLatin1Char(',') + Digits(rng, 2));
        type("EdLuckyNum5", Digits(rng, 1));
        QTest::mouseClick(Find<QToolButton>(&window, "BtCheck"), Qt::LeftButton);
        QTest::mouseClick(Find<QToolButton>(&window, "BtNearCheck"), Qt::LeftButton);

        // Edit one character through the dialog.
        const int row = static_cast<int>(rng() % static_cast<unsigned>(model->rowCount()));
        QTimer::singleShot(0, orbNo, [&] {
            Find<QLineEdit>(orbNo, "EdChar")->setText(QStringLiteral("編集%1").arg(cycle));
            // Every number anew: a run that stopped early leaves slots without five digits.
            for (int slot = 1; slot <= 10; ++slot)
                Find<QLineEdit>(orbNo, QStringLiteral("EdOrbNo%1").arg(slot, 2, 10, QLatin1Char('0')).toLatin1())
                    ->setText(Digits(rng, 5));
            QTest::mouseClick(Find<QPushButton>(orbNo, "BtUpdate"), Qt::LeftButton);
            if (orbNo->isVisible())
                orbNo->reject();
        });
        Find<QAbstractItemView>(&window, "LvList")->setCurrentIndex(model->index(row, 1));
        QMetaObject::invokeMethod(&window, "LvListDblClick", Qt::DirectConnection);
        if (pykora::FromCp932(document.Rows()[static_cast<std::size_t>(row)].name) ==
            QStringLiteral("編集%1").arg(cycle))
            ++edits;

        // Save, then read the file back and compare with what the window shows.
        current = dir.filePath(QStringLiteral("cycle%1.txt").arg(cycle % 2));
        platform.fileAnswers.push_back(current);
        QTest::mouseClick(Find<QToolButton>(&window, "BtSave"), Qt::LeftButton);
        pykora::_TinyDim dim;
        pykora::Roster reloaded;
        pykora::LoadRoster(pykora::ToPath(current), dim, reloaded);
        const pykora::Roster& shown = document.Rows();
        bool same = reloaded.size() == shown.size();
        for (std::size_t i = 0; same && i < shown.size(); ++i)
            same = reloaded[i].name == shown[i].name && reloaded[i].orbs == shown[i].orbs;
        if (!same)
            ++reloadFailures;

        QCoreApplication::processEvents();
        last = HeapKilobytes();
        lastResident = ResidentKilobytes();
        if (cycle == 10)
            baseline = last;
        if (cycle <= 50)
            peakEarly = std::max(peakEarly, last);
        if (cycle % 100 == 0 || cycle == 10 || cycle == 50)
            std::printf("cycle %5d: heap in use %ld kB, resident %ld kB\n", cycle, last, lastResident);
    }

    std::printf("cycles %d, characters edited %d, message boxes %d, saved files that did not reload as shown: %d\n",
                cycles, edits, messages, reloadFailures);
    std::printf("heap in use: after 10 cycles %ld kB, highest in the first 50 %ld kB, at the end %ld kB\n",
                baseline, peakEarly, last);
    // A little slack for the allocator's own bookkeeping; a leak of even a few hundred bytes
    // a cycle passes it within a thousand cycles.
    const bool grew = cycles >= 200 && last > peakEarly + 256;
    if (grew)
        std::printf("memory grew beyond the first cycles' level\n");
    const bool ok = reloadFailures == 0 && edits == cycles && !grew;
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
