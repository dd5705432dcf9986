// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Exclusions.h"
#include "WorkStop.h"

#include <QString>

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pykora {

// How much of a list the memos show. A player keeps a few hundred lines; a memo takes tens of
// thousands of short lines in a few slices of the event loop and a few megabytes, but
// millions of lines, or a line of megabytes, only in minutes and gigabytes. The list in force
// is always the whole list.
inline constexpr std::size_t kShownExclusionLines = 50000;
// A longer line ends what the dialog shows, with the lines after it.
inline constexpr std::size_t kShownExclusionLineBytes = 10000;
// What the dialog shows at most, in the file's bytes.
inline constexpr std::size_t kShownExclusionBytes = std::size_t{2} << 20;

// The exclusion list ready for the window: what both memos show and the list in force. A very
// long list is shown in part: the dialog shows its first lines and keeps the rest as the
// file's bytes, which a save writes back after the lines the dialog gives back.
struct ExclusionView {
    QString entriesText;                                // the main memo: the first entries, one a line
    std::size_t entriesNotShown = 0;                    // the entries past those in the main memo
    std::shared_ptr<const ExclusionIndex> inForce;      // every entry of the list, as generation reads it
    std::vector<std::pair<QString, std::string>> lines; // the dialog: each line shown, as shown and as bytes
    QString linesText;                                  // the dialog memo's text
    // The whole list as a save writes it: the valid lines, each followed by CR LF. The lines
    // the dialog does not show are those from restAt on.
    std::shared_ptr<const std::string> text;
    std::size_t restAt = 0;
    std::size_t restLines = 0;                      // the lines the dialog does not show
    std::shared_ptr<const ExclusionIndex> restIndex; // their entries; null when there are none

    // The lines the dialog does not show, as the file's bytes.
    std::string_view Rest() const;
};

// The list in force before a file is read: the six entries the command line starts from too,
// while the dialog shows numbers of past draws with their notes.
ExclusionView InitialExclusionView();
// The view of a file's lines (CP932 bytes), the invalid ones dropped.
ExclusionView MakeExclusionView(const std::vector<std::string>& lines);
// The view of the lines the dialog gave back (CP932 bytes, the invalid ones dropped) followed
// by the lines of shown that the dialog did not show, kept as they were.
ExclusionView MakeExclusionView(const std::vector<std::string>& lines, const ExclusionView& shown);

// Writes the view's list to the file, making its folder if need be. Throws FileCreateError;
// the file is as it was then.
void WriteExclusionFile(const std::filesystem::path& file, const ExclusionView& view);

// Reads "eliminate.txt" and makes its view on a thread of its own: for a list of 200,000
// lines that takes longer than the window may stop answering.
class ExclusionLoad {
public:
    // done runs on the loading thread when the work is over, also when it was called off;
    // onStep, when given, at each step of the work (a block of the file, a stretch of lines).
    ExclusionLoad(std::filesystem::path file, std::function<void()> done,
                  std::function<void(const WorkStop&)> onStep = {});
    // Calls the work off and waits for it, which takes a moment whatever the file's size.
    ~ExclusionLoad();
    ExclusionLoad(const ExclusionLoad&) = delete;
    ExclusionLoad& operator=(const ExclusionLoad&) = delete;

    // Waits for the work. The view; nothing when the file holds no line at all. Throws what
    // reading the file threw.
    std::optional<ExclusionView> Take();
    // Why the file put no entry in force; valid after Take().
    ExclusionFault Fault() const { return fault_; }

private:
    std::optional<ExclusionView> view_;
    ExclusionFault fault_ = ExclusionFault::None;
    std::exception_ptr error_;
    WorkStop stop_;
    std::thread worker_;
};

} // namespace pykora
