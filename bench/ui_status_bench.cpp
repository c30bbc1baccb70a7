// What 100,000 status texts cost the window: each call of setStatus only
// stores the text and marks the status bar for repainting; the one repaint
// that follows draws the last text. Prints figures; not a test.
//
//   build/bench/ui_status_bench            (offscreen unless a platform is set)

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/main_window.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sorvane::ui::MainWindow form;
    form.show();
    QApplication::processEvents();

    constexpr int kCalls = 100000;
    std::vector<std::string> paths;
    paths.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i)
        paths.push_back("/srv/www/site/modules/module" + std::to_string(i % 977) + "/file" +
                        std::to_string(i) + ".php");

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (const auto& path : paths)
        form.setStatus(path);
    const auto set = Clock::now();
    QApplication::processEvents(); // the repaint of the last text
    const auto painted = Clock::now();

    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("setStatus x %d: %.1f ms (%.0f ns a call); the repaint after them: %.2f ms\n", kCalls,
                ms(set - start), ms(set - start) * 1e6 / kCalls, ms(painted - set));
    return 0;
}
