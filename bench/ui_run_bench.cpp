// A run over a large tree started from the window (a click on the process
// button, offscreen) against the same run through sorvane-cli's code, and the
// ratio of the two. Prints figures; not a test.
//
//   build/bench/ui_run_bench [FILES] [ROUNDS]     (default 100000 files, 3 rounds)
//
// The tree: FILES files of "*.php" in FILES/100 directories under $TMPDIR;
// one file in a hundred begins with the mark. Before every run those files get
// their mark back and the backup copies are removed, so every run does the same
// work. Runs alternate, window and command line (each goes first every other
// round), and the medians are compared, by wall clock and by processor time.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "cli/cli_main.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kBody = "<?php\necho 'hello';\n";

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

struct Tree {
    fs::path root;
    std::vector<fs::path> marked;
};

Tree makeTree(std::size_t files)
{
    const char* tmp = std::getenv("TMPDIR");
    Tree tree{fs::path(tmp ? tmp : "/tmp") / "sorvane-ui-run-bench", {}};
    fs::remove_all(tree.root);
    const std::size_t perDir = 100;
    for (std::size_t i = 0; i < files; ++i) {
        const fs::path dir =
            tree.root / ("group" + std::to_string(i / (perDir * 10))) / ("dir" + std::to_string(i / perDir));
        if (i % perDir == 0)
            fs::create_directories(dir);
        const fs::path file = dir / ("file" + std::to_string(i) + ".php");
        const bool mark = i % 100 == 7;
        write(file, mark ? kMark + kBody : kBody);
        if (mark)
            tree.marked.push_back(file);
    }
    return tree;
}

// Gives the marked files their mark back and removes what a run left.
void reset(const Tree& tree)
{
    for (const auto& file : tree.marked) {
        write(file, kMark + kBody);
        fs::path backup = file;
        backup += ".backup.bak";
        fs::remove(backup);
    }
    fs::remove(tree.root / "report-sorvane.log");
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process (user and system), less disturbed than the
// wall clock when other work shares the machine.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <typename Run> Timing timed(Run run)
{
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    run();
    return Timing{seconds(start), cpuSeconds() - cpu};
}

Timing windowRun(const Tree& tree)
{
    sorvane::ui::MainWindow form;
    form.show();
    QApplication::processEvents();
    form.findChild<QLineEdit*>(QStringLiteral("dirNameEdt"))
        ->setText(QString::fromStdString(tree.root.string()));
    form.findChild<QCheckBox*>(QStringLiteral("makeReport"))->setChecked(true);
    auto* button = form.findChild<QPushButton*>(QStringLiteral("searchBtn"));
    return timed([button] { button->click(); });
}

Timing cliRun(const Tree& tree)
{
    std::FILE* null = std::fopen("/dev/null", "w");
    int status = 0;
    const Timing took = timed([&] {
        status = sorvane::cli::runCommandLine("sorvane-cli", {"--dir", tree.root.string(), "--report"}, null,
                                              null, false);
    });
    std::fclose(null);
    if (status != 0)
        std::fprintf(stderr, "ui_run_bench: sorvane-cli ended with %d\n", status);
    return took;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t files = argc > 1 ? std::stoul(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;

    auto start = Clock::now();
    const Tree tree = makeTree(files);
    std::printf("tree: %zu files (%zu with the mark) in %.1f s\n", files, tree.marked.size(), seconds(start));

    // One run of each to warm the caches, not counted.
    reset(tree);
    cliRun(tree);
    std::vector<double> windowWall, windowCpu, cliWall, cliCpu;
    for (int i = 0; i < rounds; ++i) {
        // Which goes first alternates, so neither always follows the other's writes.
        Timing w, c;
        if (i % 2 == 0) {
            reset(tree);
            w = windowRun(tree);
            reset(tree);
            c = cliRun(tree);
        } else {
            reset(tree);
            c = cliRun(tree);
            reset(tree);
            w = windowRun(tree);
        }
        windowWall.push_back(w.wall);
        windowCpu.push_back(w.cpu);
        cliWall.push_back(c.wall);
        cliCpu.push_back(c.cpu);
        std::printf("round %d: window %.3f s (cpu %.3f s), command line %.3f s (cpu %.3f s)\n", i + 1, w.wall,
                    w.cpu, c.wall, c.cpu);
    }
    const double ww = median(windowWall), wc = median(windowCpu), cw = median(cliWall), cc = median(cliCpu);
    std::printf("median: window %.3f s (cpu %.3f s), command line %.3f s (cpu %.3f s)\n", ww, wc, cw, cc);
    std::printf("ratio window/command line: %.3f wall clock, %.3f processor time\n", ww / cw, wc / cc);
    fs::remove_all(tree.root);
    return 0;
}
