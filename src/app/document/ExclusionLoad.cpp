// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ExclusionLoad.h"

#include "Exclusions.h"
#include "Filters.h"
#include "platform/TextConversion.h"
#include "TextFile.h"

#include <QStringList>

#include <algorithm>
#include <system_error>

namespace pykora {

namespace {

constexpr std::size_t kNoCut = std::string::npos;

// The lines between two steps of the work once the file is read: about as much work as a
// block of the file.
constexpr std::size_t kLinesAStep = 16384;

// Asked once a line of the view: true once the work is called off. Every kLinesAStep lines
// this is a step of the work.
class ViewSteps {
public:
    explicit ViewSteps(const WorkStop* stop) : stop_(stop) {}
    bool Stopped()
    {
        if (stop_ && ++lines_ % kLinesAStep == 0)
            return stop_->Step();
        return StopRequested(stop_);
    }

private:
    const WorkStop* stop_;
    std::size_t lines_ = 0;
};

// Calls visit with each line of a list's text (every line ends in CR LF, and no line holds
// a CR) from at on, until visit returns false; returns where the line it refused begins, or
// the end.
template <typename Visit>
std::size_t ForEachListLine(std::string_view text, std::size_t at, Visit&& visit)
{
    while (at < text.size()) {
        std::size_t end = text.find('\r', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (!visit(text.substr(at, end - at)))
            return at;
        at = std::min(text.size(), end + 2);
    }
    return at;
}

// The entry of a valid line: its leading digits.
std::string_view EntryOf(std::string_view line)
{
    std::size_t digits = 0;
    while (digits < line.size() && digits < 5 && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    return line.substr(0, digits);
}

// The view of a list: text holds its count valid lines, each followed by CR LF, and inForce
// their entries. The dialog shows the first lines, as many as the limits let through, or,
// when cutAt is given, those before it, with restIndex the entries of the lines after it.
// Nothing when the work is called off on the way: the view is not wanted any more. Every loop asks
// once a line, so a list of millions of lines is called off at once.
std::optional<ExclusionView> MakeView(std::shared_ptr<const std::string> text, std::size_t count,
                                      std::shared_ptr<const ExclusionIndex> inForce, std::size_t cutAt,
                                      std::shared_ptr<const ExclusionIndex> restIndex, const WorkStop* stop)
{
    ViewSteps steps(stop);
    ExclusionView view;
    view.text = std::move(text);
    view.inForce = std::move(inForce);
    const std::string_view all(*view.text);
    bool stopped = false;
    std::size_t shownBytes = 0;
    qsizetype shownLength = 0;
    view.restAt = ForEachListLine(all, 0, [&](std::string_view line) {
        const bool shown = cutAt != kNoCut ? static_cast<std::size_t>(line.data() - all.data()) < cutAt
                                           : view.lines.size() < kShownExclusionLines &&
                                                 line.size() <= kShownExclusionLineBytes &&
                                                 shownBytes + line.size() <= kShownExclusionBytes;
        if (!shown || (stopped = steps.Stopped()))
            return false;
        shownBytes += line.size();
        std::string bytes(line);
        QString lineText = FromCp932(bytes);
        shownLength += lineText.size() + 1;
        view.lines.emplace_back(std::move(lineText), std::move(bytes));
        return true;
    });
    if (stopped)
        return std::nullopt;
    view.restLines = count - view.lines.size();

    // The memo texts are written out line by line rather than joined: a join is one long
    // step that nothing could cut short.
    view.linesText.reserve(shownLength);
    for (std::size_t i = 0; i < view.lines.size(); ++i) {
        if (steps.Stopped())
            return std::nullopt;
        if (i > 0)
            view.linesText += QLatin1Char('\n');
        view.linesText += view.lines[i].first;
    }
    // The main memo shows the first entries, also of lines the dialog does not show.
    std::size_t entries = 0;
    view.entriesText.reserve(static_cast<qsizetype>(std::min(count, kShownExclusionLines)) * 6);
    ForEachListLine(all, 0, [&](std::string_view line) {
        if (entries == kShownExclusionLines || (stopped = steps.Stopped()))
            return false;
        if (entries++ > 0)
            view.entriesText += QLatin1Char('\n');
        const std::string_view entry = EntryOf(line);
        view.entriesText += QLatin1String(entry.data(), static_cast<qsizetype>(entry.size()));
        return true;
    });
    if (stopped)
        return std::nullopt;
    view.entriesNotShown = count - entries;

    // The entries of the lines not shown, so that a save of the lines shown keeps them in
    // force without reading them again.
    if (view.restLines > 0) {
        if (!restIndex) {
            auto index = std::make_shared<ExclusionIndex>();
            ForEachListLine(all, view.restAt, [&](std::string_view line) {
                if ((stopped = steps.Stopped()))
                    return false;
                index->Add(EntryOf(line));
                return true;
            });
            if (stopped)
                return std::nullopt;
            restIndex = std::move(index);
        }
        view.restIndex = std::move(restIndex);
    }
    return view;
}

// The valid lines of lines, each followed by CR LF, counted and indexed; false when one of
// them is past what the dialog shows.
struct ListParts {
    std::string text;
    std::size_t count = 0;
    ExclusionIndex inForce;
    bool shownWhole = true;
};

ListParts PartsOf(const std::vector<std::string>& lines)
{
    ListParts parts;
    for (const std::string& line : lines) {
        const std::optional<std::string> entry = ParseExclusionLine(line);
        if (!entry)
            continue;
        parts.text += line;
        parts.text += "\r\n";
        parts.inForce.Add(*entry);
        ++parts.count;
        parts.shownWhole = parts.shownWhole && line.size() <= kShownExclusionLineBytes;
    }
    parts.shownWhole = parts.shownWhole && parts.count <= kShownExclusionLines &&
                       parts.text.size() - 2 * parts.count <= kShownExclusionBytes;
    return parts;
}

} // namespace

std::string_view ExclusionView::Rest() const
{
    return text ? std::string_view(*text).substr(std::min(restAt, text->size())) : std::string_view();
}

ExclusionView MakeExclusionView(const std::vector<std::string>& lines)
{
    ListParts parts = PartsOf(lines);
    return *MakeView(std::make_shared<const std::string>(std::move(parts.text)), parts.count,
                     std::make_shared<const ExclusionIndex>(std::move(parts.inForce)), kNoCut, nullptr, nullptr);
}

ExclusionView MakeExclusionView(const std::vector<std::string>& lines, const ExclusionView& shown)
{
    ListParts parts = PartsOf(lines);
    if (shown.restLines == 0 || !shown.restIndex)
        return *MakeView(std::make_shared<const std::string>(std::move(parts.text)), parts.count,
                         std::make_shared<const ExclusionIndex>(std::move(parts.inForce)), kNoCut, nullptr, nullptr);
    // The lines not shown follow as they were, still not shown, still in force.
    const std::size_t cut = parts.text.size();
    parts.text += shown.Rest();
    parts.inForce.Merge(*shown.restIndex);
    return *MakeView(std::make_shared<const std::string>(std::move(parts.text)), parts.count + shown.restLines,
                     std::make_shared<const ExclusionIndex>(std::move(parts.inForce)),
                     parts.shownWhole ? cut : kNoCut, parts.shownWhole ? shown.restIndex : nullptr, nullptr);
}

void WriteExclusionFile(const std::filesystem::path& file, const ExclusionView& view)
{
    // The data folder of an installed copy may not exist yet; a failure here shows up as the
    // write's own error.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    WriteFileBytes(file, view.text ? std::string_view(*view.text) : std::string_view());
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
    std::vector<std::string> lines;
    for (const QString& note : notes)
        lines.push_back(ToCp932(note).value());
    ExclusionView view = MakeExclusionView(lines);

    std::vector<std::string> entries(kInitialExclusionEntries.begin(), kInitialExclusionEntries.end());
    QStringList shown;
    for (const std::string& entry : entries)
        shown.append(QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
    view.entriesText = shown.join(QLatin1Char('\n'));
    view.entriesNotShown = 0;
    view.inForce = std::make_shared<const ExclusionIndex>(std::move(entries));
    return view;
}

ExclusionLoad::ExclusionLoad(std::filesystem::path file, std::function<void()> done,
                             std::function<void(const WorkStop&)> onStep)
{
    stop_.onStep = std::move(onStep);
    worker_ = std::thread([this, file = std::move(file), done = std::move(done)] {
        try {
            // The valid lines are kept as the file's bytes alone; only those shown are decoded.
            std::optional<ExclusionFileList> list = ReadExclusionList(file, true, &stop_);
            if (!StopRequested(&stop_))
                fault_ = ExclusionFaultOf(file, list);
            if (list)
                view_ = MakeView(std::make_shared<const std::string>(std::move(list->text)), list->lines,
                                 std::make_shared<const ExclusionIndex>(std::move(list->inForce)), kNoCut,
                                 nullptr, &stop_);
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
    stop_.Request();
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
