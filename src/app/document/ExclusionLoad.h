#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pykora {

class ExclusionIndex;

// The exclusion list ready for the window: what both memos show and the list in force.
struct ExclusionView {
    QString entriesText;                                // the main memo: the numbers, one a line
    std::shared_ptr<const ExclusionIndex> inForce;      // those numbers as generation reads the memo
    std::vector<std::pair<QString, std::string>> lines; // the dialog: each line as shown, its bytes
    QString linesText;                                  // the dialog memo's text
};

// The list in force before a file is read: the six entries the command line starts from too,
// while the dialog shows numbers of past draws with their notes.
ExclusionView InitialExclusionView();
// The view of the lines (CP932 bytes, each with its text as shown), the invalid ones dropped.
ExclusionView MakeExclusionView(std::vector<std::pair<QString, std::string>> lines);
// The view of a file's lines, the invalid ones dropped.
ExclusionView MakeExclusionView(const std::vector<std::string>& lines);

// Reads "eliminate.txt" and makes its view on a thread of its own: for a list of 200,000
// lines that takes longer than the window may stop answering.
class ExclusionLoad {
public:
    // done runs on the loading thread when the work is over, also when it was called off.
    ExclusionLoad(std::filesystem::path file, std::function<void()> done);
    // Calls the work off and waits for it, which takes a moment whatever the file's size.
    ~ExclusionLoad();
    ExclusionLoad(const ExclusionLoad&) = delete;
    ExclusionLoad& operator=(const ExclusionLoad&) = delete;

    // Waits for the work. The view; nothing when the file holds no line at all. Throws what
    // reading the file threw.
    std::optional<ExclusionView> Take();

private:
    std::optional<ExclusionView> view_;
    std::exception_ptr error_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

} // namespace pykora
