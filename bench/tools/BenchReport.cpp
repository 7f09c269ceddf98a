// Gathers the result lines of every benchmark into bench/REPORT.md and draws
// the frame times of a whole drawn run into a PNG (cairo).
//
//   bench_report --logs DIR --csv FRAMES.csv --png OUT.png --out REPORT.md [--commit HASH]
//
// DIR holds one log per benchmark, named as scripts/bench names them
// (engine.txt, render.txt, run720.txt, run480.txt, startup.txt, autopilot.txt,
// plot.txt); a missing log leaves its rows out with a note.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Result = std::map<std::string, std::string>;

// The last "result: k=v ..." line of a log.
std::optional<Result> readResult(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("result: ", 0) == 0)
            last = line.substr(8);
    if (last.empty())
        return std::nullopt;
    Result r;
    std::istringstream words(last);
    for (std::string w; words >> w;) {
        const size_t eq = w.find('=');
        if (eq != std::string::npos)
            r[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return r;
}

double num(const Result& r, const std::string& key)
{
    auto it = r.find(key);
    return it == r.end() ? std::nan("") : std::atof(it->second.c_str());
}

std::string fmt(const char* f, double v)
{
    if (std::isnan(v))
        return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

struct Row {
    std::string figure, value, floor, ratio, budget;
    int met = -1; // 1 met, 0 missed, -1 no budget
};

std::string verdict(int met) { return met < 0 ? "" : met ? "met" : "**missed**"; }

std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown CPU";
}

// --- the plot ---------------------------------------------------------------------------

struct FrameRow {
    double distance, updateUs, drawUs;
};

std::vector<FrameRow> readFrames(const std::string& path)
{
    std::vector<FrameRow> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        FrameRow r{};
        long frame = 0;
        if (std::sscanf(line.c_str(), "%ld,%lf,%lf,%lf", &frame, &r.distance, &r.updateUs, &r.drawUs) == 4)
            rows.push_back(r);
    }
    return rows;
}

struct Panel {
    double x, y, w, h;   // pixels
    double maxY;         // value at the top
    const char* unit;
};

void text(cairo_t* cr, double x, double y, const std::string& s, double size = 13)
{
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

void axes(cairo_t* cr, const Panel& p, double maxDistance, const std::string& title)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    const double stepY = p.maxY > 100 ? 20 : p.maxY > 40 ? 10 : 5;
    for (double v = stepY; v < p.maxY; v += stepY) {
        const double y = p.y + p.h - v / p.maxY * p.h;
        cairo_move_to(cr, p.x, y + 0.5);
        cairo_line_to(cr, p.x + p.w, y + 0.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, p.x - 38, y + 4, fmt("%.0f", v), 11);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    }
    for (int km = 0; km <= static_cast<int>(maxDistance / 1000); km += 5) {
        const double x = p.x + km * 1000 / maxDistance * p.w;
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, x - 12, p.y + p.h + 16, std::to_string(km) + " km", 11);
    }
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_rectangle(cr, p.x + 0.5, p.y + 0.5, p.w, p.h);
    cairo_stroke(cr);
    text(cr, p.x, p.y - 8, title, 14);
    text(cr, p.x - 38, p.y - 8, p.unit, 11);
}

void budgetLine(cairo_t* cr, const Panel& p, double value, const std::string& label, double r, double g, double b)
{
    if (value > p.maxY)
        return;
    const double y = p.y + p.h - value / p.maxY * p.h;
    const double dash[] = {6, 4};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, p.x, y);
    cairo_line_to(cr, p.x + p.w, y);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    text(cr, p.x + p.w - 170, y - 5, label, 12);
}

