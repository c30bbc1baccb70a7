/*
 * Sorts the window's arguments into two boxes, an action or an error, and separately tells whether
 * a display is named for the window. parseWindowArgs goes through all arguments before it picks
 * the action, so a --help after a mistake still counts. The caller acts on the results.
 */
#include "window/window_args.h"

#include "text/texts.h"
#include "window/picker_rules.h"

namespace sorvane::window {

WindowArgs parseWindowArgs(const fsys::FileServices& services, const std::vector<std::string>& args)
{
    WindowArgs parsed;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    auto fail = [&parsed](std::string error) {
        if (parsed.error.empty())
            parsed.error = std::move(error);
    };

    for (const std::string& arg : args) {
        if (arg.empty())
            continue; // an empty name leaves its box empty
        // A lone "-" is too short to be an option and is taken as a path; after "--" so is "-h".
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (isOption) {
            if (arg == "--")
                optionsEnded = true;
            else if (arg == "-h" || arg == "--help")
                help = true;
            else if (arg == "--version")
                version = true;
            else
                fail(text::cli::unknownOption(arg));
            continue;
        }
        // Refers to the field itself. With /srv a directory, "/srv a.php b.php" fills dirName,
        // then fileName, and b.php finds its box taken.
        std::string& box =
            dropTargetFor(services, arg) == DropTarget::dirBox ? parsed.dirName : parsed.fileName;
        if (box.empty())
            box = arg;
        else
            fail(text::cli::extraArgument(arg));
    }

    // The error may be filled here too, so callers must go by the action.
    if (help)
        parsed.action = WindowArgs::Action::help;
    else if (version)
        parsed.action = WindowArgs::Action::version;
    else if (!parsed.error.empty())
        parsed.action = WindowArgs::Action::usageError;
    return parsed;
}

namespace {

bool isSet(const char* value)
{
    // A variable set to nothing counts as unset.
    return value && *value;
}

} // namespace

bool lacksDisplay(const std::vector<std::string>& args, const DisplayEnvironment& environment)
{
    std::string platform = isSet(environment.qpaPlatform) ? environment.qpaPlatform : "";
    // Stops one short of the end, as a last "-platform" has no value after it. A later "-platform"
    // replaces an earlier one and the environment's.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--")
            break;
        if (args[i] == "-platform" || args[i] == "--platform")
            platform = args[i + 1];
    }
    // "xcb:wayland" lists platforms to try in turn; "wayland-egl" is Wayland.
    const std::string first = platform.substr(0, platform.find_first_of(":;"));
    const bool desktop = first.empty() || first == "xcb" || first.rfind("wayland", 0) == 0;
    return desktop && !isSet(environment.display) && !isSet(environment.waylandDisplay);
}

} // namespace sorvane::window
