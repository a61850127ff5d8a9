// Timings for the headless core, driven by bench/run.sh. Every figure it
// prints is measured here, in this run; run.sh turns them into ratios.
//
//   quenrith_bench generate ascii|arabic <bytes> <file>
//   quenrith_bench load <file> <repeats>      median LoadTips time, ns, fresh processes
//   quenrith_bench wc <file> <repeats> <copies>  median `wc -l` time per pass, ns
//   quenrith_bench read <file> <repeats>      median time to read it into fresh memory, ns
//   quenrith_bench peak <file>                peak memory of one load, bytes
//   quenrith_bench next <tips> <steps>        ns per step, in order and at random
//   quenrith_bench spawn <command> [args...]  one run of a command, its output
//                                             thrown away: wall ns and peak bytes

#include "core/next_tip.h"
#include "core/page_buffer.h"
#include "core/tip_line.h"
#include "core/tip_list.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quenrith;

namespace {

using Clock = std::chrono::steady_clock;

qint64 nsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Lines of 80 to 300 characters: a saying, "$" and a source, "*" and a
// narrator, CR LF after each, as the collection is written.
QByteArray makeLine(std::mt19937 &rng, bool arabic)
{
    static const char *const kLatin[] = {"the", "deeds",    "are",    "judged",   "by",       "intentions",
                                         "and", "every",    "person", "will",     "have",     "what",
                                         "he",  "intended", "mercy",  "patience", "knowledge"};
    static const char *const kArabic[] = {"إنما", "الأعمال", "بالنيات", "وإنما", "لكل",   "امرئ",
                                          "ما",   "نوى",     "الرحمة",  "الصبر", "العلم", "قلب"};
    const auto words = arabic ? std::size(kArabic) : std::size(kLatin);
    const auto word = [&] {
        const size_t i = rng() % words;
        return QString::fromUtf8(arabic ? kArabic[i] : kLatin[i]);
    };
    const qsizetype chars = 80 + qsizetype(rng() % 221);
    QString saying;
    while (saying.size() < chars - 30)
        saying += word() + u' ';
    QString line = saying.trimmed() + QStringLiteral("$") + word() + u' ' + QString::number(rng() % 7000)
                   + QStringLiteral("*") + word();
    while (line.size() < chars)
        line += u' ' + word();
    line.truncate(chars);
    return line.toUtf8() + "\r\n";
}

int generate(const char *kind, qint64 bytes, const char *path)
{
    const bool arabic = std::strcmp(kind, "arabic") == 0;
    std::mt19937 rng(20261213);
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QByteArray chunk;
    qint64 written = 0;
    while (written < bytes) {
        chunk += makeLine(rng, arabic);
        if (chunk.size() >= (1 << 20) || written + chunk.size() >= bytes) {
            if (out.write(chunk) != chunk.size())
                return 2;
            written += chunk.size();
            chunk.clear();
        }
    }
    return 0;
}

// Runs `work` once in each of `repeats` fresh child processes, as the
// program loads once in a fresh process: memory a parent had already used
// and freed would be cheaper to fill. Prints the median of what the
// children report.
template <class Work>
int medianOfFreshRuns(int repeats, Work work)
{
    std::vector<qint64> times;
    for (int i = 0; i < repeats; ++i) {
        int fds[2];
        if (::pipe(fds) != 0)
            return 2;
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            const qint64 ns = work();
            _exit(::write(fds[1], &ns, sizeof ns) == sizeof ns ? 0 : 3);
        }
        ::close(fds[1]);
        qint64 ns = -1;
        const bool got = ::read(fds[0], &ns, sizeof ns) == sizeof ns;
        ::close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!got || ns < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 2;
        times.push_back(ns);
    }
    std::printf("%lld\n", static_cast<long long>(median(times)));
    return 0;
}

// A small collection loaded first in each child, so that the code the load
// runs is already paged in, as it is in the program by the time it loads:
// what is timed is the work on the big file.
QString warmUpFile()
{
    static QTemporaryFile file;
    if (!file.isOpen() && file.open()) {
        file.write("warm$up*run\r\n");
        file.flush();
    }
    return file.fileName();
}

int load(const char *path, int repeats)
{
    const QString file = QString::fromLocal8Bit(path);
    const QString warm = warmUpFile();
    return medianOfFreshRuns(repeats, [&]() -> qint64 {
        {
            TipList small;
            if (!LoadTips(warm, small).ok())
                return -1;
        }
        TipList list;
        const auto t0 = Clock::now();
        const LoadResult r = LoadTips(file, list);
        const qint64 ns = nsSince(t0);
        return r.ok() && list.count() > 0 ? ns : -1;
    });
}