// One column per pixel: the spread of its frames (min to max) and their median.
void series(cairo_t* cr, const Panel& p, const std::vector<FrameRow>& rows, double maxDistance,
            double (*value)(const FrameRow&), double r, double g, double b)
{
    const int columns = static_cast<int>(p.w);
    std::vector<std::vector<double>> bins(static_cast<size_t>(columns));
    for (const FrameRow& f : rows) {
        int c = static_cast<int>(f.distance / maxDistance * columns);
        c = std::clamp(c, 0, columns - 1);
        bins[static_cast<size_t>(c)].push_back(value(f));
    }
    auto yOf = [&](double v) { return p.y + p.h - std::min(v, p.maxY) / p.maxY * p.h; };
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, r, g, b, 0.35);
    for (int c = 0; c < columns; ++c) {
        auto& bin = bins[static_cast<size_t>(c)];
        if (bin.empty())
            continue;
        const auto [lo, hi] = std::minmax_element(bin.begin(), bin.end());
        cairo_move_to(cr, p.x + c + 0.5, yOf(*lo));
        cairo_line_to(cr, p.x + c + 0.5, std::min(yOf(*hi), yOf(*lo) - 1));
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, r, g, b);
    cairo_set_line_width(cr, 1.5);
    bool started = false;
    for (int c = 0; c < columns; ++c) {
        auto& bin = bins[static_cast<size_t>(c)];
        if (bin.empty())
            continue;
        std::nth_element(bin.begin(), bin.begin() + static_cast<long>(bin.size() / 2), bin.end());
        const double y = yOf(bin[bin.size() / 2]);
        if (!started)
            cairo_move_to(cr, p.x + c + 0.5, y);
        else
            cairo_line_to(cr, p.x + c + 0.5, y);
        started = true;
    }
    cairo_stroke(cr);
}

