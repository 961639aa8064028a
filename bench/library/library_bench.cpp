// The patch library: a bulk import of 10,000 patch files from a folder (patches per
// second), and over 100,000 generated patches: the open with its check of every page,
// searches as a view makes them while the user types (one page of 50 rows and the count),
// with p50 and p99 of single queries, and the resident memory of a process holding the
// library open with the panel's page cache scrolled through the results.
#include <benchmark/benchmark.h>

#include "library/library.h"
#include "views/library/library_logic.h"
#include "link/patch_sysex.h"
#include "model/ops.h"
#include "model/random.h"
#include "model/readwrite.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int import_files = 10000;
constexpr int library_patches = 100000;

// Patch names and text queries both draw from this list, so the searches have something to find. A
// word needs at least three letters, because make_query cuts three-letter pieces out of it.
const char* const words[] = {"Warm",  "Pad",   "Bass", "Lead",   "Bell",  "Glass",   "String",  "Brass",
                             "Pluck", "Drone", "Dark", "Bright", "Soft",  "Hard",    "Noise",   "Swarm",
                             "Organ", "Choir", "Keys", "Sweep",  "Growl", "Shimmer", "Dust",    "Echo",
                             "Grain", "Metal", "Wood", "Air",    "Deep",  "Cosmic",  "Vintage", "Acid"};
constexpr size_t word_count = sizeof words / sizeof words[0];

// Two words, which may be the same one twice, and sometimes a number from 0 to 99, cut to the size
// of a patch's name field.
std::string patch_name(synth_random_t& r) {
    std::string name = words[r.rnd(word_count)];
    name += ' ';
    name += words[r.rnd(word_count)];
    if (r.rnd_bool(2)) name += ' ' + std::to_string(r.rnd(100));
    return name.substr(0, synth_patch_name_size);
}

// The seed settles the whole patch. Parameters and name come from one generator in this order, so
// an added or moved draw changes the generated data and the figures measured on it.
synth_patch_t generated_patch(uint64_t seed) {
    synth_random_t r(seed);
    synth_patch_t patch = synth_patch_default();
    synth_metapatch_init_random(patch.param, r);
    const std::string name = patch_name(r);
    synth_patch_copy_name(patch.name, reinterpret_cast<const uint8_t*>(name.data()), uint32_t(name.size()));
    return patch;
}

struct temp_folder {
    std::string path;
    temp_folder() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        // On failure path stays empty, and the destructor then removes nothing.
        char templ[] = "/tmp/vre-library-bench-XXXXXX";
        if (::mkdtemp(templ)) path = templ;
    }
    ~temp_folder() {
        const std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
};

// 10,000 patch files in the exported SysEx form, made once.
const temp_folder& import_folder() {
    static temp_folder folder;
    static bool made = false;
    if (!made) {
        std::vector<uint8_t> bytes(synth_patch_sysex_file_capacity);
        for (int i = 0; i < import_files; ++i) {
            const size_t n = synth_patch_sysex_write_file(generated_patch(uint64_t(i) + 1), bytes.data(), bytes.size());
            std::ofstream f(folder.path + "/patch-" + std::to_string(i) + ".velorin-patch", std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(n));
        }
        made = true;
    }
    return folder;
}

