/*
 * Turns a command line into a RepairRequest, hands it to RepairFile and translates the outcome
 * into printed text and an exit code. Progress and the final report share stdout, so the progress
 * meter has to end before the report is printed; usage and failure messages go to stderr. The
 * caller's stop flag is passed on by address and must outlive the call.
 */
#include "ToolMain.h"

#include "LogWatch.h"
#include "ProgressMeter.h"
#include "Repair.h"
#include "ReportJson.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace zmtr {
namespace {

namespace option = repairprotocol::option;

constexpr const char* kUsage = "usage: ZMTR [--reference HEALTHY] [--copy-of ORIGINAL] [--no-healthy-copy] [--progress] INPUT OUTPUT";

struct Arguments {
    RepairRequest request;
    bool progress = false;
};

// Gives nullopt for an unknown option, a missing value, a repeated --reference or --copy-of, or
// anything but two non-empty file names. For example, "--progress a b" yields input a and output
// b, while "a b --reference" fails because no value follows.
std::optional<Arguments> parse(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string_view> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A name that starts with two dashes counts as a file only after the end-of-options mark.
        if (optionsEnded || !argument.starts_with("--")) {
            files.push_back(argument);
        } else if (argument == option::kEndOfOptions) {
            optionsEnded = true;
        } else if (argument == option::kNoHealthyCopy) {
            arguments.request.copyHealthy = false;
        } else if (argument == option::kProgress) {
            arguments.progress = true;
        } else if (argument == option::kReference && i + 1 < argc && !arguments.request.reference) {
            arguments.request.reference = argv[++i];
        } else if (argument == option::kCopyOf && i + 1 < argc && arguments.request.original.empty() && argv[i + 1][0] != '\0') {
            arguments.request.original = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (files.size() != 2 || files[0].empty() || files[1].empty()) return std::nullopt;
    arguments.request.input = files[0];
    arguments.request.output = files[1];
    return arguments;
}

}  // namespace

int RunRepairTool(int argc, char** argv, std::atomic<bool>& stop) {
    const std::optional<Arguments> arguments = parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "%s\n", kUsage);
        return kExitUsageOrIo;
    }
    SilenceLibraryLog();
    std::optional<ProgressMeter> meter;
    RepairContext context;
    context.stop = &stop;
    if (arguments->progress) {
        meter.emplace(stdout, [&stop] { stop.store(true); });
        // Holds the meter by reference, so it must not be called once the meter is reset.
        context.progress = [&meter](double percent) { meter->report(percent); };
    }
    try {
        const RepairReport report = RepairFile(arguments->request, context);
        if (meter) meter->report(100.0);
        meter.reset();  // its repeated lines must not follow the report
        std::printf("%s\n", ReportJson(report).c_str());
        // Buffered output may fail only when flushed, so a report that could not be delivered
        // changes the exit code even though the repair returned.
        return std::fflush(stdout) == 0 ? kExitWritten : kExitUsageOrIo;
    } catch (const Unrecoverable& reason) {
        std::fprintf(stderr, "%s\n%s\n", reason.what(), UnrecoverableJson(reason.reason, reason.what()).c_str());
        return kExitUnrecoverable;
    } catch (const RepairIoError& error) {
        std::fprintf(stderr, "ZMTR: %s\n", error.what());
        return kExitUsageOrIo;
    } catch (const RepairStopped&) {
        return kExitStopped;
    }
}

}  // namespace zmtr
