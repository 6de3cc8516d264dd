/*
 * Drives the download dialog's countdown without showing it. SetTimeout takes seconds, and Tick,
 * given the time gone, answers only once that time is strictly past. A positive timeout answers
 * Yes, a negative one counts its absolute value down and answers No, and zero never answers by
 * itself. Browse takes a local file as the target and stops the countdown.
 */
#include "services/Download.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using std::chrono::milliseconds;

TEST(DownloadDialogTest, TheCountDownAnswersAfterItsSecondsEitherWay) {
    struct Case {
        int timeout;
        long long elapsedMs;
        std::optional<DownloadAnswer> answer;
    };
    const Case cases[] = {
        {0, 999999, std::nullopt},
        {5, 5000, std::nullopt},
        {5, 5001, DownloadAnswer::Yes},
        {-10, 1000, std::nullopt},  // a cancel counts down too, not at the first tick
        {-10, 10000, std::nullopt},
        {-10, 10001, DownloadAnswer::No},
    };
    for (const Case& c : cases) {
        TfrmDownload dialog;
        dialog.SetTimeout(c.timeout);
        EXPECT_EQ(dialog.Tick(milliseconds(c.elapsedMs)), c.answer) << c.timeout << " " << c.elapsedMs;
    }
    TfrmDownload cancel;
    cancel.SetTimeout(-10);
    EXPECT_TRUE(cancel.CancelsByItself());
    // With -10 and 3.5 seconds gone, 6.5 seconds are left and 7 is shown; once the time is past,
    // it stays at 0.
    EXPECT_EQ(cancel.SecondsLeft(milliseconds(3500)), 7);
    EXPECT_EQ(cancel.SecondsLeft(milliseconds(60000)), 0);
}

TEST(DownloadDialogTest, BrowseReplacesTheTargetAndStopsTheCountDown) {
    TfrmDownload dialog;
    dialog.SetTimeout(5);
    dialog.SetTarget("/t/file.zip");
    EXPECT_EQ(dialog.Browse("/home/u/local.zip"), DownloadAnswer::LocalFile);
    EXPECT_EQ(dialog.Target(), "/home/u/local.zip");
    EXPECT_FALSE(dialog.Tick(milliseconds(60000)).has_value());
}

TEST(DownloadDialogTest, TheAddressIsShownShortened) {
    EXPECT_EQ(ShortenedUrl("http://host.org/a/b/c/file.zip"), "http://host.org/../file.zip");
    EXPECT_EQ(ShortenedUrl("ftp://host:21/file.zip"), "ftp://host:21/../file.zip");
    EXPECT_EQ(ShortenedUrl("http://host.org"), "http://host.org");
}

}  // namespace
}  // namespace qs::test
