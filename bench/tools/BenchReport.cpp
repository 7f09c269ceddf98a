// Gathers the result lines of every benchmark into bench/REPORT.md and draws
// the frame times of a whole drawn run into a PNG (cairo).
//
//   bench_report --logs DIR --csv FRAMES.csv --png OUT.png --out REPORT.md [--commit HASH]
//
// DIR holds one log per benchmark, named as scripts/bench names them
// (engine.txt, render.txt, run.txt, startup.txt, autopilot.txt, plot.txt); a
// missing log leaves its rows out with a note. FRAMES.csv names the frame
// logs of the plotted runs: FRAMES-accelerated.csv and FRAMES-software.csv.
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

// Every "result:" and "figures:" line of a log, merged by their renderer
// (lines without one under "").
std::map<std::string, Result> readResults(const std::string& path)
{
    // A log that cannot be opened simply yields no lines, so the caller gets an empty map and
    // tells a missing benchmark by count().
    std::map<std::string, Result> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Where the key=value words begin: 8 and 9 are the lengths of the two prefixes, their
        // trailing space included.
        size_t at = 0;
        if (line.rfind("result: ", 0) == 0)
            at = 8;
        else if (line.rfind("figures: ", 0) == 0)
            at = 9;
        else
            continue;
        // Words are cut at white space and split at their first '='; a word without one is
        // dropped. A value therefore cannot contain a space: only its first word would be kept.
        Result r;
        std::istringstream words(line.substr(at));
        for (std::string w; words >> w;) {
            const size_t eq = w.find('=');
            if (eq != std::string::npos)
                r[w.substr(0, eq)] = w.substr(eq + 1);
        }
        // Lines for the same renderer add to one another, and a later value replaces an earlier
        // one of the same key. The start-up log shows both cases: its "result:" line names no
        // renderer and lands under "", while its "figures:" lines land under "accelerated" and
        // "software".
        Result& into = out[r.count("renderer") ? r["renderer"] : ""];
        for (const auto& [k, v] : r)
            into[k] = v;
    }
    return out;
}

// A missing key gives NaN, not 0. The budget tests below all use <, <=, >= or ==, which are false
// for NaN, so a figure that was never logged counts as missed instead of passing as a very small
// number.
double num(const Result& r, const std::string& key)
{
    auto it = r.find(key);
    return it == r.end() ? std::nan("") : std::atof(it->second.c_str());
}

// The format must hold exactly one floating-point conversion. For NaN the whole text is replaced,
// unit included: "%.1f ms" becomes "n/a". Longer results are cut at 63 characters, so keep the
// wording in the formats short.
std::string fmt(const char* f, double v)
{
    if (std::isnan(v))
        return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// One line of the report's table, its cells already formatted. Rows are filled by position, so the
// order of the fields must stay that of the columns written in main().
struct Row {
    std::string figure, value, floor, ratio, budget;
    int met = -1; // 1 met, 0 missed, -1 no budget
};

// A row without a budget gets an empty cell, so that it reads as neither met nor missed.
std::string verdict(int met) { return met < 0 ? "" : met ? "met" : "**missed**"; }

// Takes the first "model name" line, as the file repeats it for each logical processor. The
// fallback also covers a file that cannot be read.
std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            // Skips the colon and the space after it.
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown CPU";
}

// --- the plot ---------------------------------------------------------------------------

struct FrameRow {
    // Distance in metres (the axis divides it by 1000 for its km labels), both times in
    // microseconds.
    double distance, updateUs, drawUs;
};

// Reads the frame log of one run. A missing file gives no rows, which plot() accepts as long as
// the other renderer has some.
std::vector<FrameRow> readFrames(const std::string& path)
{
    std::vector<FrameRow> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        FrameRow r{};
        long frame = 0;
        // All four fields must parse, so a line cut short is dropped whole. The frame number is
        // read only to get past it.
        if (std::sscanf(line.c_str(), "%ld,%lf,%lf,%lf", &frame, &r.distance, &r.updateUs, &r.drawUs) == 4)
            rows.push_back(r);
    }
    return rows;
}