double percentileOf(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

bool plot(const std::vector<FrameRow>& rows, const std::string& png, const std::string& size)
{
    if (rows.empty())
        return false;
    const int W = 1600, H = 900;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    double maxDistance = 0;
    std::vector<double> frame, update;
    for (const FrameRow& f : rows) {
        maxDistance = std::max(maxDistance, f.distance);
        frame.push_back((f.updateUs + f.drawUs) / 1000);
        update.push_back(f.updateUs);
    }
    maxDistance = std::max(maxDistance, 1000.0);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, 60, 34,
         "Frame times over a whole 25 km run (" + std::to_string(rows.size()) + " frames, " + size +
             ", software renderer); per pixel column: spread of its frames and their median",
         16);

    Panel top{60, 80, W - 100.0, 470, std::max(20.0, std::ceil(percentileOf(frame, 0.999) / 10) * 10), "ms"};
    axes(cr, top, maxDistance, "Update + draw per frame");
    series(cr, top, rows, maxDistance, [](const FrameRow& f) { return (f.updateUs + f.drawUs) / 1000; }, 0.1, 0.3,
           0.8);
    budgetLine(cr, top, 16.7, "16.7 ms (60 Hz), p99 budget", 0.85, 0.1, 0.1);
    budgetLine(cr, top, 8, "8 ms, median budget", 0.1, 0.6, 0.2);

    Panel bottom{60, 620, W - 100.0, 230, std::max(50.0, std::ceil(percentileOf(update, 0.995) / 10) * 10), "us"};
    axes(cr, bottom, maxDistance, "Update only (the same frames)");
    series(cr, bottom, rows, maxDistance, [](const FrameRow& f) { return f.updateUs; }, 0.9, 0.45, 0.05);
    budgetLine(cr, bottom, 40, "40 us (1.0 s over 25 km)", 0.85, 0.1, 0.1);

    const bool ok = cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> opt;
    for (int i = 1; i + 1 < argc; i += 2)
        opt[argv[i]] = argv[i + 1];
    if (!opt.count("--logs") || !opt.count("--out")) {
        std::fprintf(stderr, "usage: bench_report --logs DIR --out REPORT.md [--csv FRAMES.csv --png OUT.png] "
                             "[--commit HASH]\n");
        return 2;
    }
    const std::string logs = opt["--logs"];
    auto load = [&](const char* name) { return readResult(logs + "/" + name + ".txt"); };
    const auto engine = load("engine"), render = load("render"), run = load("run720"), run480 = load("run480"),
               startup = load("startup"), autopilot = load("autopilot"), whole = load("plot");

    std::vector<Row> rows;
    std::vector<std::string> missing, notes;
    if (engine) {
        const double ratio = num(*engine, "ratio");
        rows.push_back({"Engine update: 1 000 nodes, each a move and a fade (per node)",
                        fmt("%.1f ns", num(*engine, "ours_ns")), fmt("%.1f ns (flat array)", num(*engine, "floor_ns")),
                        fmt("%.2f", ratio), "within 3x of the floor", ratio <= 3});
    } else
        missing.push_back("engine update (bench_engine_update)");
    if (render) {
        const double ratio = num(*render, "ratio");
        rows.push_back({"Rendering: run-like frame, 1280x720, software renderer", fmt("%.2f ms", num(*render, "ours_ms")),
                        fmt("%.2f ms (same vertices to SDL)", num(*render, "floor_ms")), fmt("%.3f", ratio),
                        "within 1.15x of the floor", ratio <= 1.15});
        rows.push_back({"Rendering: draw calls of that frame", fmt("%.0f", num(*render, "draw_calls")), "", "",
                        "at most 8", num(*render, "draw_calls") <= 8});
    } else
        missing.push_back("rendering (render_bench)");
    if (run) {
        const double total = num(*run, "update_total_s"), frames = num(*run, "frames");
        rows.push_back({"Whole 25 km run, update only (" + fmt("%.0f", frames) + " frames)", fmt("%.3f s", total), "",
                        "", "under 1.0 s", total < 1.0});
        rows.push_back({"Update per frame: mean / median / p99 / max",
                        fmt("%.1f", total * 1e6 / frames) + " / " + fmt("%.1f", num(*run, "update_median_us")) +
                            " / " + fmt("%.1f", num(*run, "update_p99_us")) + " / " +
                            fmt("%.0f us", num(*run, "update_max_us")),
                        "", "", "mean under 40 us", total * 1e6 / frames < 40});
        const double med = num(*run, "draw_median_ms"), p99 = num(*run, "draw_p99_ms");
        rows.push_back({"Drawn frames 1280x720 from 20 km (3 000): median / p99 / max",
                        fmt("%.2f", med) + " / " + fmt("%.2f", p99) + " / " + fmt("%.2f ms", num(*run, "draw_max_ms")),
                        fmt("%.2f ms (same SDL calls sent straight)", num(*run, "draw_floor_ms")),
                        fmt("%.3f", num(*run, "draw_ratio")), "median under 8 ms, p99 under 16.7 ms",
                        med < 8 && p99 < 16.7});
        const double calls = num(*run, "draw_calls_max");
        rows.push_back({"Draw calls per drawn frame (1280x720): max", fmt("%.0f", calls), "", "", "at most 10",
                        calls <= 10});
        const double drive = num(*run, "allocs_drive_max");
        rows.push_back({"Heap allocations, plain driving frames (" + fmt("%.0f", num(*run, "drive_frames")) +
                            "): median / max",
                        fmt("%.0f", num(*run, "allocs_drive_median")) + " / " + fmt("%.0f", drive), "", "", "none",
                        drive == 0});
        rows.push_back({"Heap allocations, other frames (spawns, pickups, texts, revives): median / max",
                        fmt("%.0f", num(*run, "allocs_other_median")) + " / " +
                            fmt("%.0f", num(*run, "allocs_other_max")),
                        "", "", "", -1});
        rows.push_back({"Peak resident memory (bench_run, both passes)", fmt("%.1f MB", num(*run, "peak_rss_mb")), "",
                        "", "", -1});
        rows.push_back({"Texture memory: cache at its pixel formats / 32-bit CPU copies",
                        fmt("%.1f", num(*run, "texture_mb")) + " / " + fmt("%.1f MB", num(*run, "texture_held_mb")),
                        "", "", "", -1});
    } else
        missing.push_back("the run (bench_run)");
    if (run480) {
        const double med = num(*run480, "draw_median_ms"), p99 = num(*run480, "draw_p99_ms");
        rows.push_back({"Drawn frames 800x480 from 20 km (3 000): median / p99 / max",
                        fmt("%.2f", med) + " / " + fmt("%.2f", p99) + " / " +
                            fmt("%.2f ms", num(*run480, "draw_max_ms")),
                        fmt("%.2f ms (same SDL calls sent straight)", num(*run480, "draw_floor_ms")),
                        fmt("%.3f", num(*run480, "draw_ratio")), "median under 8 ms, p99 under 16.7 ms",
                        med < 8 && p99 < 16.7});
        rows.push_back({"Draw calls per drawn frame (800x480): max", fmt("%.0f", num(*run480, "draw_calls_max")), "",
                        "", "at most 10", num(*run480, "draw_calls_max") <= 10});
    } else
        missing.push_back("the run at 800x480 (bench_run --width 800 --height 480)");
    if (whole) {
        rows.push_back({"Whole run drawn at " + fmt("%.0f", num(*whole, "width")) + "x" +
                            fmt("%.0f", num(*whole, "height")) + " (the plot): median / p99 / max",
                        fmt("%.2f", num(*whole, "draw_median_ms")) + " / " + fmt("%.2f", num(*whole, "draw_p99_ms")) +
                            " / " + fmt("%.2f ms", num(*whole, "draw_max_ms")),
                        fmt("%.2f ms (same SDL calls sent straight)", num(*whole, "draw_floor_ms")),
                        fmt("%.3f", num(*whole, "draw_ratio")), "median under 8 ms, p99 under 16.7 ms",
                        num(*whole, "draw_median_ms") < 8 && num(*whole, "draw_p99_ms") < 16.7});
    }
    if (startup) {
        const double floor = num(*startup, "floor_first_frame_ms");
        rows.push_back({"Start-up: launch to the first drawn frame", fmt("%.1f ms", num(*startup, "first_frame_ms")),
                        fmt("%.1f ms (SDL, surface, renderer, one present)", floor),
                        fmt("%.1f", num(*startup, "first_frame_ratio")), "", -1});
        rows.push_back({"Start-up: launch to the main screen drawn (boot screen tapped at once)",
                        fmt("%.1f ms", num(*startup, "main_screen_ms")), fmt("%.1f ms (same floor)", floor),
                        fmt("%.1f", num(*startup, "main_screen_ratio")), "", -1});
    } else
        missing.push_back("start-up (bench_startup)");
    if (autopilot) {
        const double med = num(*autopilot, "median_m");
        rows.push_back({"Autopilot: distance over " + fmt("%.0f", num(*autopilot, "runs")) +
                            " runs, median (min / max; wins)",
                        fmt("%.0f m", med) + " (" + fmt("%.0f", num(*autopilot, "min_m")) + " / " +
                            fmt("%.0f", num(*autopilot, "max_m")) + "; " + fmt("%.0f", num(*autopilot, "wins")) + ")",
                        fmt("%.0f m (never steering)", num(*autopilot, "floor_median_m")),
                        fmt("%.1f", med / num(*autopilot, "floor_median_m")), "usually far beyond 5 km",
                        num(*autopilot, "over_5km") >= 0.9 * num(*autopilot, "runs")});
    } else
        missing.push_back("the autopilot (bench_autopilot)");

    // Why a budget is missed, where the cause is known.
    if (run && !(num(*run, "draw_median_ms") < 8 && num(*run, "draw_p99_ms") < 16.7))
        notes.push_back(
            "**Drawn frames.** The time is SDL's software rasteriser, not the engine: the same SDL calls sent by a "
            "minimal loop take as long (ratio ~1). At 1280x720 the pictures come from the 1600-wide class and are "
            "scaled by 0.8; about five screens of pixels are blended per frame (sky picture, sky colour, sky, two "
            "city rows, street, traffic). SDL blits an untinted scaled quad at ~4 ns a pixel, but a quad with a "
            "vertex colour (the city rows are tinted black and grey) at ~15 ns a pixel, and a scaled quad that crosses "
            "the frame's edge (every pair of parallax tiles) is first scaled whole into a temporary surface. The four "
            "tinted city tiles alone cost ~10 ms of the frame; drawing them from pre-tinted pictures would save about 8 ms, "
            "still far from 8 ms. At 800x480 the pictures are not scaled and the frame has 40% of the pixels, and it "
            "still misses. The budget needs a GPU renderer (the window's), not SDL's software one.");
    if (run && num(*run, "draw_calls_max") > 10)
        notes.push_back(
            "**Draw calls.** A plain driving frame takes 10: the sky picture, the sky colour (a render target), the "
            "street with the traffic and the car (one batch), the smoke of a damaged car, the people and crash clouds "
            "above it (z-order 6 to 9, over the smoke's 5), the HUD bars (plain colour), the HUD pictures, the coin "
            "and distance labels (a texture each) and the pause button. A HUD message adds its label (11); the crash "
            "flash, a full-screen rectangle at z-order 3 among the cars, splits the traffic batch in two (12 to 13). "
            "The z-orders are the game's own; only a renderer that merges batches over non-overlapping geometry, or "
            "labels sharing one glyph texture, would take these below 10.");
    if (engine && num(*engine, "ratio") > 3)
        notes.push_back("**Engine update.** The action manager steps two actions per node through virtual calls "
                        "(the interval's step, its update, then the node's setter with its dirty flags) where the "
                        "floor does the same arithmetic inline on a flat array. Not changed here: it is the engine "
                        "core's own benchmark.");
    if (startup)
        notes.push_back("**Start-up.** Almost all of it is the boot screen decoding the three 4096x2048 sprite sheets "
                        "of the large class (PNG inflate, then conversion to 16-bit colour), as the game loads every "
                        "sheet at start.");

    std::ofstream out(opt["--out"]);
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    out << "# Benchmark report\n\n";
    out << "Written by `scripts/bench` on " << date;
    if (opt.count("--commit"))
        out << " at commit " << opt["--commit"];
    out << ": Release build, headless (SDL's software renderer), " << cpuModel() << ", "
        << std::thread::hardware_concurrency() << " threads. Every floor is measured in the same run as its "
        << "figure. Budgets are printed, never enforced.\n\n";
    out << "| Figure | Value | Floor (same run) | Ratio | Budget | |\n|---|---|---|---|---|---|\n";
    for (const Row& r : rows)
        out << "| " << r.figure << " | " << r.value << " | " << r.floor << " | " << r.ratio << " | " << r.budget
            << " | " << verdict(r.met) << " |\n";
    if (!missing.empty()) {
        out << "\nNot measured this time:";
        for (const std::string& m : missing)
            out << " " << m << ";";
        out << "\n";
    }
    out << "\nThe run benchmark drives a fresh game with 999 cans of motor oil, answering yes to every revive "
           "question, without steering, to the goal at 25 km. Plain driving frames are those without a spawn, a "
           "contact, a change of coins, lives, crash immunity or attack mode, a text change, a revive question, a "
           "street object leaving, the goal, or a log line. Allocations are counted by replacing the program's global "
           "operator new; C libraries' own malloc calls (SDL, Chipmunk, SQLite) are not seen.\n";
    if (!notes.empty()) {
        out << "\n## Why\n\n";
        for (const std::string& n : notes)
            out << "- " << n << "\n";
    }
    if (opt.count("--csv") && opt.count("--png")) {
        const std::vector<FrameRow> frames = readFrames(opt["--csv"]);
        std::string size = whole ? fmt("%.0f", num(*whole, "width")) + "x" + fmt("%.0f", num(*whole, "height")) : "";
        if (plot(frames, opt["--png"], size)) {
            const std::string png = opt["--png"];
            out << "\n## Frame times over a whole run\n\n![Frame times over a whole 25 km run]("
                << png.substr(png.find_last_of('/') + 1) << ")\n";
            std::vector<double> update;
            for (const FrameRow& f : frames)
                update.push_back(f.updateUs);
            out << "\nIn this drawn run a frame's update takes a median of " << fmt("%.0f", percentileOf(update, 0.5))
                << " us";
            if (run)
                out << ", against " << fmt("%.0f", num(*run, "update_median_us")) << " us in the run without drawing";
            out << ": each update follows a software-drawn frame that has pushed the game's data out of the "
                   "caches. The spikes are the frames with spawns, contacts, new texts and revive questions.\n";
        } else
            std::fprintf(stderr, "bench_report: no plot (no frames in %s?)\n", opt["--csv"].c_str());
    }
    if (!out) {
        std::fprintf(stderr, "bench_report: cannot write %s\n", opt["--out"].c_str());
        return 1;
    }
    std::printf("bench_report: wrote %s\n", opt["--out"].c_str());
    return 0;
}
