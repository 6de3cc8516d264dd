// The question a script's download asks before it starts: the address, the
// target, an optional count-down that answers by itself, and a local file
// the user may pick instead. TfrmDownload holds the dialog's logic; the
// windows draw it and feed it the clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// How the download question was answered.
enum class DownloadAnswer {
    Yes,        ///< download
    No,         ///< cancel
    LocalFile,  ///< copy the chosen local file to the target instead
};

/// What the download question shows.
struct DownloadRequest {
    std::string url;
    std::string target;
    /// A local file offered in place of the download (may be empty).
    std::string localFile;
    /// Count-down in seconds: above 0 the download starts by itself, below 0
    /// it is cancelled by itself after -timeoutSeconds; 0 waits for the user.
    int timeoutSeconds = 0;
};

/// The address shortened for display: scheme and host, "/../" and the file
/// name (the text after the last "/"); an address without a path as it is.
std::string ShortenedUrl(std::string_view url);

class TfrmDownload {
public:
    /// n > 0 counts down to Yes, n < 0 counts down |n| seconds to No, 0 shows no count-down.
    void SetTimeout(int seconds) { timeout_ = seconds; }
    void SetURL(std::string_view url) { url_ = ShortenedUrl(url); }
    void SetTarget(std::string_view target) { target_ = std::string(target); }

    const std::string& UrlText() const { return url_; }
    const std::string& Target() const { return target_; }
    bool CountsDown() const { return timeout_ != 0; }
    /// Whether the automatic answer is No (the No button then has the focus).
    bool CancelsByItself() const { return timeout_ < 0; }
    /// Whole seconds left after `elapsed` (never below 0).
    int SecondsLeft(std::chrono::milliseconds elapsed) const;
    /// One tick of the dialog's timer: the automatic answer once more than
    /// |n| seconds have passed, else nothing.
    std::optional<DownloadAnswer> Tick(std::chrono::milliseconds elapsed) const;
    /// The user chose a local file: it replaces the target and answers LocalFile;
    /// the count-down stops.
    DownloadAnswer Browse(std::string_view chosenFile);

private:
    int timeout_ = 0;
    std::string url_;
    std::string target_;
};

}  // namespace qs
