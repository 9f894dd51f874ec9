#pragma once
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

// What every tool's command line answers before the tool touches anything: --help prints its usage, an
// option it does not take is named. Shared by the tools, which share nothing else.

namespace tools {

/// An option a tool takes; one with a value takes the next argument as it, whatever that looks like.
struct ToolOption {
    std::string_view name;
    bool takesValue = false;
};

/// Names the argument at index with why it is refused, then the usage, on standard error; the exit code 2.
inline int refuseArgument(char** argv, const char* why, int index, std::string_view usage) {
    std::string_view tool = argv[0] != nullptr ? argv[0] : "tool";
    tool.remove_prefix(tool.rfind('/') == std::string_view::npos ? 0 : tool.rfind('/') + 1);
    std::fprintf(stderr, "%.*s: %s %s\n", static_cast<int>(tool.size()), tool.data(), why, argv[index]);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}

/// The exit code when --help or -h is given (0, the usage on standard output) or an argument that starts
/// with '-' is not one of the options (2, named with the usage on standard error); nothing when the tool
/// goes on with its work.
inline std::optional<int> answerHelpOrUnknownOption(int argc, char** argv, std::string_view usage,
                                                    std::initializer_list<ToolOption> options = {}) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() < 2 || argument[0] != '-') {
            continue;
        }
        const ToolOption* known = nullptr;
        for (const ToolOption& option : options) {
            known = option.name == argument ? &option : known;
        }
        if (known == nullptr) {
            return refuseArgument(argv, "unknown option", i, usage);
        }
        i += known->takesValue ? 1 : 0;
    }
    return std::nullopt;
}

/// The same for a tool that takes no arguments at all: any argument but --help is refused.
inline std::optional<int> answerNoArguments(int argc, char** argv, std::string_view usage) {
    if (const std::optional<int> answered = answerHelpOrUnknownOption(argc, argv, usage)) {
        return answered;
    }
    if (argc > 1) {
        return refuseArgument(argv, "takes no arguments, given", 1, usage);
    }
    return std::nullopt;
}

}  // namespace tools
