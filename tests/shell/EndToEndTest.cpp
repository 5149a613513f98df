// The whole wizard as a user drives it: drop a video from another program, Repair, Browse, Save,
// About, close.
// The source is offered through a FIFO named like a video, so the test decides when the repair
// and save jobs get their bytes and can see each progress dialog while it is open.
#include "Fixtures.h"
#include "TempDir.h"
#include "WizardProcess.h"
#include "XdndDrop.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kStatusBlue = 0x1881AD;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Writes `bytes` into the FIFO once a job has opened it for reading, then closes it (the job's end of file).
bool feedFifo(const std::filesystem::path& fifo, const std::string& bytes) {
    int fd = -1;
    // Without a reader a non-blocking open for writing fails (ENXIO): the job has not opened it yet.
    if (!testsupport::waitUntil([&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, kWindowWait))
        return false;
    ::fcntl(fd, F_SETFL, 0);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return written == bytes.size();
}

// Where the page lies in the frame: between the white menu bar and the blue status bar.
struct PageArea {
    int top = 0, width = 0, height = 0;
};

std::optional<PageArea> findPageArea(const xdisplay::Capture& frame) {
    const auto at = [&frame](int x, int y) { return frame.pixels[static_cast<std::size_t>(y) * frame.width + x]; };
    int statusTop = frame.height;
    while (statusTop > 0 && at(frame.width - 1, statusTop - 1) == kStatusBlue) --statusTop;
    int pageTop = 0;
    while (pageTop < statusTop && at(frame.width / 2, pageTop) == kWhite) ++pageTop;  // the menu bar's empty part
    if (statusTop == frame.height || pageTop == 0 || pageTop >= statusTop) return std::nullopt;
    return PageArea{pageTop, frame.width, statusTop - pageTop};
}

}  // namespace

TEST(EndToEndTest, SelectRepairBrowseSaveAboutAndClose) {
    const testsupport::TempDir home;
    const std::filesystem::path clip = home / "clip.mp4";
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v", "mpeg4",
                                        clip.string()}));
    const std::string video = testsupport::readFile(clip);
    ASSERT_GT(video.size(), 1000u);
    const std::filesystem::path source = home / "damaged.mp4";
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    const std::filesystem::path chosen = home / "out";
    const std::filesystem::path saved = home / "out_(recovered).mp4";

    WizardProcess wizard(home.path(), "wizard",
                         {"choose " + chosen.string(), "ok", "yes"});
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
    wizard.Screenshot(*frame, "1-repair-page");

    // Select: the source dropped on the page, as from a file manager; something else is refused.
    const std::filesystem::path notes = home / "notes.txt";
    testsupport::writeFile(notes, "text");
    const int dropX = cx / 2, dropY = top + cy - 60;
    EXPECT_FALSE(xdisplay::dropUris(*frame, dropX, dropY, {"file://" + notes.string()}).accepted);
    const xdisplay::DropOutcome dropped = xdisplay::dropUris(*frame, dropX, dropY, {"file://" + source.string()});
    ASSERT_TRUE(dropped.accepted);
    EXPECT_TRUE(dropped.finished);
    EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().capture(*frame) != first; }, kWindowWait));
    wizard.Screenshot(*frame, "2-source-selected");

    // Repair: the job waits in the open of its source while its progress dialog shows.
    wizard.Click(125 + 65, top + 295 + 18);
    ASSERT_TRUE(wizard.WaitForVisibleWindows(2)) << "no progress dialog";
    for (const xdisplay::Window window : wizard.VisibleWindows())
        if (window != *frame) wizard.Screenshot(window, "3-repair-progress");
    ASSERT_TRUE(feedFifo(source, video));
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1)) << "the repair did not end";
    wizard.Screenshot(*frame, "4-save-page");

    // Browse: the scripted save dialog answers with the chosen name.
    const int right = cx - cx / 5 - 60, boxTop = cy / 2 - 70;
    const std::optional<xdisplay::Capture> beforeBrowse = wizard.Display().capture(*frame);
    wizard.Click(right + 35, top + boxTop + 11);
    EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().capture(*frame) != beforeBrowse; }, kWindowWait));
    wizard.Screenshot(*frame, "5-destination-chosen");

    // Save: the copy reads the source again, behind the progress dialog.
    wizard.Click(cx / 2 - 260 + 386 + 66, top + cy / 2 - 10 + 30);
    ASSERT_TRUE(wizard.WaitForVisibleWindows(2)) << "no progress dialog";
    ASSERT_TRUE(feedFifo(source, video));
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(saved); }, kWindowWait));
    EXPECT_EQ(testsupport::readFile(saved), video);
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1));
    wizard.Screenshot(*frame, "6-saved");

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
              "message 0x40 File Saved Successfully.\n"
              "message 0x24  Are you sure,close the application?\n"
              "dialog save\n");
}
