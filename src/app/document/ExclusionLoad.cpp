#include "document/ExclusionLoad.h"

#include "Exclusions.h"
#include "Filters.h"
#include "platform/TextConversion.h"

#include <QStringList>

namespace pykora {

namespace {

// True once the work is called off; never without a flag.
bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Nothing when stop turns true on the way: the view is not wanted any more. Every loop asks
// once a line, so a list of millions of lines is called off at once.
std::optional<ExclusionView> MakeView(std::vector<std::pair<QString, std::string>> lines,
                                      const std::atomic<bool>* stop)
{
    ExclusionView view;
    view.lines.reserve(lines.size());
    // The memo's lines are what generation reads; an empty memo reads as one empty line.
    std::vector<std::string> inForce;
    inForce.reserve(lines.size());
    qsizetype entriesLength = 0;
    qsizetype shownLength = 0;
    for (auto& line : lines) {
        if (Stopped(stop))
            return std::nullopt;
        std::optional<std::string> entry = ParseExclusionLine(line.second);
        if (!entry)
            continue;
        entriesLength += static_cast<qsizetype>(entry->size()) + 1;
        shownLength += line.first.size() + 1;
        inForce.push_back(std::move(*entry));
        view.lines.push_back(std::move(line));
    }
    // The memo texts are written out line by line rather than joined: a join is one long
    // step that nothing could cut short.
    view.entriesText.reserve(entriesLength);
    view.linesText.reserve(shownLength);
    for (std::size_t i = 0; i < inForce.size(); ++i) {
        if (Stopped(stop))
            return std::nullopt;
        if (i > 0) {
            view.entriesText += QLatin1Char('\n');
            view.linesText += QLatin1Char('\n');
        }
        view.entriesText += QLatin1String(inForce[i].data(), static_cast<qsizetype>(inForce[i].size()));
        view.linesText += view.lines[i].first;
    }
    if (inForce.empty())
        inForce.emplace_back();
    view.inForce = std::make_shared<const ExclusionIndex>(std::move(inForce));
    return view;
}

std::optional<ExclusionView> MakeView(const std::vector<std::string>& lines, const std::atomic<bool>* stop)
{
    std::vector<std::pair<QString, std::string>> valid;
    valid.reserve(lines.size());
    for (const std::string& line : lines) {
        if (Stopped(stop))
            return std::nullopt;
        if (ParseExclusionLine(line))
            valid.emplace_back(FromCp932(line), line);
    }
    return MakeView(std::move(valid), stop);
}

} // namespace

ExclusionView MakeExclusionView(std::vector<std::pair<QString, std::string>> lines)
{
    return *MakeView(std::move(lines), nullptr);
}

ExclusionView MakeExclusionView(const std::vector<std::string>& lines)
{
    return *MakeView(lines, nullptr);
}

ExclusionView InitialExclusionView()
{
    const QStringList notes{
        QStringLiteral("37564(皆殺し)"),      QStringLiteral("11251(いい臭い)"),
        QStringLiteral("47396(第１回１等)"),  QStringLiteral("1017(第１回２等)"),
        QStringLiteral("379(第１回３等)"),    QStringLiteral("19367(第２回１等)"),
        QStringLiteral("3004(第２回２等)"),   QStringLiteral("800(第２回３等)"),
        QStringLiteral("58846(第３回１等)"),  QStringLiteral("1164(第３回２等)"),
        QStringLiteral("733(第３回３等)"),    QStringLiteral("59163(ピコタロン)"),
        QStringLiteral("8447(ピコタロン)"),   QStringLiteral("524(ピコタロン)"),
    };
    std::vector<std::pair<QString, std::string>> lines;
    for (const QString& note : notes)
        lines.emplace_back(note, ToCp932(note).value());
    ExclusionView view = MakeExclusionView(std::move(lines));

    std::vector<std::string> entries(kInitialExclusionEntries.begin(), kInitialExclusionEntries.end());
    QStringList shown;
    for (const std::string& entry : entries)
        shown.append(QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
    view.entriesText = shown.join(QLatin1Char('\n'));
    view.inForce = std::make_shared<const ExclusionIndex>(std::move(entries));
    return view;
}

ExclusionLoad::ExclusionLoad(std::filesystem::path file, std::function<void()> done)
{
    worker_ = std::thread([this, file = std::move(file), done = std::move(done)] {
        try {
            if (const std::optional<std::vector<std::string>> lines = ReadExclusionFile(file, &stop_))
                view_ = MakeView(*lines, &stop_);
        } catch (...) {
            error_ = std::current_exception();
        }
        done();
    });
}

ExclusionLoad::~ExclusionLoad()
{
    // Nobody takes the view now: the work ends within a line, and the window closing it
    // (and with it the program) does not wait for the rest of a huge file.
    stop_.store(true, std::memory_order_relaxed);
    if (worker_.joinable())
        worker_.join();
}

std::optional<ExclusionView> ExclusionLoad::Take()
{
    if (worker_.joinable())
        worker_.join();
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return std::exchange(view_, std::nullopt);
}

} // namespace pykora
