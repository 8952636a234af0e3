#include "Platform/Workspace/SystemWorkspace.hpp"

#include "Platform/Bundle/PreferredLanguages.hpp"
#include "Platform/Bundle/PropertyList.hpp"
#include "Platform/Dispatch/ProcessExitSource.hpp"
#include "Platform/Workspace/X11ActiveWindow.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace tavrix::workspace {

namespace {

bool isTrue(const PropertyList& plist, const char* key) {
    if (auto b = plist.boolean(key)) return *b;
    const std::string* s = plist.string(key);
    return s && (*s == "true" || *s == "1" || *s == "YES");
}

std::optional<std::string> nonEmpty(const PropertyList& plist, const char* key) {
    const std::string* s = plist.string(key);
    if (!s || s->empty()) return std::nullopt;
    return *s;
}

std::optional<std::string> readTrimmed(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

std::optional<std::string> firstExisting(const std::vector<fs::path>& candidates) {
    std::error_code ec;
    for (auto& c : candidates)
        if (fs::is_regular_file(c, ec)) return c.string();
    return std::nullopt;
}

// Only well-formed absolute URLs go to the opener; nothing it could read as an option.
bool isOpenableURL(std::string_view url) {
    if (url.empty() || url.size() > 8192 || url.front() == '-') return false;
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string readSmallFile(const fs::path& path, size_t limit = 64 * 1024) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return text;
}

// [Application] name=<id> of a Flatpak sandbox's info file.
std::string flatpakApplicationID(const std::string& info) {
    std::istringstream in(info);
    std::string line;
    bool inApplication = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') inApplication = line == "[Application]";
        else if (inApplication && line.starts_with("name=")) return line.substr(5);
    }
    return {};
}

// A snap's processes run in a cgroup "snap.<name>.<app>..." and from /snap/<name>/.
std::string snapName(const std::string& cgroup, const std::string& executable) {
    for (size_t at = cgroup.find("/snap."); at != std::string::npos; at = cgroup.find("/snap.", at + 1)) {
        const size_t start = at + 6;
        const size_t dot = cgroup.find('.', start);
        if (dot != std::string::npos && dot > start) return cgroup.substr(start, dot - start);
    }
    if (executable.starts_with("/snap/")) {
        const size_t end = executable.find('/', 6);
        if (end != std::string::npos && end > 6) return executable.substr(6, end - 6);
    }
    return {};
}

// The watch lists at least this often, though no pid was handed out: a pid count come round
// within one interval, or outside the initial pid namespace a process under way at a listing,
// would pass unseen otherwise.
constexpr int listingEvery = 10;

// A /proc of another pid namespace names us otherwise than getpid() does, and its pids are not
// the ones loadavg counts.
bool showsOurPIDNamespace(int procFD) {
    char link[32];
    const ssize_t n = ::readlinkat(procFD, "self", link, sizeof link);
    if (n <= 0 || size_t(n) == sizeof link) return false;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(link, link + n, pid);
    return ec == std::errc() && end == link + n && pid == ::getpid();
}

// Its inode number is fixed by the kernel (PROC_PID_INIT_INO).
bool isInitialPIDNamespace(int procFD) {
    char link[32];
    const ssize_t n = ::readlinkat(procFD, "self/ns/pid", link, sizeof link);
    return n > 0 && std::string_view(link, size_t(n)) == "pid:[4026531836]";
}

} // namespace

PropertyList readInfoPlist(const std::string& path) {
    auto plist = readPropertyList(path);
    return plist ? std::move(plist.value()) : PropertyList{};
}

std::optional<std::string> enclosingBundlePath(std::string_view executablePath) {
    const fs::path exe(executablePath);
    const fs::path macOS = exe.parent_path();
    const fs::path contents = macOS.parent_path();
    const fs::path bundle = contents.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app")
        return std::nullopt;
    return bundle.string();
}

SystemWorkspace::SystemWorkspace() : SystemWorkspace(Options{}) {}

