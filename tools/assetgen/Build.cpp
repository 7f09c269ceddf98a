/*
 * Turns picture jobs into files on disk. Each job is rendered to an image on a pool of threads;
 * the images of a size class are then packed into sheets and written with their plists, and
 * afterwards reused for a contact sheet, while standalone pictures are written one by one. Threads
 * share no locks: each writes to its own slot of a vector sized beforehand, and errors are
 * gathered the same way and read after the threads have joined.
 */
#include "tools/assetgen/Build.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Sheet.h"

namespace assetgen {

// Threads draw the next index from a shared atomic counter, so slow and fast items balance out and
// no index runs twice. hardware_concurrency() may return 0, hence the lower bound of one thread;
// with n = 0 that thread finds nothing to do. It returns after all work is done. work must not
// throw, since an exception leaving a thread ends the program.
void parallelFor(size_t n, const std::function<void(size_t)>& work)
{
    const size_t threads = std::max<size_t>(1, std::min<size_t>(n, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i = next++; i < n; i = next++)
                work(i);
        });
    for (std::thread& t : pool)
        t.join();
}

// A raw job makes its own image. A job with a smaller drawn height is drawn on a shorter canvas,
// which raisedTop() then brings to full height. Greying comes before the reduction so that the
// reduction sees the final colours.
Image renderPicture(const PictureJob& job, bool reduce)
{
    Image img;
    if (job.raw) {
        img = job.raw(job.width, job.height);
    } else if (job.drawnHeight > 0 && job.drawnHeight < job.height) {
        Canvas cv(job.width, job.drawnHeight, job.unit);
        job.draw(cv);
        img = raisedTop(cv.image(), job.height, job.continueTop);
    } else {
        Canvas cv(job.width, job.height, job.unit);
        job.draw(cv);
        img = cv.image();
    }
    if (job.grey)
        img = greyed(img);
    if (reduce)
        reduceTo4444(img);
    return img;
}

bool makeDirs(const std::string& path)
{
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is no error.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec;
}

namespace {

bool writeText(const std::string& path, const std::string& text, std::string* error)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
    // Closing before the check flushes the buffer, so a write that fails at the last moment, such
    // as on a full disk, is caught too. A failed open shows in the same check.
    f.close();
    if (!f) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool buildSizeClass(const SizeClass& c, const std::string& outDir, std::string* error)
{
    const std::string dir = outDir + "/" + c.folder;
    if (!makeDirs(dir)) {
        if (error)
            *error = "cannot create " + dir;
        return false;
    }
    // draw every picture of the three sheets at once
    std::vector<std::vector<PictureJob>> sheets;
    // Flattens sheets and pictures into one list, so sheets of 3 and 2 pictures become (0,0),
    // (0,1), (0,2), (1,0), (1,1) and a long sheet is shared among all threads.
    std::vector<std::pair<size_t, size_t>> index;
    for (size_t s = 0; s < sheetNames().size(); ++s) {
        sheets.push_back(sheetPictures(c, static_cast<int>(s)));
        for (size_t i = 0; i < sheets.back().size(); ++i)
            index.push_back({s, i});
    }
    // The slots are sized before the threads start, because growing a vector while others write to
    // it would move its elements.
    std::vector<std::vector<NamedImage>> images(sheets.size());
    for (size_t s = 0; s < sheets.size(); ++s)
        images[s].resize(sheets[s].size());
    parallelFor(index.size(), [&](size_t k) {
        const auto [s, i] = index[k];
        images[s][i] = {sheets[s][i].name, renderPicture(sheets[s][i], true)};
    });
    // pack and write the sheets, one thread each
    std::vector<PackedSheet> packed(sheets.size());
    std::vector<std::string> errors(sheets.size());
    parallelFor(sheets.size(), [&](size_t s) {
        const SheetNames& names = sheetNames()[s];
        if (!packSheet(images[s], packed[s], &errors[s]))
            return;
        if (!writePng(packed[s].texture, dir + "/" + names.texture, &errors[s]))
            return;
        writeText(dir + "/" + names.plist, plistText(packed[s], names.texture), &errors[s]);
    });
    // An empty message means success, so each step has to leave a text when it fails. The lowest
    // sheet is reported first, whichever thread finished first.
    for (size_t s = 0; s < errors.size(); ++s) {
        if (!errors[s].empty()) {
            if (error)
                *error = sheetNames()[s].texture + ": " + errors[s];
            return false;
        }
    }
    // Moves the pixels out of images, which is possible now that packing is over. A name that
    // occurs twice would keep the later picture.
    std::map<std::string, Image> frames;
    for (auto& sheet : images)
        for (NamedImage& n : sheet)
            frames[n.name] = std::move(n.image);
    return writePng(contactSheet(c, frames), outDir + "/contact-" + c.name + ".png", error);
}

bool buildStandalone(const std::string& outDir, std::string* error)
{
    if (!makeDirs(outDir + "/img")) {
        if (error)
            *error = "cannot create " + outDir + "/img";
        return false;
    }
    const std::vector<PictureJob> jobs = standaloneJobs();
    std::vector<std::string> errors(jobs.size());
    parallelFor(jobs.size(), [&](size_t i) {
        // the logo is loaded before the game switches to 16-bit textures; the headers after it
        const bool reduce = jobs[i].name != "img/logo.png" && jobs[i].name != "icon.png";
        writePng(renderPicture(jobs[i], reduce), outDir + "/" + jobs[i].name, &errors[i]);
    });
    for (const std::string& e : errors) {
        if (!e.empty()) {
            if (error)
                *error = e;
            return false;
        }
    }
    return true;
}

} // namespace assetgen