// Wall time of one `wc -l` run over `copies` names of the same file.
qint64 runWc(const char *path, int copies)
{
    std::vector<const char *> argv{"wc", "-l"};
    for (int i = 0; i < copies; ++i)
        argv.push_back(path);
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        execvp("wc", const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const qint64 ns = nsSince(t0);
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? ns : -1;
}

// `wc -l`'s own time for one pass over the file: one process reads the file
// `copies` times, so that starting the process (timed on an empty file and
// taken off) weighs little.
int wc(const char *path, int repeats, int copies)
{
    std::vector<qint64> times, empty;
    for (int i = 0; i < repeats; ++i) {
        const qint64 full = runWc(path, copies);
        const qint64 none = runWc("/dev/null", 1);
        if (full < 0 || none < 0)
            return 2;
        times.push_back(full);
        empty.push_back(none);
    }
    std::printf("%lld\n", static_cast<long long>((median(times) - median(empty)) / copies));
    return 0;
}

// What the loader cannot do without: the file read into fresh memory the
// way LoadTips reads it, nothing else.
int readOnly(const char *path, int repeats)
{
    const QByteArray warm = QFile::encodeName(warmUpFile());
    return medianOfFreshRuns(repeats, [&]() -> qint64 {
        {
            char buffer[64];
            const int fd = ::open(warm.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::read(fd, buffer, sizeof buffer) < 0)
                return -1;
            ::close(fd);
        }
        const auto t0 = Clock::now();
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return -1;
        // Into a block made as the loader makes it (page_buffer.h).
        PageBuffer bytes(qsizetype(st.st_size), true);
        bytes.prepare(bytes.capacity());
        qsizetype filled = 0;
        while (filled < qsizetype(st.st_size)) {
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(st.st_size - filled));
            if (got <= 0)
                return -1;
            filled += got;
        }
        ::close(fd);
        return nsSince(t0);
    });
}

qint64 statusField(const char *name)
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == name) {
            qint64 kb = 0;
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

int peak(const char *path)
{
    // The loader's code paged in first, as in load(): its pages are the
    // program's own, not the cost of this file.
    {
        TipList small;
        if (!LoadTips(warmUpFile(), small).ok())
            return 2;
    }
    // Reset the high-water mark so the peak below is this load's alone.
    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 before = statusField("VmHWM:");
    TipList list;
    if (!LoadTips(QString::fromLocal8Bit(path), list).ok())
        return 2;
    const qint64 after = statusField("VmHWM:");
    std::printf("%lld %lld\n", static_cast<long long>(before), static_cast<long long>(after));
    return 0;
}

int next(qint32 tips, qint64 steps)
{
    std::mt19937 rng(7);
    QByteArray bytes;
    for (qint32 i = 0; i < tips; ++i)
        bytes += makeLine(rng, i % 2 == 1);
    const TipList list = TipList::fromBytes(bytes);
    if (list.count() != tips)
        return 2;

    // The work of one "next tip": choose, decode, split. The sum keeps the
    // compiler from dropping it.
    qint64 sum = 0;
    qint32 index = 0;
    auto t0 = Clock::now();
    for (qint64 s = 0; s < steps; ++s) {
        index = nextOrderedIndex(index, list.count());
        sum += splitTipLine(list.item(index)).saying.size();
    }
    const double ordered = double(nsSince(t0)) / double(steps);

    TipRandom random;
    random.seed(11);
    t0 = Clock::now();
    for (qint64 s = 0; s < steps; ++s) {
        index = nextRandomIndex(random.next(), list.count());
        sum += splitTipLine(list.item(index)).saying.size();
    }
    const double atRandom = double(nsSince(t0)) / double(steps);
    std::printf("%.1f %.1f %lld\n", ordered, atRandom, static_cast<long long>(sum));
    return 0;
}

// One run of a command with its output thrown away: its wall time in ns and
// its peak resident memory in bytes, the kernel's figure (wait4). The child
// finds its start in QUENRITH_T0, in ns since the epoch, as
// startup_bench.cpp reads it for its stages.
int spawn(char **command)
{
    const auto epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    ::setenv("QUENRITH_T0", std::to_string(epoch).c_str(), 1);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const qint64 ns = nsSince(t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 2;
    std::printf("%lld %lld\n", static_cast<long long>(ns), static_cast<long long>(usage.ru_maxrss) * 1024);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "generate" && argc == 5)
        return generate(argv[2], std::atoll(argv[3]), argv[4]);
    if (cmd == "load" && argc == 4)
        return load(argv[2], std::atoi(argv[3]));
    if (cmd == "wc" && argc == 5)
        return wc(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (cmd == "read" && argc == 4)
        return readOnly(argv[2], std::atoi(argv[3]));
    if (cmd == "peak" && argc == 3)
        return peak(argv[2]);
    if (cmd == "next" && argc == 4)
        return next(std::atoi(argv[2]), std::atoll(argv[3]));
    if (cmd == "spawn" && argc >= 3)
        return spawn(argv + 2);
    std::fprintf(stderr, "usage: see the top of bench_core.cpp\n");
    return 1;
}