SystemWorkspace::SystemWorkspace(Options options)
    : options_(std::move(options)), processes_(options_.procRoot), languages_(systemPreferredLanguages()) {
    const char* home = std::getenv("HOME");
    if (options_.applicationFolders.empty()) {
        if (home) options_.applicationFolders.push_back(std::string(home) + "/Applications");
        options_.applicationFolders.push_back("/Applications");
    }
    IconTheme::Options icons;
    if (!options_.dataFolders) {
        options_.dataFolders = DesktopEntryIndex::dataFolders();
        if (home && home[0] == '/') icons.baseFolders.push_back(std::string(home) + "/.icons");
    }
    for (const auto& data : *options_.dataFolders) icons.baseFolders.push_back(data + "/icons");
    icons.unthemedFolders = icons.baseFolders;
    for (const auto& data : *options_.dataFolders) icons.unthemedFolders.push_back(data + "/pixmaps");
    if (options_.iconTheme) {
        icons.themeName = *options_.iconTheme;
    } else {
        const char* configHome = std::getenv("XDG_CONFIG_HOME");
        if (configHome && configHome[0] == '/') icons.themeName = configuredIconTheme(configHome);
        else if (home) icons.themeName = configuredIconTheme(std::string(home) + "/.config");
    }
    icons_ = std::make_unique<IconTheme>(std::move(icons));
    entries_ = DesktopEntryIndex::create(*options_.dataFolders, options_.log);
    entries_->startWatching();
}

SystemWorkspace::~SystemWorkspace() {
    stopWatchingProcesses();
    stopWatchingActiveWindow();
    std::vector<std::shared_ptr<dispatch::Source>> children;
    {
        std::lock_guard lock(childrenMutex_);
        children.swap(openerChildren_);
    }
    for (auto& s : children) s->cancel();
    queue_.sync([] {}); // a reaping handler under way finishes before the members go
}

std::optional<RunningApplication> SystemWorkspace::describe(pid_t pid) const {
    auto exe = processes_.executablePath(pid);
    if (!exe) return std::nullopt; // gone, or another user's
    RunningApplication app;
    app.pid = pid;
    app.executablePath = exe;
    app.bundlePath = enclosingBundlePath(*exe);
    if (app.bundlePath) {
        const auto plist = readInfoPlist(*app.bundlePath + "/Contents/Info.plist");
        app.bundleIdentifier = nonEmpty(plist, "CFBundleIdentifier");
        app.localizedName = nonEmpty(plist, "CFBundleDisplayName");
        if (!app.localizedName) app.localizedName = nonEmpty(plist, "CFBundleName");
        app.activationPolicy = isTrue(plist, "LSBackgroundOnly") ? ActivationPolicy::prohibited
                               : isTrue(plist, "LSUIElement")    ? ActivationPolicy::accessory
                                                                 : ActivationPolicy::regular;
    } else {
        const ProcessNames names = processNames(pid, *exe);
        if (const auto entry = entryFor(pid, names)) {
            app.bundleIdentifier = entry->id;
            app.localizedName = entry->localizedName(preferredLanguages());
            app.bundlePath = entry->path;
            app.activationPolicy = entry->noDisplay ? ActivationPolicy::accessory : ActivationPolicy::regular;
        }
        if (!app.localizedName && !names.commandName.empty()) app.localizedName = names.commandName;
    }
    if (!app.localizedName) app.localizedName = processes_.commandName(pid);
    app.isActive = activePID_.load() == pid;
    return app;
}

ProcessNames SystemWorkspace::processNames(pid_t pid, const std::string& executable) const {
    const fs::path dir = fs::path(options_.procRoot) / std::to_string(pid);
    ProcessNames names;
    names.executablePath = executable;
    const std::string cmdline = readSmallFile(dir / "cmdline", 4096);
    names.argv0 = cmdline.substr(0, cmdline.find('\0'));
    names.commandName = processes_.commandName(pid).value_or("");
    names.flatpakID = flatpakApplicationID(readSmallFile(dir / "root/.flatpak-info"));
    names.snapName = snapName(readSmallFile(dir / "cgroup"), executable);
    return names;
}