// The plotting area alone: the value labels, the unit and the title are drawn outside it, up to 38
// pixels to the left and some 20 above, and the km labels below. Leave that margin when placing a
// panel.
struct Panel {
    double x, y, w, h; // pixels
    double maxY;       // value at the top
    const char* unit;
};

// Draws in the context's current colour and leaves the font size changed; x and y give the start
// of the baseline, not the top of the letters.
void text(cairo_t* cr, double x, double y, const std::string& s, double size = 13)
{
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// Fills the panel with white first, so it must run before series() and budgetLine() draw into the
// same panel.
void axes(cairo_t* cr, const Panel& p, double maxDistance, const std::string& title)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    // Keeps the number of grid lines readable as the scale grows: a top of 20 gives lines at 5, 10
    // and 15, a top of 50 gives 10 to 40, a top of 120 gives 20 to 100. The top value itself gets
    // no line, since the frame is there.
    const double stepY = p.maxY > 100 ? 20 : p.maxY > 40 ? 10 : 5;
    for (double v = stepY; v < p.maxY; v += stepY) {
        // Cairo's y grows downwards, so values are measured up from the bottom edge. In a panel at
        // y 80, 470 high, with 20 at the top, the value 10 lies at 550 - 235 = 315; the added 0.5
        // puts a one-pixel line on the middle of its pixel row.
        const double y = p.y + p.h - v / p.maxY * p.h;
        cairo_move_to(cr, p.x, y + 0.5);
        cairo_line_to(cr, p.x + p.w, y + 0.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, p.x - 38, y + 4, fmt("%.0f", v), 11);
        // The label was drawn in dark grey; the next grid line needs the light one back.
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    }
    // A label every 5 km, up to the last whole kilometre reached: a run of 25 000 m gets six, from
    // 0 to 25. The division needs a distance above zero, which plot() ensures.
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

// Draws a dashed line across the panel at a budget's value, its label above the right end. A value
// beyond the scale is left out, as it would land outside the panel.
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
    // The dash pattern stays with the context, so without this the solid lines drawn later would
    // be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    text(cr, p.x + p.w - 170, y - 5, label, 12);
}

// One column per pixel: the spread of its frames (min to max) and their median.
void series(cairo_t* cr, const Panel& p, const std::vector<FrameRow>& rows, double maxDistance,
            double (*value)(const FrameRow&), double r, double g, double b)
{
    // The panel's width in pixels is also the number of bins, so each column of the picture
    // summarises the frames that fall on it.
    const int columns = static_cast<int>(p.w);
    std::vector<std::vector<double>> bins(static_cast<size_t>(columns));
    for (const FrameRow& f : rows) {
        int c = static_cast<int>(f.distance / maxDistance * columns);
        // The farthest frame computes to one past the end: at 25 000 of 25 000 m over 1500 columns
        // it gets 1500, which is moved to 1499. A frame at 12 500 m gets column 750.
        c = std::clamp(c, 0, columns - 1);
        bins[static_cast<size_t>(c)].push_back(value(f));
    }
    // Values above the scale are drawn at the top edge, so a rare slow frame cannot run out of the
    // panel into the one above or the title.
    auto yOf = [&](double v) { return p.y + p.h - std::min(v, p.maxY) / p.maxY * p.h; };
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, r, g, b, 0.35);
    for (int c = 0; c < columns; ++c) {
        auto& bin = bins[static_cast<size_t>(c)];
        if (bin.empty())
            continue;
        const auto [lo, hi] = std::minmax_element(bin.begin(), bin.end());
        cairo_move_to(cr, p.x + c + 0.5, yOf(*lo));
        // At least one pixel tall: a column with a single frame has equal ends, and a line of no
        // length would not show.
        cairo_line_to(cr, p.x + c + 0.5, std::min(yOf(*hi), yOf(*lo) - 1));
        cairo_stroke(cr);
    }
    // A second pass, so that the median line lies over every column's spread instead of being
    // covered by the next one.
    cairo_set_source_rgb(cr, r, g, b);
    cairo_set_line_width(cr, 1.5);
    bool started = false;
    for (int c = 0; c < columns; ++c) {
        auto& bin = bins[static_cast<size_t>(c)];
        if (bin.empty())
            continue;
        // Only the middle element has to be in place, which is cheaper than a full sort. It
        // reorders the bin, which is harmless now that the spreads are drawn. With an even count
        // the upper of the two middle values is used: of four frames, the third smallest.
        std::nth_element(bin.begin(), bin.begin() + static_cast<long>(bin.size() / 2), bin.end());
        const double y = yOf(bin[bin.size() / 2]);
        // Empty columns are skipped, not drawn as zero, so the line runs straight across a gap to
        // the next column that has frames.
        if (!started)
            cairo_move_to(cr, p.x + c + 0.5, y);
        else
            cairo_line_to(cr, p.x + c + 0.5, y);
        started = true;
    }
    cairo_stroke(cr);
}

