// corvane-bench-run: runs programs many times, interleaved so that the machine's slow and
// fast moments fall on every program alike, and prints per program the median wall time from
// fork to exit, the median CPU time, and the peak resident memory of the process.
//
//   corvane-bench-run [--no-warmup] RUNS JOB [JOB ...]
//     JOB: NAME DIR [--remove PATH] [--copy SRC DST] [--env NAME=VALUE] -- PROGRAM [ARG ...] ';'
//     PATH, SRC and DST are taken relative to DIR; removing and copying happen before each
//     run, outside the time. The program runs in DIR, its standard output thrown away and its
//     error output shown only when it fails.
//     Unless --no-warmup, one unrecorded round runs first.
//   corvane-bench-run --drop-indexes POOL
//     removes the pool's number indexes, so that the next open creates them.

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Job
{
    std::string name;
    std::string dir;
    std::vector<std::string> remove;
    std::vector<std::pair<std::string, std::string>> copy;
    std::vector<std::string> env;
    std::vector<std::string> argv;
    std::vector<double> wallMs, cpuMs, rssKb;
};

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "corvane-bench-run: %s\n", message.c_str());
    std::exit(2);
}

std::string inDir(const Job &job, const std::string &path)
{
    return fs::path(path).is_absolute() ? path : (fs::path(job.dir) / path).string();
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms(const timeval &t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

void runOnce(Job &job, bool record)
{
    for (const std::string &path : job.remove)
        fs::remove(inDir(job, path));
    for (const auto &[from, to] : job.copy)
        fs::copy_file(inDir(job, from), inDir(job, to), fs::copy_options::overwrite_existing);

    std::vector<char *> args;
    for (std::string &arg : job.argv)
        args.push_back(arg.data());
    args.push_back(nullptr);

    // The child's messages are kept aside and shown only when it fails.
    std::FILE *errors = std::tmpfile();
    if (!errors)
        die("cannot create a temporary file");
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0)
        die("cannot fork");
    if (pid == 0) {
        if (chdir(job.dir.c_str()) != 0)
            _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        for (std::string &setting : job.env)
            putenv(setting.data());
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            die("wait4 failed");
    }
    const double wall = nowMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::rewind(errors);
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, errors)) > 0)
            std::fwrite(buffer, 1, got, stderr);
        die(job.name + ": " + job.argv.front() + " failed (status " + std::to_string(status) + ")");
    }
    std::fclose(errors);
    if (!record)
        return;
    job.wallMs.push_back(wall);
    job.cpuMs.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    job.rssKb.push_back(static_cast<double>(usage.ru_maxrss));
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

int dropIndexes(const char *path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "DROP INDEX IF EXISTS pool_gnumber; DROP INDEX IF EXISTS hints_gn; VACUUM",
                        nullptr, nullptr, nullptr)
               != SQLITE_OK) {
        std::fprintf(stderr, "corvane-bench-run: %s: %s\n", path, sqlite3_errmsg(db));
        sqlite3_close(db);
        return 2;
    }
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--drop-indexes") == 0)
        return dropIndexes(argv[2]);
    int first = 1;
    const bool warmup = !(argc > 1 && std::strcmp(argv[1], "--no-warmup") == 0);
    if (!warmup)
        ++first;
    if (argc <= first)
        die("usage: corvane-bench-run [--no-warmup] RUNS JOB... (see the source)");
    const int runs = std::atoi(argv[first]);
    if (runs < 1)
        die("RUNS must be at least 1");

    std::vector<Job> jobs;
    for (int i = first + 1; i < argc;) {
        if (argc - i < 2)
            die("a job needs NAME and DIR");
        Job job;
        job.name = argv[i++];
        job.dir = argv[i++];
        while (i < argc && std::strcmp(argv[i], "--") != 0) {
            const std::string option = argv[i];
            if (option == "--remove" && i + 1 < argc) {
                job.remove.push_back(argv[i + 1]);
                i += 2;
            } else if (option == "--copy" && i + 2 < argc) {
                job.copy.emplace_back(argv[i + 1], argv[i + 2]);
                i += 3;
            } else if (option == "--env" && i + 1 < argc) {
                job.env.push_back(argv[i + 1]);
                i += 2;
            } else {
                die(job.name + ": unknown option " + option);
            }
        }
        if (i >= argc)
            die(job.name + ": no \"--\" before the program");
        ++i;
        while (i < argc && std::strcmp(argv[i], ";") != 0)
            job.argv.push_back(argv[i++]);
        ++i;
        if (job.argv.empty())
            die(job.name + ": no program");
        job.argv.front() = fs::absolute(job.argv.front()).string();
        jobs.push_back(std::move(job));
    }

    // One round unrecorded: it fills the file cache and the dynamic loader's caches.
    for (Job &job : jobs) {
        if (warmup)
            runOnce(job, false);
    }
    for (int round = 0; round < runs; ++round) {
        for (size_t k = 0; k < jobs.size(); ++k)
            runOnce(jobs[(k + static_cast<size_t>(round)) % jobs.size()], true);
    }

    std::printf("name\truns\twall_median_ms\twall_q1_ms\twall_q3_ms\twall_min_ms\tcpu_median_ms\t"
                "rss_median_kb\trss_max_kb\n");
    for (const Job &job : jobs) {
        std::printf("%s\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.0f\t%.0f\n", job.name.c_str(), runs,
                    quantile(job.wallMs, 0.5), quantile(job.wallMs, 0.25), quantile(job.wallMs, 0.75),
                    quantile(job.wallMs, 0.0), quantile(job.cpuMs, 0.5), quantile(job.rssKb, 0.5),
                    quantile(job.rssKb, 1.0));
    }
    return 0;
}