std::shared_ptr<const DesktopEntry> SystemWorkspace::entryFor(pid_t pid, const ProcessNames& names) const {
    if (names.flatpakID.empty() && names.snapName.empty()) {
        std::string streamEntry;
        {
            std::lock_guard lock(stateMutex_);
            if (auto it = streamEntries_.find(pid); it != streamEntries_.end()) streamEntry = it->second;
        }
        if (!streamEntry.empty())
            if (auto entry = entries_->entry(streamEntry)) return entry;
    }
    return entries_->entryForProcess(names);
}

std::vector<std::string> SystemWorkspace::preferredLanguages() const {
    std::lock_guard lock(stateMutex_);
    return languages_;
}

void SystemWorkspace::setPreferredLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(stateMutex_);
    if (languages_ == languages) return;
    languages_ = std::move(languages);
    ++namesGeneration_;
}

std::optional<RunningApplication> SystemWorkspace::applicationForStream(pid_t pid, const StreamNames& stream) {
    {
        // Described before it ran the program that plays, maybe.
        std::lock_guard lock(describedMutex_);
        described_.erase(pid);
        if (restated_.size() < 256)
            restated_.insert(pid);
        else
            restatedAll_ = true;
    }
    const auto entry = entries_->entryForStream(stream);
    if (!entry) return std::nullopt;
    {
        std::lock_guard lock(stateMutex_);
        // Processes that are gone leave their notes behind; they go when the notes pile up.
        if (streamEntries_.size() >= 256)
            std::erase_if(streamEntries_, [&](const auto& note) { return !processes_.executablePath(note.first); });
        std::string& note = streamEntries_[pid];
        if (note != entry->id) ++namesGeneration_;
        note = entry->id;
    }
    auto app = describe(pid);
    if (!app || app->bundleIdentifier != entry->id) return std::nullopt;
    return app;
}

bool SystemWorkspace::startWatchingActiveWindow(const char* displayName) {
    if (activeWindow_) return true;
    activeWindow_ = X11ActiveWindow::open(displayName, queue_, [this](std::optional<pid_t> pid) {
        activePID_ = pid.value_or(0);
        if (!pid) return;
        if (auto app = describe(*pid)) {
            app->isActive = true;
            post({WorkspaceEvent::didActivateApplication, app});
        }
    });
    if (!activeWindow_) return false;
    activePID_ = activeWindow_->activePID().value_or(0);
    return true;
}

void SystemWorkspace::stopWatchingActiveWindow() {
    if (!activeWindow_) return;
    activeWindow_.reset();
    queue_.sync([] {}); // no announcement is under way once this returns
    activePID_ = 0;
}

std::vector<RunningApplication> SystemWorkspace::runningApplications() const {
    const std::vector<pid_t> pids = processes_.processIDs();
    const pid_t active = activePID_.load();
    std::vector<RunningApplication> apps;
    std::lock_guard lock(describedMutex_);
    // A change from here on counts again, so the next call reads afresh what this one mixes.
    if (const auto key = namesKey(); key != describedGeneration_) {
        described_.clear();
        describedGeneration_ = key;
    }
    std::map<pid_t, std::optional<RunningApplication>> seen;
    for (pid_t pid : pids) {
        auto known = described_.find(pid);
        auto app = known != described_.end() ? std::move(known->second) : describe(pid);
        if (app) {
            apps.push_back(*app);
            apps.back().isActive = pid == active;
        }
        seen.emplace(pid, std::move(app));
    }
    described_.swap(seen);
    return apps;
}

std::optional<RunningApplication> SystemWorkspace::runningApplication(pid_t pid) const {
    if (pid <= 0) return std::nullopt;
    {
        std::lock_guard lock(describedMutex_);
        if (auto known = described_.find(pid); known != described_.end() && describedGeneration_ == namesKey()) {
            auto app = known->second;
            if (app) app->isActive = activePID_.load() == pid;
            return app;
        }
    }
    return describe(pid);
}

std::optional<std::string> SystemWorkspace::applicationPath(std::string_view bundleIdentifier) const {
    if (auto entry = entries_->entry(bundleIdentifier)) return entry->path;
    std::error_code ec;
    for (auto& folder : options_.applicationFolders) {
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".app") continue;
            const auto plist = readInfoPlist((it->path() / "Contents/Info.plist").string());
            if (auto id = nonEmpty(plist, "CFBundleIdentifier"); id && *id == bundleIdentifier) return it->path().string();
        }
        ec.clear();
    }
    return std::nullopt;
}