// Counts the CPU time of all threads in the process, so import work done on other threads would be
// included.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_ImportFolder(benchmark::State& state) {
    // Fetched before the loop, so writing the 10,000 files on first use stays out of the timing.
    const temp_folder& files = import_folder();
    int run = 0;
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run gets a new database, so no patch is already there from the run before. It lies
        // beside the import folder, not in it: the import doesn't meet it, and removing the folder
        // doesn't delete it, hence the unlink below.
        const std::string db = files.path + "-run" + std::to_string(run++) + ".sqlite";
        VRELibrary library;
        if (!library.open(db).ok) state.SkipWithError("library did not open");
        state.ResumeTiming();
        const double cpu_start = process_cpu_ms();
        const VRELibraryImportResult r = library.importPaths({files.path});
        cpu_ms += process_cpu_ms() - cpu_start;
        if (r.added != size_t(import_files)) state.SkipWithError("not every file was imported");
        state.PauseTiming();
        library.close();
        // SQLite may keep "-wal" and "-shm" files next to the database. They go after close(),
        // outside the timing; a name that doesn't exist just makes unlink fail, which is ignored.
        for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((db + suffix).c_str());
        state.ResumeTiming();
    }
    // Divided by wall time, as UseRealTime is set: three runs of 10,000 files in 6 s give 5,000
    // per second.
    state.counters["patches_per_second"] =
        benchmark::Counter(double(import_files) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The rate of the work alone, for a machine whose cores are shared with other jobs.
    state.counters["patches_per_cpu_second"] = double(import_files) * double(state.iterations()) * 1000 / cpu_ms;
}
BENCHMARK(BM_ImportFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A library of 100,000 patches with names, some tags, favourites and ratings, made once.
// VRE_LIBRARY_BENCH_FOLDER keeps it in that folder for later runs (and for a look at it).
std::string large_library_path() {
    if (const char* kept = std::getenv("VRE_LIBRARY_BENCH_FOLDER")) return std::string(kept) + "/library.sqlite";
    static temp_folder folder;
    return folder.path + "/library.sqlite";
}

VRELibrary& large_library() {
    static std::unique_ptr<VRELibrary> library;
    if (!library) {
        library = std::make_unique<VRELibrary>();
        library->open(large_library_path());
        if (library->stats().patches == library_patches) return *library;
        std::vector<synth_patch_t> patches;
        std::vector<VRELibrarySighting> sightings;
        for (int i = 0; i < library_patches; ++i) {
            patches.push_back(generated_patch(uint64_t(i) + 1'000'000));
            VRELibrarySighting s;
            s.source = VRELibrarySource(1 + i % 6);
            s.timeMs = 1'600'000'000'000 + int64_t(i) * 60'000;
            sightings.push_back(s);
            if (patches.size() == 5000) {
                library->addAll(patches, sightings);
                patches.clear();
                sightings.clear();
            }
        }
        for (int64_t id = 1; id <= library_patches; id += 37) {
            library->setFavourite(id, true);
            library->setRating(id, int(id % 6));
        }
    }
    return *library;
}

// The module types of the typed sections, as the filter takes them.
std::vector<std::string> module_types() {
    std::vector<std::string> types;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        if (!section.has_type_byte) continue;
        // Starts at 1, so the first module of each section is never offered as a filter.
        for (uint8_t m = 1; m < section.module_count; ++m)
            types.push_back(std::string(section.identifier) + "/" + section.modules[m].identifier);
    }
    return types;
}

// Counts the calling thread alone, unlike process_cpu_ms, so work done elsewhere in the process
// stays out of a query's figure.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

enum query_kind { name_prefix, name_substring, module_filter, combined, one_letter, two_letters };

VRELibraryQuery make_query(query_kind kind, synth_random_t& r, const std::vector<std::string>& types) {
    VRELibraryQuery q;
    const std::string word = words[r.rnd(word_count)];
    switch (kind) {
        case name_prefix:
            // What the user has typed so far: one to four letters of a word.
            q.text = word.substr(0, 1 + r.rnd(4));
            q.match = VRELibraryNameMatch::prefix;
            break;
        case name_substring: {
            const size_t start = r.rnd(uint32_t(word.size() - 2));
            q.text = word.substr(start, 3);
            break;
        }
        case module_filter:
            q.modules = {types[r.rnd(uint32_t(types.size()))]};
            break;
        case one_letter:
        case two_letters: {
            // The user's first keystrokes: any part of a name.
            const size_t n = kind == one_letter ? 1 : 2;
            q.text = word.substr(r.rnd(uint32_t(word.size() - n + 1)), n);
            break;
        }
        case combined:
            q.text = word.substr(0, 2 + r.rnd(3));
            q.match = VRELibraryNameMatch::prefix;
            q.modules = {types[r.rnd(uint32_t(types.size()))]};
            q.minRating = 1;
            q.sort = VRELibrarySort::load;
            break;
    }
    return q;
}