// Takes its values by copy, as it sorts them and the caller's order should survive. The index is q
// times the count, rounded down and held to the last element: for 2500 values and q = 0.999 that
// is 2497, the third largest.
double percentileOf(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Draws both runs into one picture, whole frames above and updates alone below. Either run may be
// empty, but not both. True only when the PNG has been written, and main() adds the picture to the
// report on that condition.
bool plot(const std::vector<FrameRow>& rows, const std::vector<FrameRow>& soft, const std::string& png,
          const std::string& size)
{
    if (rows.empty() && soft.empty())
        return false;
    const int W = 1600, H = 900;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // Distances and times of both runs are pooled, so that the two curves share their axes and can
    // be compared directly.
    double maxDistance = 0;
    std::vector<double> frame, update;
    for (const auto* set : {&rows, &soft})
        for (const FrameRow& f : *set) {
            maxDistance = std::max(maxDistance, f.distance);
            // Whole frames go in as milliseconds and updates as microseconds, to match the units
            // of the two panels.
            frame.push_back((f.updateUs + f.drawUs) / 1000);
            update.push_back(f.updateUs);
        }
    // At least 1 km, which keeps the divisions by this distance in axes() and series() away from
    // zero.
    maxDistance = std::max(maxDistance, 1000.0);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, 60, 34,
         "Frame times of a drawn run (" + size + "): accelerated renderer in blue (" + std::to_string(rows.size()) +
             " frames), software in orange (" + std::to_string(soft.size()) +
             "); per pixel column: spread of its frames and their median",
         16);

    // The scale ends at the 99.9th percentile rounded up to a ten, so a few extreme frames do not
    // flatten the rest: 23.4 ms gives a top of 30. The minimum of 20 keeps the highest budget
    // line, 16.7 ms, inside the panel.
    Panel top{60, 80, W - 100.0, 470, std::max(20.0, std::ceil(percentileOf(frame, 0.999) / 10) * 10), "ms"};
    axes(cr, top, maxDistance, "Update + draw per frame");
    // series() takes a plain function pointer, so these lambdas must not capture anything.
    auto whole = [](const FrameRow& f) { return (f.updateUs + f.drawUs) / 1000; };
    // Software first, so that the accelerated curve is drawn over it where they overlap; the
    // budget lines follow, to stay visible on both.
    series(cr, top, soft, maxDistance, whole, 0.9, 0.45, 0.05);
    series(cr, top, rows, maxDistance, whole, 0.1, 0.3, 0.8);
    budgetLine(cr, top, 16.7, "16.7 ms: software median budget", 0.85, 0.1, 0.1);
    budgetLine(cr, top, 12, "12 ms: accelerated p99 budget", 0.5, 0.1, 0.6);
    budgetLine(cr, top, 6, "6 ms: accelerated median budget", 0.1, 0.6, 0.2);

    // Scaled like the panel above but in microseconds, at the 99.5th percentile; the minimum of 50
    // leaves room for the line at 40.
    Panel bottom{60, 620, W - 100.0, 230, std::max(50.0, std::ceil(percentileOf(update, 0.995) / 10) * 10), "us"};
    axes(cr, bottom, maxDistance, "Update only (the same frames)");
    series(
        cr, bottom, soft, maxDistance, [](const FrameRow& f) { return f.updateUs; }, 0.9, 0.45, 0.05);
    series(
        cr, bottom, rows, maxDistance, [](const FrameRow& f) { return f.updateUs; }, 0.1, 0.3, 0.8);
    // 40 us is what 1.0 s allows each frame if the run takes 25 000 of them.
    budgetLine(cr, bottom, 40, "40 us (1.0 s over 25 km)", 0.85, 0.1, 0.1);

    // Also false when the surface could not be created: cairo then hands out an object in an error
    // state, on which drawing does nothing and writing fails.
    const bool ok = cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// "frames.csv" -> "frames-software.csv".
std::string withRenderer(const std::string& path, const std::string& renderer)
{
    // The suffix goes before the extension; a name without a dot gets it at the end.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path + "-" + renderer;
    return path.substr(0, dot) + "-" + renderer + path.substr(dot);
}

// These are the values of "renderer=" in the logs, used as keys into the results, and their order
// is the order of the rows. Where a loop overwrites a value, the software renderer wins.
const char* kRenderers[] = {"accelerated", "software"};

// The budget of a drawn frame with each renderer.
bool frameMet(const std::string& renderer, double median, double p99)
{
    // Only the accelerated renderer is held to a 99th percentile; for the other one p99 is
    // ignored. A figure missing from the log is NaN and fails the test.
    return renderer == "accelerated" ? median < 6 && p99 < 12 : median < 16.7;
}
const char* frameBudget(const std::string& renderer)
{
    // The wording of the limits in frameMet(); change the two together, and the lines drawn by
    // plot() with them.
    return renderer == "accelerated" ? "median under 6 ms, p99 under 12 ms" : "median under 16.7 ms";
}

std::string spread(const Result& r)
{
    // Gives, for example, "1.012 (1.004 to 1.020)".
    return fmt("%.3f", num(r, "ratio")) + " (" + fmt("%.3f", num(r, "ratio_lo")) + " to " +
           fmt("%.3f", num(r, "ratio_hi")) + ")";
}

// Texture memory before this work: 56 MB at the cache's formats plus 104 MB of 32-bit copies
// (what the renderers stored besides was not counted).
constexpr double kTextureBudgetMb = (55.9 + 103.9) / 2;
// Launch to the main screen before this work (bench/REPORT.md at commit a72eea4).
constexpr double kMainScreenBeforeMs = 713.9;

} // namespace

