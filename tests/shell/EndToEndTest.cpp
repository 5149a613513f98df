// The whole wizard as a user drives it: started with a video on its command line (a file
// manager's "Open With"), Repair and Stop, a damaged recording dropped from another program and
// repaired, Browse, Save, About, close.
// The first source is a FIFO named like a video, so the test decides when the repair job gets its
// bytes and can see the progress dialog while it is open. The second is a recording cut off
// before its index was written, alone in its folder: the real repair tool rebuilds the index with
// a healthy recording from the same camera, which the wizard asks for.
#include "FifoFeeder.h"
#include "Fixtures.h"
#include "TempDir.h"
#include "WizardProcess.h"
#include "WizardScreen.h"
#include "XdndDrop.h"

#include "ProcessRun.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

namespace {

// Writes `bytes` into the FIFO once a job has opened it for reading, then closes it (the job's end
// of file). True once the job had it open: a job that finds the stop as its open returns closes
// it unread, and the bytes have nowhere to go.
bool feedFifo(const std::filesystem::path& fifo, const std::string& bytes) {
    int fd = -1;
    // Without a reader a non-blocking open for writing fails (ENXIO): the job has not opened it yet.
    if (!testsupport::waitUntil([&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, kWindowWait))
        return false;
    ::fcntl(fd, F_SETFL, 0);
    const bool fed = testsupport::writeToReader(fd, bytes);
    ::close(fd);
    return fed;
}

testsupport::ProcessResult probe(const std::vector<std::string>& options, const std::filesystem::path& file) {
    testsupport::ProcessLaunch launch;
    launch.executable = "/usr/bin/ffprobe";
    launch.argv = {"ffprobe", "-v", "error", "-select_streams", "v:0"};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    launch.argv.push_back(file.string());
    return testsupport::runProcess(launch);
}

// How many pictures of `original` lie wholly before byte `offset`: what a repair can keep.
int picturesWhollyBefore(const std::filesystem::path& original, long long offset) {
    const testsupport::ProcessResult packets = probe({"-show_entries", "packet=pos,size", "-of", "csv=p=0"}, original);
    EXPECT_EQ(packets.exitCode, 0) << packets.err;
    int count = 0;
    long long position = 0, size = 0;
    char comma = 0;
    std::istringstream lines(packets.out);
    for (std::string line; std::getline(lines, line);)
        if (std::istringstream(line) >> position >> comma >> size && position + size <= offset) ++count;
    return count;
}

int decodedPictures(const std::filesystem::path& video) {
    const testsupport::ProcessResult frames =
        probe({"-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"}, video);
    EXPECT_EQ(frames.exitCode, 0) << frames.err;
    return std::atoi(frames.out.c_str());
}

}  // namespace

TEST(EndToEndTest, SelectRepairStopRepairBrowseSaveAboutAndClose) {
    const testsupport::TempDir home;
    const std::filesystem::path made =
        testsupport::makeRepairFixture("mp4-no-index-cut", home / "fixture", {{"KEEP_ORIGINAL", "1"}});
    ASSERT_FALSE(made.empty());
    const long long cutAt = std::stoll(testsupport::readFile(made.string() + ".damage"));
    const int wholePictures = picturesWhollyBefore(made.string() + ".original", cutAt);
    ASSERT_GT(wholePictures, 25);
    const std::filesystem::path reference = home / "fixture" / "same-camera.mp4";
    std::filesystem::create_directory(home / "camera");
    const std::filesystem::path recording = home / "camera" / "no-index.mp4";
    std::filesystem::rename(made, recording);
    const std::filesystem::path held = home / "held.mp4";
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    const std::filesystem::path chosen = home / "out";
    const std::filesystem::path saved = home / "out_(recovered).mp4";

    // The source named on the command line, as a file manager's "Open With" starts the wizard.
    WizardProcess wizard(home.path(), "wizard",
                         {"yes", "yes", "choose " + reference.string(), "choose " + chosen.string(), "ok", "yes"},
                         {held.string()});
    const std::optional<xdisplay::Window> frame = wizard.WaitForFrame();
    ASSERT_TRUE(frame);
    // Once the frame has painted itself the page lies between its two bars.
    std::optional<xdisplay::Capture> first;
    std::optional<PageArea> page;
    testsupport::waitUntil(
        [&] {
            first = wizard.Display().capture(*frame);
            page = first ? findPageArea(*first) : std::nullopt;
            return page.has_value();
        },
        kWindowWait);
    ASSERT_TRUE(page) << "no menu bar above and status bar below the page";
    ASSERT_EQ(first->width, 840);
    ASSERT_EQ(first->height, 520);
    const int cx = page->width, cy = page->height, top = page->top;
    ASSERT_FALSE(showsSavePage(*first, *page));
    wizard.Screenshot(*frame, "1-repair-page");

    // A drop of something else than a video is refused.
    const std::filesystem::path notes = home / "notes.txt";
    testsupport::writeFile(notes, "text");
    const int dropX = cx / 2, dropY = top + cy - 60;
    EXPECT_FALSE(xdisplay::dropUris(*frame, dropX, dropY, {"file://" + notes.string()}).accepted);

    // Repair: the job waits in the open of its source while its progress dialog shows; Esc asks
    // the stop question, answered Yes, and the job stops at its first block.
    wizard.Click(125 + 65, top + 295 + 18);
    ASSERT_TRUE(wizard.WaitForVisibleWindows(2)) << "no progress dialog";
    for (const xdisplay::Window window : wizard.VisibleWindows()) {
        if (window == *frame) continue;
        wizard.Screenshot(window, "3-repair-progress");
        wizard.Type(window, "Escape");
    }
    ASSERT_TRUE(feedFifo(held, std::string(4096, 'x')));
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1)) << "the stopped repair did not end";
    const std::optional<xdisplay::Capture> stopped = wizard.Display().capture(*frame);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(showsSavePage(*stopped, *page));

    // Repair the recording without an index, dropped on the page as from a file manager: asked,
    // Yes, and the reference chosen, the tool runs again with it, and the save page says what it did.
    const xdisplay::DropOutcome dropped = xdisplay::dropUris(*frame, dropX, dropY, {"file://" + recording.string()});
    ASSERT_TRUE(dropped.accepted);
    EXPECT_TRUE(dropped.finished);
    EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().capture(*frame) != stopped; }, kWindowWait));
    wizard.Click(125 + 65, top + 295 + 18);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<xdisplay::Capture> now = wizard.Display().capture(*frame);
            return now && showsSavePage(*now, *page) && wizard.VisibleWindows().size() == 1;
        },
        kWindowWait))
        << "the repair did not reach the save page";
    wizard.Screenshot(*frame, "4-save-page");

    // Browse: the scripted save dialog answers with the chosen name.
    const int right = cx - cx / 5 - 60, boxTop = cy / 2 - 70;
    const std::optional<xdisplay::Capture> beforeBrowse = wizard.Display().capture(*frame);
    wizard.Click(right + 35, top + boxTop + 11);
    EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().capture(*frame) != beforeBrowse; }, kWindowWait));
    wizard.Screenshot(*frame, "5-destination-chosen");

    // Save writes the mended video, which ffmpeg plays whole: every picture before the cut.
    wizard.Click(cx / 2 - 260 + 386 + 66, top + cy / 2 - 10 + 30);
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(saved); }, kWindowWait));
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1));
    wizard.Screenshot(*frame, "6-saved");
    testsupport::ProcessLaunch play;
    play.executable = "/usr/bin/ffmpeg";
    play.argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", saved.string(), "-f", "null", "-"};
    const testsupport::ProcessResult played = testsupport::runProcess(play);
    EXPECT_EQ(played.exitCode, 0);
    EXPECT_EQ(played.err, "");
    EXPECT_EQ(decodedPictures(saved), wholePictures);

    // About from the Help menu by its mnemonics; Esc closes it.
    wizard.Type(*frame, "alt+h");
    wizard.Type(*frame, "a");
    ASSERT_TRUE(wizard.WaitForVisibleWindows(2)) << "no about box";
    for (const xdisplay::Window window : wizard.VisibleWindows()) {
        if (window == *frame) continue;
        wizard.Screenshot(window, "7-about");
        wizard.Type(window, "Escape");
    }
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1));

    // Close: the question is answered Yes.
    wizard.Display().requestClose(*frame);
    const testsupport::ProcessResult ended = wizard.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(wizard.AnswersLog(),
              "message 0x24 Are you sure, stop Repair?\n"
              "message 0x24 The video file has lost its index, so no player can open it.\\nDo you want to choose a "
              "healthy recording from the same camera, so that the index can be rebuilt?\n"
              "message 0x40 File Saved Successfully.\n"
              "message 0x24  Are you sure,close the application?\n"
              "dialog open\n"
              "dialog save\n");
}