void BM_Search(benchmark::State& state) {
    VRELibrary& library = large_library();
    const std::vector<std::string> types = module_types();
    synth_random_t r(42);
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        const VRELibraryQuery q = make_query(query_kind(state.range(0)), r, types);
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_ms();
        const int64_t total = library.count(q);
        const std::vector<VRELibraryEntry> page = library.search(q, 0, 50, total);
        cpu.push_back(thread_cpu_ms() - cpu_start);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(page.data());
        benchmark::DoNotOptimize(total);
    }
    // CPU time is the work itself; on a machine shared with other jobs the wall time also
    // holds the waits for a core.
    const auto percentile = [](std::vector<double>& v, size_t p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * p / 100)];
    };
    state.counters["p50_cpu_ms"] = percentile(cpu, 50);
    state.counters["p99_cpu_ms"] = percentile(cpu, 99);
    state.counters["p50_wall_ms"] = percentile(wall, 50);
    state.counters["p99_wall_ms"] = percentile(wall, 99);
}
BENCHMARK(BM_Search)
    ->Arg(name_prefix)
    ->Arg(name_substring)
    ->Arg(module_filter)
    ->Arg(combined)
    ->Arg(one_letter)
    ->Arg(two_letters)
    ->ArgName("kind")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);

// Opening the large library as the editor and the tool do, the check of every page with it.
void BM_Open(benchmark::State& state) {
    large_library();
    for (auto _ : state) {
        VRELibrary library;
        const VRELibraryOpenResult r = library.open(large_library_path());
        if (!r.ok || !r.setAsidePath.empty()) state.SkipWithError("library did not open as it was");
    }
    struct stat st {};
    ::stat(large_library_path().c_str(), &st);
    state.counters["file_MB"] = double(st.st_size) / 1e6;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The kilobytes of a /proc/self/status line ("VmRSS:", "VmHWM:").
double status_kb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(key), key) == 0) return std::atof(line.c_str() + std::strlen(key));
    return 0;
}

// Run in a process of its own (the benchmark's own holds the library it built): the editor's
// library open, the panel's search of everything, and its page cache fetching the rows shown
// while the user scrolls to the end and back. Prints the resident sizes in kB.
void memory_probe(const char* path) {
    const double before = status_kb("VmRSS:");
    VRELibrary library;
    if (!library.open(path).ok) std::_Exit(3);
    const double opened = status_kb("VmRSS:");
    VRELibraryQuery q; // an empty field: every patch, by name
    const int64_t total = library.count(q);
    VRELibraryResultPages pages;
    pages.reset(total, [&](int64_t offset, int64_t limit) { return library.search(q, offset, limit, total); });
    constexpr int64_t rows_shown = 30;
    // A screenful at a time over the first thousand rows, then jumps across the whole list.
    for (int64_t top = 0; top < 1000; top += rows_shown)
        for (int64_t row = top; row < top + rows_shown; ++row) pages.row(row);
    for (int64_t top = 0; top < total; top += total / 50)
        for (int64_t row = top; row < top + rows_shown; ++row) pages.row(row);
    const double scrolled = status_kb("VmRSS:");
    std::printf("%.0f %.0f %.0f %.0f %zu\n", before, opened, scrolled, status_kb("VmHWM:"), pages.pagesHeld());
    std::fflush(stdout);
    std::_Exit(0);
}

// The probe runs before the benchmarks' main when the process is started for it.
const bool probe_started = [] {
    if (const char* path = std::getenv("VRE_LIBRARY_MEMORY_PROBE")) memory_probe(path);
    return true;
}();

void BM_PanelMemory(benchmark::State& state) {
    large_library();
    int fds[2];
    if (::pipe(fds) != 0) return state.SkipWithError("no pipe");
    std::string out;
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::setenv("VRE_LIBRARY_MEMORY_PROBE", large_library_path().c_str(), 1);
            ::execl("/proc/self/exe", "vre_library_bench", static_cast<char*>(nullptr));
            std::_Exit(4);
        }
        ::close(fds[1]);
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the probe failed");
    }
    ::close(fds[0]);
    std::istringstream in(out);
    double before = 0, opened = 0, scrolled = 0, peak = 0, pages = 0;
    in >> before >> opened >> scrolled >> peak >> pages;
    state.counters["rss_start_MB"] = before / 1024;
    state.counters["rss_open_MB"] = opened / 1024;
    state.counters["rss_scrolled_MB"] = scrolled / 1024;
    state.counters["rss_peak_MB"] = peak / 1024;
    state.counters["pages_held"] = pages;
}
BENCHMARK(BM_PanelMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