// Reads all the logs, turns them into rows, then writes the text, the table and last the picture's
// section. A missed budget does not change the exit code: it is 2 for a wrong call, 1 when the
// report cannot be written and 0 otherwise.
int main(int argc, char** argv)
{
    std::map<std::string, std::string> opt;
    // Options come in pairs of name and value. A last name without a value is ignored, and an
    // unknown name is stored but not used.
    for (int i = 1; i + 1 < argc; i += 2)
        opt[argv[i]] = argv[i + 1];
    if (!opt.count("--logs") || !opt.count("--out")) {
        std::fprintf(stderr, "usage: bench_report --logs DIR --out REPORT.md [--csv FRAMES.csv --png OUT.png] "
                             "[--commit HASH]\n");
        return 2;
    }
    const std::string logs = opt["--logs"];
    auto load = [&](const char* name) { return readResults(logs + "/" + name + ".txt"); };
    // A log that is not there becomes an empty map, so every block below asks count() before at(),
    // which would throw.
    const auto engine = load("engine"), render = load("render"), run = load("run"), startup = load("startup"),
               autopilot = load("autopilot"), whole = load("plot");

    std::vector<Row> rows;
    std::vector<std::string> missing, notes;
    // This benchmark's figures are looked up under the empty name, as they belong to no renderer.
    if (engine.count("")) {
        const Result& e = engine.at("");
        const double ratio = num(e, "ratio");
        rows.push_back({"Engine update: 1 000 nodes, each a move and a fade (per node)",
                        fmt("%.1f ns", num(e, "ours_ns")), fmt("%.1f ns (flat array)", num(e, "floor_ns")),
                        fmt("%.2f", ratio), "at most 3", ratio <= 3});
    } else
        missing.push_back("engine update (bench_engine_update)");
    for (const char* rn : kRenderers) {
        if (!render.count(rn)) {
            missing.push_back(std::string("rendering with the ") + rn + " renderer (render_bench)");
            continue;
        }
        const Result& r = render.at(rn);
        // The test uses the median ratio only; the spread is printed beside it to show how far
        // that ratio can be relied on.
        rows.push_back({std::string("Rendering: one run frame at 20 km, ") + fmt("%.0f", num(r, "width")) + "x" +
                            fmt("%.0f", num(r, "height")) + ", " + rn + " renderer, drawn and waited for",
                        fmt("%.3f ms", num(r, "ours_ms")),
                        fmt("%.3f ms (the same SDL calls sent straight)", num(r, "floor_ms")), spread(r),
                        "ratio at most 1.05", num(r, "ratio") <= 1.05});
        rows.push_back({std::string("Rendering: draw calls of that frame (") + rn + ")",
                        fmt("%.0f", num(r, "draw_calls")), "", "", "at most 8", num(r, "draw_calls") <= 8});
    }
    // The update's figures are shown once, not per renderer: from the accelerated run if there is
    // one, else from the software run. With neither, nothing is noted here, because the loop below
    // lists each absent run itself.
    if (run.count("accelerated") || run.count("software")) {
        const Result& u = run.count("accelerated") ? run.at("accelerated") : run.at("software");
        const double total = num(u, "update_total_s"), frames = num(u, "frames");
        rows.push_back({"Whole 25 km run, update only (" + fmt("%.0f", frames) + " frames)", fmt("%.3f s", total), "",
                        "", "under 1.0 s", total < 1.0});
        // The mean is worked out here from the total: 0.5 s over 25 000 frames is 20 us. Only this
        // mean is judged; the median, p99 and maximum are for information.
        rows.push_back({"Update per frame: mean / median / p99 / max",
                        fmt("%.1f", total * 1e6 / frames) + " / " + fmt("%.1f", num(u, "update_median_us")) + " / " +
                            fmt("%.1f", num(u, "update_p99_us")) + " / " + fmt("%.0f us", num(u, "update_max_us")),
                        "", "", "mean under 40 us", total * 1e6 / frames < 40});
    }
    for (const char* rn : kRenderers) {
        if (!run.count(rn)) {
            missing.push_back(std::string("the run with the ") + rn + " renderer (bench_run)");
            continue;
        }
        const Result& r = run.at(rn);
        const std::string name =
            std::string(rn) + " (" + (r.count("renderer_name") ? r.at("renderer_name") : "?") + ")";
        const double med = num(r, "draw_median_ms"), p99 = num(r, "draw_p99_ms");
        // Two conditions share this verdict: the frame time must keep the renderer's limits, and
        // the ratio to the plain SDL calls must be at most 1.05. Either one alone can make the row
        // missed.
        rows.push_back({"Drawn frames " + fmt("%.0f", num(r, "width")) + "x" + fmt("%.0f", num(r, "height")) +
                            " from 20 km (" + fmt("%.0f", num(r, "drawn")) + "), " + name +
                            ", update + draw: median / p99 / max",
                        fmt("%.2f", med) + " / " + fmt("%.2f", p99) + " / " + fmt("%.2f ms", num(r, "draw_max_ms")),
                        fmt("%.2f ms (the same SDL calls sent straight, ", num(r, "draw_floor_ms")) +
                            fmt("%.0f samples)", num(r, "floor_samples")),
                        spread(r), std::string(frameBudget(rn)) + "; ratio at most 1.05",
                        frameMet(rn, med, p99) && num(r, "ratio") <= 1.05});
        rows.push_back({std::string("Draw calls per drawn frame: max (") + rn + ")",
                        fmt("%.0f", num(r, "draw_calls_max")), "", "", "at most 8", num(r, "draw_calls_max") <= 8});
        rows.push_back({std::string("Heap allocations per frame, the first second to the end panel: max, operator new "
                                    "(") +
                            rn + "; update, draw and the renderer's work)",
                        fmt("%.0f", num(r, "allocs_frame_max")), "", "", "0", num(r, "allocs_frame_max") == 0});
        rows.push_back(
            {std::string("The same, every allocation (malloc and the rest too) in the update and the draw (") + rn +
                 "; update / draw)",
             fmt("%.0f", num(r, "allocs_all_frame_max")) + " (" + fmt("%.0f", num(r, "allocs_update_max")) + " / " +
                 fmt("%.0f", num(r, "allocs_draw_max")) + ")",
             "", "", "0", num(r, "allocs_all_frame_max") == 0});
        rows.push_back({std::string("The same, every allocation while the renderer executes the frame (") + rn +
                            "; inside SDL's flush, present and read-back, and the wait: the GL driver's work)",
                        fmt("%.0f", num(r, "allocs_flush_frame_max")), "", "", "0",
                        num(r, "allocs_flush_frame_max") == 0});
        // The budget applies to the whole peak. The ratio column holds a difference here, the
        // megabytes above the bare SDL program: a peak of 80 over a floor of 50 shows 30.
        const double peak = num(r, "peak_rss_mb"), rssFloor = num(r, "rss_floor_mb");
        rows.push_back({std::string("Peak resident memory of the benchmark (") + rn + ")", fmt("%.1f MB", peak),
                        fmt("%.1f MB (SDL with the same renderer, nothing loaded)", rssFloor),
                        fmt("%.1f MB above it", peak - rssFloor), "under 100 MB", peak < 100});
        // The keys are put together from the class name, such as texture_SD_device_mb, so the
        // names in both loops must match the log's spelling. The separator is left out before the
        // first value.
        std::string classes;
        for (const char* c : {"SD", "HD", "HDR"})
            classes += (classes.empty() ? "" : " / ") + fmt("%.1f", num(r, std::string("texture_") + c + "_device_mb"));
        std::string copies;
        for (const char* c : {"SD", "HD", "HDR"})
            copies += (copies.empty() ? "" : " / ") + fmt("%.1f", num(r, std::string("texture_") + c + "_cpu_mb"));
        rows.push_back({std::string("Texture memory by size class, SD / HD / HDR: the three sheets on the renderer; "
                                    "their CPU copies before one is drawn (") +
                            rn + ")",
                        classes + " MB; " + copies + " MB", "", "", "", -1});
        // Judged on the sum of both kinds of memory. The limit is 79.9 MB, which the budget column
        // prints rounded, as 80.
        const double device = num(r, "texture_device_mb"), held = num(r, "texture_held_mb");
        rows.push_back({std::string("Texture memory at the end of the run: on the renderer + CPU copies (") + rn + ")",
                        fmt("%.1f", device) + " + " + fmt("%.1f MB", held), "", "",
                        fmt("at most %.0f MB (half of before)", kTextureBudgetMb), device + held <= kTextureBudgetMb});
    }
    for (const char* rn : kRenderers) {
        // A plot log is optional: its absence is not listed among the missing benchmarks, and the
        // report then describes the picture as coming from the run benchmark.
        if (!whole.count(rn))
            continue;
        const Result& r = whole.at(rn);
        // Unlike the run benchmark's row, the ratio is shown here without being part of the
        // verdict.
        rows.push_back(
            {std::string("Whole run drawn (the plot), ") + rn + ": median / p99 / max; draw calls max",
             fmt("%.2f", num(r, "draw_median_ms")) + " / " + fmt("%.2f", num(r, "draw_p99_ms")) + " / " +
                 fmt("%.2f ms", num(r, "draw_max_ms")) + "; " + fmt("%.0f", num(r, "draw_calls_max")),
             fmt("%.2f ms", num(r, "draw_floor_ms")), spread(r),
             std::string(frameBudget(rn)) + "; at most 8 draw calls",
             frameMet(rn, num(r, "draw_median_ms"), num(r, "draw_p99_ms")) && num(r, "draw_calls_max") <= 8});
    }
    for (const char* rn : kRenderers) {
        if (!startup.count(rn)) {
            missing.push_back(std::string("start-up with the ") + rn + " renderer (bench_startup)");
            continue;
        }
        // These keys come from the "figures:" lines, as the "result:" line of that log carries no
        // renderer.
        const Result& r = startup.at(rn);
        // The log gives the ratio to one decimal, so the limit works on the rounded value: 5.04
        // arrives as 5.0 and is met.
        const double first = num(r, "first_frame_ms"), ratio = num(r, "first_frame_ratio");
        // Both kinds of launch are compared with this one floor, which starts without any profile
        // and so has no first-launch variant.
        const std::string floor = fmt("%.1f ms (SDL, the same renderer, one frame)", num(r, "floor_first_frame_ms"));
        rows.push_back({std::string("Start-up: launch to the first drawn frame, a returning player (") + rn + ")",
                        fmt("%.1f ms", first), floor, fmt("%.1f", ratio), "under 100 ms and at most 5x the floor",
                        first < 100 && ratio <= 5});
        const double fresh = num(r, "fresh_first_frame_ms"), freshRatio = num(r, "fresh_first_frame_ratio");
        rows.push_back({std::string("Start-up: the same, a first launch on a fresh profile (") + rn + ")",
                        fmt("%.1f ms", fresh), floor, fmt("%.1f", freshRatio), "under 100 ms and at most 5x the floor",
                        fresh < 100 && freshRatio <= 5});
        // The prefix selects the key, main_screen_ms or fresh_main_screen_ms, and an empty one
        // also picks the words for the returning player.
        for (const char* who : {"", "fresh_"}) {
            const double ms = num(r, std::string(who) + "main_screen_ms");
            // The ratio is computed here against the floor's first frame, since the floor program
            // has no main screen to be timed against.
            rows.push_back({std::string("Start-up: launch to the main screen drawn, ") +
                                (*who ? "a first launch" : "a returning player") + " (" + rn + ")",
                            fmt("%.1f ms", ms), "", fmt("%.1f", ms / num(r, "floor_first_frame_ms")),
                            fmt("no later than before (%.1f ms)", kMainScreenBeforeMs), ms <= kMainScreenBeforeMs});
        }
    }
    if (autopilot.count("")) {
        const Result& a = autopilot.at("");
        const double med = num(a, "median_m");
        // The wording of the budget is tested as a share: at least nine runs in ten must pass 5
        // km, so 90 of 100. The median does not enter the verdict.
        rows.push_back({"Autopilot: distance over " + fmt("%.0f", num(a, "runs")) + " runs, median (min / max; wins)",
                        fmt("%.0f m", med) + " (" + fmt("%.0f", num(a, "min_m")) + " / " +
                            fmt("%.0f", num(a, "max_m")) + "; " + fmt("%.0f", num(a, "wins")) + ")",
                        fmt("%.0f m (never steering)", num(a, "floor_median_m")),
                        fmt("%.1f", med / num(a, "floor_median_m")), "usually far beyond 5 km",
                        num(a, "over_5km") >= 0.9 * num(a, "runs")});
    } else
        missing.push_back("the autopilot (bench_autopilot)");

    // Opening empties an earlier report. A failure to open is not noticed here but by the test of
    // the stream at the end.
    std::ofstream out(opt["--out"]);
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
    out << "# Benchmark report\n\n";
    out << "Written by `scripts/bench` on " << date;
    if (opt.count("--commit"))
        out << " for commit " << opt["--commit"];
    std::string loadAverage;
    // Only the first word is taken, the average over one minute. If the file cannot be read the
    // string stays empty and the report says "unknown".
    std::ifstream("/proc/loadavg") >> loadAverage;
    out << ": Release build, headless, " << cpuModel() << ", " << std::thread::hardware_concurrency()
        << " threads, load average " << (loadAverage.empty() ? "unknown" : loadAverage)
        << " when the report was written (other work on the machine slows every figure, the floors with them). The "
           "accelerated renderer is SDL's OpenGL renderer over Mesa (SDL's offscreen video driver, "
        << "EGL; llvmpipe where there is no GPU); the software renderer is SDL's own. Every floor is measured in the "
        << "same run as its figure, beside it in turns. Budgets are printed, never enforced.";
    std::string loads;
    for (const char* name : {"engine", "render", "run", "startup", "autopilot", "plot"}) {
        // One small file per benchmark with two numbers, the load before and after it. If it is
        // absent or holds fewer than two, that benchmark is left out of the sentence.
        std::ifstream in(logs + "/" + name + ".load");
        double before = 0, after = 0;
        if (in >> before >> after)
            loads +=
                std::string(loads.empty() ? "" : ", ") + name + " " + fmt("%.1f", before) + " to " + fmt("%.1f", after);
    }
    if (!loads.empty())
        out << " The machine's load average (one minute) before and after each benchmark: " << loads << ".";
    out << "\n\n";
    // Six columns, the last one without a heading for the verdict; the cells below must be written
    // in the same number and order.
    out << "| Figure | Value | Floor (same run) | Ratio (spread) | Budget | |\n|---|---|---|---|---|---|\n";
    for (const Row& r : rows)
        out << "| " << r.figure << " | " << r.value << " | " << r.floor << " | " << r.ratio << " | " << r.budget
            << " | " << verdict(r.met) << " |\n";
    if (!missing.empty()) {
        out << "\nNot measured this time:";
        for (const std::string& m : missing)
            out << " " << m << ";";
        out << "\n";
    }
    // Fixed text, not derived from the logs: the counts, distances and methods it names have to be
    // updated by hand when a benchmark changes.
    out << "\nThe run benchmark drives a fresh game with 999 cans of motor oil, answering yes to every revive "
           "question, without steering, to the goal at 25 km, once per renderer, each in a process of its own (so "
           "each peak memory is its own). A drawn frame's time includes waiting until the renderer has drawn it "
           "(glFinish with a GL renderer), as its floor's does. Every 10th drawn frame is drawn again by us and by "
           "the floor back to back, in turns (the render benchmark: every sample); a ratio is the median of those "
           "pairs' ratios, and the spread beside it the same median over four interleaved quarters of the pairs. "
           "Heap allocations count malloc, calloc, realloc, the aligned forms and operator new on every "
           "thread (the benchmark replaces them all; operator new's share is counted apart, and so is what "
           "is allocated inside SDL_RenderFlush, SDL_RenderPresent and SDL_RenderReadPixels and in the wait for the "
           "renderer: the GL driver's work; SDL's software renderer draws each call as it is sent, so its blits count "
           "in the draw), in the update of every frame of a whole run from its "
           "first "
           "second to the frame before its end panel, and in the update and draw of every drawn frame.\n";
    // The picture needs both options; with only one of them the report is written without it and
    // without a message.
    if (opt.count("--csv") && opt.count("--png")) {
        const std::vector<FrameRow> acc = readFrames(withRenderer(opt["--csv"], "accelerated"));
        const std::vector<FrameRow> soft = readFrames(withRenderer(opt["--csv"], "software"));
        // Used when neither log tells the size. Otherwise it comes from the plot's log before the
        // run's, and from the software renderer if both renderers have one, as the loop visits
        // that last.
        std::string size = "1280x720";
        for (const char* rn : kRenderers)
            if (whole.count(rn) || run.count(rn)) {
                const Result& r = whole.count(rn) ? whole.at(rn) : run.at(rn);
                size = fmt("%.0f", num(r, "width")) + "x" + fmt("%.0f", num(r, "height"));
            }
        // The picture is made before its section is written, so the report never links to a PNG
        // that this call failed to write.
        if (plot(acc, soft, opt["--png"], size)) {
            const std::string png = opt["--png"];
            // Only the file name goes into the link, so it resolves when the PNG lies in the same
            // folder as the report. A path without a slash is used whole, because npos + 1 is 0.
            out << "\n## Frame times\n\n![Frame times of a drawn run, both renderers]("
                << png.substr(png.find_last_of('/') + 1) << ")\n";
            out << "\nThe plotted frames: "
                << (whole.empty() ? "the drawn stretch of the run benchmark (from 20 km)" : "a whole drawn run") << ", "
                << acc.size() << " with the accelerated renderer and " << soft.size() << " with the software one.\n";
        } else
            std::fprintf(stderr, "bench_report: no plot (no frames in %s?)\n", opt["--csv"].c_str());
    }
    // A stream that failed stays failed and ignores further output, so this one test also catches
    // a report that could not be opened at all.
    if (!out) {
        std::fprintf(stderr, "bench_report: cannot write %s\n", opt["--out"].c_str());
        return 1;
    }
    std::printf("bench_report: wrote %s\n", opt["--out"].c_str());
    return 0;
}