std::optional<std::string> SystemWorkspace::iconPath(std::string_view applicationPath) const {
    const fs::path path(applicationPath);
    if (path.extension() == ".app") {
        const fs::path resources = path / "Contents/Resources";
        std::vector<fs::path> candidates;
        if (auto icon = nonEmpty(readInfoPlist((path / "Contents/Info.plist").string()), "CFBundleIconFile")) {
            const fs::path named = fs::path(*icon).filename();
            candidates.push_back(resources / named);
            for (const char* ext : {".png", ".svg"}) candidates.push_back(resources / (named.string() + ext));
        }
        for (const char* name : {"AppIcon.png", "AppIcon.svg"}) candidates.push_back(resources / name);
        return firstExisting(candidates);
    }
    if (path.extension() == ".desktop") {
        const auto entry = entries_->entryAtPath(applicationPath);
        return entry ? icons_->find(entry->icon) : std::nullopt;
    }
    // An executable outside any bundle or entry: an icon named like the program.
    const std::string name = path.filename().string();
    if (name.empty()) return std::nullopt;
    return icons_->find(name);
}

uint32_t SystemWorkspace::mainDisplayID() const {
    std::error_code ec;
    for (auto it = fs::directory_iterator(options_.drmRoot, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (readTrimmed(it->path() / "status") == "connected") return 1;
    return 0;
}

bool SystemWorkspace::isDisplayAsleep(uint32_t displayID) const {
    if (displayID == 0) return false;
    std::error_code ec;
    bool anyConnected = false;
    for (auto it = fs::directory_iterator(options_.drmRoot, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (readTrimmed(it->path() / "status") != "connected") continue;
        anyConnected = true;
        if (readTrimmed(it->path() / "dpms") == "On") return false;
    }
    return anyConnected;
}

bool SystemWorkspace::openURL(std::string_view url) {
    if (!isOpenableURL(url)) return false;
    return spawnOpener(std::string(url));
}

bool SystemWorkspace::revealFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(paths.front(), ec);
    if (ec) return false;
    const fs::path folder = fs::is_directory(absolute, ec) ? absolute : absolute.parent_path();
    return spawnOpener(folder.string()); // an absolute path never reads as an option
}

bool SystemWorkspace::spawnOpener(const std::string& argument) {
    std::string opener = options_.opener;
    char* argv[] = {opener.data(), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the opener when it exits; it hands the URL over and quits.
    auto watcher = dispatch::ProcessExitSource::create(child, queue_);
    if (!watcher) {
        waitpid(child, nullptr, WNOHANG);
        return true;
    }
    std::weak_ptr<dispatch::Source> weak = watcher;
    watcher->setEventHandler([this, child, weak] {
        waitpid(child, nullptr, 0);
        auto self = weak.lock();
        if (!self) return;
        self->cancel();
        std::lock_guard lock(childrenMutex_);
        std::erase(openerChildren_, self);
    });
    {
        std::lock_guard lock(childrenMutex_);
        openerChildren_.push_back(watcher);
    }
    watcher->resume();
    return true;
}

void SystemWorkspace::startWatchingProcesses(double intervalSeconds) {
    if (watchTimer_) return;
    watchTimer_ = dispatch::TimerSource::create(queue_);
    queue_.sync([this] {
        procFD_ = ::open(options_.procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (procFD_ >= 0) loadavgFD_ = ::openat(procFD_, "loadavg", O_RDONLY | O_CLOEXEC);
        if (!taskCounts() || !showsOurPIDNamespace(procFD_)) closeProcFolder();
        initialPIDNamespace_ = procFD_ >= 0 && isInitialPIDNamespace(procFD_);
        knownNamesKey_ = namesKey();
        listedCounts_ = taskCounts();
        ticksSinceListing_ = 0;
        listProcesses(knownListing_);
        known_.clear();
        for (const ListedProcess& listed : knownListing_)
            known_.push_back(watched(listed));
        std::lock_guard lock(describedMutex_);
        restated_.clear();
        restatedAll_ = false;
    });
    watchTimer_->setEventHandler([this] { compareProcessTable(); });
    watchTimer_->schedule(intervalSeconds, intervalSeconds, intervalSeconds / 4);
    watchTimer_->resume();
}

void SystemWorkspace::stopWatchingProcesses() {
    if (!watchTimer_) return;
    watchTimer_->cancel();
    watchTimer_.reset();
    queue_.sync([this] { closeProcFolder(); }); // no comparison is running once this returns
}

void SystemWorkspace::closeProcFolder() {
    for (int* fd : {&loadavgFD_, &procFD_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void SystemWorkspace::listProcesses(std::vector<ListedProcess>& into) const {
    into.clear();
    DIR* dir = opendir(options_.procRoot.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        pid_t pid = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (ec == std::errc() && end == name.data() + name.size() && pid > 0)
            into.push_back({pid, entry->d_ino});
    }
    closedir(dir);
    const auto byPID = [](const ListedProcess& a, const ListedProcess& b) { return a.pid < b.pid; };
    if (!std::is_sorted(into.begin(), into.end(), byPID)) std::sort(into.begin(), into.end(), byPID);
}

// The 22nd field of /proc/<pid>/stat, counted past the command name's closing parenthesis.
std::optional<std::uint64_t> SystemWorkspace::startTime(pid_t pid) const {
    const std::string stat = readSmallFile(fs::path(options_.procRoot) / std::to_string(pid) / "stat", 4096);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return std::nullopt;
    std::uint64_t ticks = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return ticks;
}

SystemWorkspace::WatchedProcess SystemWorkspace::watched(const ListedProcess& listed) const {
    return {listed, startTime(listed.pid), describedApplication(listed.pid)};
}

std::optional<RunningApplication> SystemWorkspace::describedApplication(pid_t pid) const {
    std::lock_guard lock(describedMutex_);
    if (const auto key = namesKey(); key != describedGeneration_) {
        described_.clear();
        describedGeneration_ = key;
    }
    auto known = described_.find(pid);
    if (known == described_.end()) known = described_.emplace(pid, describe(pid)).first;
    auto app = known->second;
    if (app) app->isActive = activePID_.load() == pid;
    return app;
}

void SystemWorkspace::forgetDescription(pid_t pid) const {
    std::lock_guard lock(describedMutex_);
    described_.erase(pid);
}

// loadavg reads "0.20 0.18 0.12 1/80 11206": the tasks running and all tasks, then the last pid,
// that of the reader's pid namespace whichever /proc it is read from. A read from its start
// makes the text again, at a quarter of the cost of opening it again.
std::optional<SystemWorkspace::TaskCounts> SystemWorkspace::taskCounts() const {
    if (loadavgFD_ < 0) return std::nullopt;
    char text[128];
    ssize_t n = ::pread(loadavgFD_, text, sizeof text, 0);
    while (n < 0 && errno == EINTR)
        n = ::pread(loadavgFD_, text, sizeof text, 0);
    if (n <= 0) return std::nullopt;
    const char* const end = text + n;
    const char* at = text;
    for (int field = 1; field < 4; ++field) {
        at = std::find(at, end, ' ');
        if (at == end) return std::nullopt;
        ++at;
    }
    at = std::find(at, end, '/');
    if (at == end) return std::nullopt;
    TaskCounts counts;
    const auto tasks = std::from_chars(at + 1, end, counts.tasks);
    if (tasks.ec != std::errc() || tasks.ptr == end || *tasks.ptr != ' ') return std::nullopt;
    const auto last = std::from_chars(tasks.ptr + 1, end, counts.lastPID);
    if (last.ec != std::errc() || counts.lastPID < 0 || (last.ptr != end && *last.ptr != '\n'))
        return std::nullopt;
    return counts;
}

// One lookup each of the folders of the processes whose end is told; a zombie's remains, as the
// listing shows it. A lookup costs about what two entries of a listing do, so past half of the
// table the listing is the cheaper.
bool SystemWorkspace::applicationsRemain() const {
    const auto isApplication = [](const WatchedProcess& process) { return process.app.has_value(); };
    if (2 * size_t(std::count_if(known_.begin(), known_.end(), isApplication)) > known_.size()) return false;
    for (const WatchedProcess& process : known_) {
        if (!process.app) continue;
        char name[16];
        *std::to_chars(name, name + sizeof name - 1, process.listed.pid).ptr = '\0';
        if (::faccessat(procFD_, name, F_OK, 0) != 0) return false;
    }
    return true;
}

// A quiet second costs reading loadavg, and outside the initial pid namespace the applications'
// lookups; one in which a pid was handed out, the listing.
void SystemWorkspace::compareProcessTable() {
    const std::uint64_t key = namesKey();
    std::set<pid_t> restated;
    bool restatedAll = key != knownNamesKey_;
    {
        std::lock_guard lock(describedMutex_);
        restated.swap(restated_);
        restatedAll = restatedAll || restatedAll_;
        restatedAll_ = false;
    }
    // No pid handed out since the last listing: no process began and none took a pid again, so
    // the listing holds but for ends. In the initial pid namespace every task's start hands out a
    // pid, so a task count that stays too tells that none ended (a zombie still counts, as it is
    // listed) and that none whose pid came just before the listing, too early to be listed, has
    // come since; elsewhere tasks outside the namespace move the count, and the applications'
    // folders are looked up. Another process's end is told to nobody, and its entry cannot be
    // taken for a new process's while no pid is handed out: the listing that a new pid brings, or
    // the next one due, drops it and its description.
    const std::optional<TaskCounts> counts = taskCounts();
    if (counts && listedCounts_ && counts->lastPID == listedCounts_->lastPID && restated.empty() &&
        !restatedAll && ticksSinceListing_ + 1 < listingEvery &&
        (initialPIDNamespace_ ? counts->tasks == listedCounts_->tasks : applicationsRemain())) {
        ++ticksSinceListing_;
        return;
    }
    listedCounts_ = counts;
    ticksSinceListing_ = 0;
    listProcesses(listing_);
    if (listing_ == knownListing_ && restated.empty() && !restatedAll) return;

    std::vector<WatchedProcess> now;
    now.reserve(listing_.size());
    std::vector<RunningApplication> gone, launched;
    const auto tellGone = [&](RunningApplication app) {
        app.isTerminated = true;
        app.isActive = activePID_.load() == app.pid;
        gone.push_back(std::move(app));
    };
    const auto ended = [&](WatchedProcess& process) {
        forgetDescription(process.listed.pid);
        if (process.app) tellGone(std::move(*process.app));
    };
    const auto began = [&](const ListedProcess& listed) {
        // What a list described under this pid since the last comparison may be of one that ended since.
        forgetDescription(listed.pid);
        now.push_back(watched(listed));
        if (now.back().app) launched.push_back(*now.back().app);
    };
    auto known = known_.begin();
    for (const ListedProcess& listed : listing_) {
        for (; known != known_.end() && known->listed.pid < listed.pid; ++known)
            ended(*known);
        if (known == known_.end() || known->listed.pid != listed.pid) {
            began(listed);
            continue;
        }
        WatchedProcess process = std::move(*known++);
        if (process.listed.inode != listed.inode) {
            // The kernel makes a folder again for the same process too; its start time tells.
            const auto started = startTime(listed.pid);
            if (started && process.started && *started != *process.started) {
                ended(process);
                began(listed);
                continue;
            }
            process.listed = listed;
        }
        if (restatedAll || restated.count(listed.pid)) {
            // Named otherwise now; one that could not be described before, or cannot now, comes or goes.
            auto app = describedApplication(listed.pid);
            if (app && !process.app) launched.push_back(*app);
            if (!app && process.app) tellGone(std::move(*process.app));
            process.app = std::move(app);
        }
        now.push_back(std::move(process));
    }
    for (; known != known_.end(); ++known)
        ended(*known);
    known_.swap(now);
    knownListing_.swap(listing_);
    knownNamesKey_ = key;
    for (auto& app : gone)
        post({WorkspaceEvent::didTerminateApplication, std::move(app)});
    for (auto& app : launched)
        post({WorkspaceEvent::didLaunchApplication, std::move(app)});
}

} // namespace tavrix::workspace
