#include "document/ExclusionLoad.h"

#include "Exclusions.h"
#include "Filters.h"
#include "platform/TextConversion.h"

#include <QStringList>

namespace pykora {

ExclusionView MakeExclusionView(std::vector<std::pair<QString, std::string>> lines)
{
    ExclusionView view;
    QStringList entries;
    QStringList shown;
    entries.reserve(static_cast<qsizetype>(lines.size()));
    shown.reserve(static_cast<qsizetype>(lines.size()));
    view.lines.reserve(lines.size());
    // The memo's lines are what generation reads; an empty memo reads as one empty line.
    std::vector<std::string> inForce;
    inForce.reserve(lines.size());
    for (auto& line : lines) {
        std::optional<std::string> entry = ParseExclusionLine(line.second);
        if (!entry)
            continue;
        entries.append(QString::fromLatin1(entry->data(), static_cast<qsizetype>(entry->size())));
        inForce.push_back(std::move(*entry));
        shown.append(line.first);
        view.lines.push_back(std::move(line));
    }
    if (inForce.empty())
        inForce.emplace_back();
    view.entriesText = entries.join(QLatin1Char('\n'));
    view.inForce = std::make_shared<const ExclusionIndex>(std::move(inForce));
    view.linesText = shown.join(QLatin1Char('\n'));
    return view;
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

ExclusionView MakeExclusionView(const std::vector<std::string>& lines)
{
    std::vector<std::pair<QString, std::string>> valid;
    for (const std::string& line : lines)
        if (ParseExclusionLine(line))
            valid.emplace_back(FromCp932(line), line);
    return MakeExclusionView(std::move(valid));
}

ExclusionLoad::ExclusionLoad(std::filesystem::path file, std::function<void()> done)
{
    worker_ = std::thread([this, file = std::move(file), done = std::move(done)] {
        try {
            if (const std::optional<std::vector<std::string>> lines = ReadExclusionFile(file))
                view_ = MakeExclusionView(*lines);
        } catch (...) {
            error_ = std::current_exception();
        }
        done();
    });
}

ExclusionLoad::~ExclusionLoad()
{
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
