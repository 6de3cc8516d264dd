#include "services/Download.h"

#include "services/InternetUtils.h"

#include <cstdlib>

namespace qs {

std::string ShortenedUrl(std::string_view written) {
    // The dialog shows the host: a password written before it never shows.
    const std::string shown = ShownAddress(written);
    const std::string_view url = shown;
    const std::size_t scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t pathStart = url.find('/', hostStart);
    if (pathStart == std::string_view::npos)
        return std::string(url);
    const std::size_t lastSlash = url.rfind('/');
    return std::string(url.substr(0, pathStart)) + "/../" + std::string(url.substr(lastSlash + 1));
}

int TfrmDownload::SecondsLeft(std::chrono::milliseconds elapsed) const {
    const long long left = std::llabs(timeout_) - elapsed.count() / 1000;
    return left > 0 ? static_cast<int>(left) : 0;
}

std::optional<DownloadAnswer> TfrmDownload::Tick(std::chrono::milliseconds elapsed) const {
    // The count-down runs |n| seconds either way; a literal n * 1000 ms would
    // end an automatic cancel at the first tick.
    if (timeout_ == 0 || elapsed.count() <= std::llabs(timeout_) * 1000LL)
        return std::nullopt;
    return timeout_ > 0 ? DownloadAnswer::Yes : DownloadAnswer::No;
}

DownloadAnswer TfrmDownload::Browse(std::string_view chosenFile) {
    timeout_ = 0;
    target_ = std::string(chosenFile);
    return DownloadAnswer::LocalFile;
}

}  // namespace qs
