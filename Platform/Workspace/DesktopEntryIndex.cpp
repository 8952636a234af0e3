/*
 * Finds the desktop entry that belongs to an id, a file path, a running process or an audio
 * stream. read() parses the entries under the data folders into a Snapshot with lookup maps.
 * Queries copy the shared pointer to it under the lock and then search without one, so a
 * replacement in between leaves them on the old data. After startWatching(), inotify events reach
 * drainEvents() on queue_, and the first change schedules one delayed reading, which swaps in a
 * new snapshot, raises generation_ and adds watches for new folders.
 */
#include "Platform/Workspace/DesktopEntryIndex.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace tavrix::workspace {

namespace {

// Counted from the first change and not extended by later ones; changes that come within it share
// one reading.
constexpr double rereadDelay = 0.25;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string baseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Programs that run another program named further on: their name says nothing of the
// application, and would claim every script they run.
bool isLauncher(const std::string& name) {
    // Names match exactly except for python, where any ending counts, so python3.11 is a launcher
    // too.
    static const std::set<std::string> launchers = {
        "sh", "bash", "dash", "zsh", "env", "flatpak", "snap", "perl", "ruby", "node", "java", "gjs", "mono", "wine", "xdg-open",
    };
    return launchers.count(name) || name.starts_with("python");
}

} // namespace

std::vector<std::string> DesktopEntryIndex::dataFolders() {
    return dataFolders([](const char* name) { return std::getenv(name); });
}

// Folders come in order of precedence, the user's own first, and read() lets the first entry of an
// id win. HOME is used only when XDG_DATA_HOME is unset or not absolute.
std::vector<std::string> DesktopEntryIndex::dataFolders(const std::function<const char*(const char*)>& lookup) {
    std::vector<std::string> folders;
    const char* dataHome = lookup("XDG_DATA_HOME");
    const char* home = lookup("HOME");
    if (dataHome && dataHome[0] == '/') folders.emplace_back(dataHome);
    else if (home && home[0] == '/') folders.push_back(std::string(home) + "/.local/share");
    const char* dirs = lookup("XDG_DATA_DIRS");
    const std::string list = dirs && dirs[0] ? dirs : "/usr/local/share/:/usr/share/";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        // Relative entries are invalid and ignored.
        if (!folder.empty() && folder[0] == '/') folders.push_back(std::move(folder));
        start = end + 1;
    }
    return folders;
}

// The first reading ends before anyone else holds the index, so snapshot_ is set without the lock.
// The index has to live in a shared_ptr, since its handlers are built on weak_from_this().
std::shared_ptr<DesktopEntryIndex> DesktopEntryIndex::create(std::vector<std::string> dataFolders, Log log) {
    if (!log) log = [](const std::string& line) { std::fprintf(stderr, "workspace: %s\n", line.c_str()); };
    auto index = std::make_shared<DesktopEntryIndex>(Passkey{}, std::move(dataFolders), std::move(log));
    index->snapshot_ = index->read();
    return index;
}

DesktopEntryIndex::DesktopEntryIndex(Passkey, std::vector<std::string> dataFolders, Log log)
    : dataFolders_(std::move(dataFolders)), log_(std::move(log)) {}

DesktopEntryIndex::~DesktopEntryIndex() {
    if (source_) source_->cancel();
    // A handler's own self may be the last reference, so this can run on queue_, where waiting for
    // the queue would mean waiting for itself.
    if (!queue_.isCurrent()) queue_.sync([] {}); // a reading under way ends before the descriptor goes
    if (inotify_ >= 0) close(inotify_);
}

std::shared_ptr<const DesktopEntryIndex::Snapshot> DesktopEntryIndex::read() const {
    auto s = std::make_shared<Snapshot>();
    std::set<std::string> taken; // ids found, including hidden ones
    std::set<std::string> reported;
    for (const auto& data : dataFolders_) {
        const fs::path apps = fs::path(data) / "applications";
        std::error_code ec;
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(apps, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->path().extension() == ".desktop" && it->is_regular_file(ec)) files.push_back(it->path());
        // Folder order is the file system's; sorted, the first of two equal ids is always the same.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const auto id = desktopEntryID(file.lexically_relative(apps).string());
            // The id is taken before the file is parsed, so an entry that is malformed or no
            // application also shuts out the same id in later folders.
            if (!id || !taken.insert(*id).second) continue;
            auto parsed = readDesktopEntry(file.string(), *id);
            if (!parsed) {
                if (parsed.error() == DesktopEntryProblem::notAnApplication) continue;
                // Told once, not again at every reading while the file stays as it is.
                const std::string line = "desktop entry " + file.string() + " skipped: " + toString(parsed.error());
                if (!reported_.count(line)) log_(line);
                reported.insert(line);
                continue;
            }
            if (parsed->hidden) continue;
            s->entries.push_back(std::make_shared<const DesktopEntry>(std::move(parsed.value())));
        }
    }
    // The messages of this reading replace those of the last, so one is logged again only if a
    // reading in between went by without it.
    reported_.swap(reported);
    // The order runs by data folder, then by path within it, and decides ties in bestForProgram().
    // The emplace calls below keep the first entry of an equal key.
    for (size_t order = 0; order < s->entries.size(); ++order) {
        const Indexed item{s->entries[order], order};
        const DesktopEntry& e = *item.entry;
        s->byID.emplace(e.id, item);
        s->byPath.emplace(e.path, item);
        if (!e.flatpakID.empty()) s->byFlatpak.emplace(e.flatpakID, item);
        std::set<std::string> programs;
        for (const auto* program : {&e.execProgram, &e.tryExec})
            if (auto name = baseName(*program); !name.empty() && !isLauncher(name)) programs.insert(name);
        for (const auto& name : programs) s->byProgramName[name].push_back(item);
        if (!e.startupWMClass.empty()) s->byWMClass[lower(e.startupWMClass)].push_back(item);
        // A snap's entries are named <snap>_<app>.desktop.
        std::string snap = e.snapName;
        // An id of "foo_bar" gives the snap foo when the entry does not name one itself.
        if (snap.empty() && e.id.find('_') != std::string::npos) snap = e.id.substr(0, e.id.find('_'));
        if (!snap.empty()) s->bySnap[snap].push_back(item);
    }
    return s;
}

std::shared_ptr<const DesktopEntryIndex::Snapshot> DesktopEntryIndex::current() const {
    std::lock_guard lock(m_);
    return snapshot_;
}

// The entry is shared, so the caller may keep it after the snapshot it came from has been
// replaced.
std::shared_ptr<const DesktopEntry> DesktopEntryIndex::entry(std::string_view id) const {
    const auto s = current();
    auto it = s->byID.find(std::string(id));
    return it == s->byID.end() ? nullptr : it->second.entry;
}

std::shared_ptr<const DesktopEntry> DesktopEntryIndex::entryAtPath(std::string_view path) const {
    const auto s = current();
    auto it = s->byPath.find(std::string(path));
    return it == s->byPath.end() ? nullptr : it->second.entry;
}

std::vector<std::shared_ptr<const DesktopEntry>> DesktopEntryIndex::entries() const { return current()->entries; }

// Gathers the entries that share a program name or window class with the process and takes the
// highest score, or null if none matches. An entry gathered twice does no harm: its second turn
// ties with the first and changes nothing.
std::shared_ptr<const DesktopEntry> DesktopEntryIndex::bestForProgram(const Snapshot& s, const ProcessNames& p) const {
    const std::string argv0Name = baseName(p.argv0), exeName = baseName(p.executablePath);
    std::vector<Indexed> candidates;
    auto collect = [&](const std::unordered_map<std::string, std::vector<Indexed>>& map, const std::string& key) {
        if (key.empty()) return;
        if (auto it = map.find(key); it != map.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    };
    collect(s.byProgramName, argv0Name);
    collect(s.byProgramName, exeName);
    collect(s.byWMClass, lower(argv0Name));
    collect(s.byWMClass, lower(exeName));
    collect(s.byWMClass, lower(p.commandName));

    auto names = [&](const std::string& program) {
        if (program.empty()) return 0;
        if (program[0] == '/' && (program == p.executablePath || program == p.argv0)) return 2;
        const std::string name = baseName(program);
        return !isLauncher(name) && (name == argv0Name || name == exeName) ? 1 : 0;
    };
    // A full path counts 2 and a file name 1, so Exec gives 12 or 6, TryExec 4 or 2, and the class
    // 1. Exec matched by name alone, 6, still beats TryExec by full path plus the class, 4 + 1 =
    // 5.
    auto score = [&](const DesktopEntry& e) {
        const std::string wmClass = lower(e.startupWMClass);
        const bool byClass = !wmClass.empty() && (wmClass == lower(argv0Name) || wmClass == lower(exeName) ||
                                                  wmClass == lower(p.commandName));
        // Exec before TryExec before the window class, each outweighing all that follow it at
        // their best; a full path before a name.
        return names(e.execProgram) * 6 + names(e.tryExec) * 2 + (byClass ? 1 : 0);
    };
    const Indexed* best = nullptr;
    int bestScore = 0;
    for (const auto& c : candidates) {
        const int sc = score(*c.entry);
        // At equal scores an entry without noDisplay beats one with it, even if it comes later; if
        // they agree in that, the lower order wins.
        const bool better = !best || sc > bestScore ||
                            (sc == bestScore && ((best->entry->noDisplay && !c.entry->noDisplay) ||
                                                 (best->entry->noDisplay == c.entry->noDisplay && c.order < best->order)));
        if (sc > 0 && better) {
            best = &c;
            bestScore = sc;
        }
    }
    return best ? best->entry : nullptr;
}

// Sandbox names come before program names. A Flatpak id is tried as an entry id, then as
// X-Flatpak, and if neither is found the search goes on; a snap found in the index ends it.
std::shared_ptr<const DesktopEntry> DesktopEntryIndex::entryForProcess(const ProcessNames& process) const {
    const auto s = current();
    if (!process.flatpakID.empty()) {
        if (auto it = s->byID.find(process.flatpakID); it != s->byID.end()) return it->second.entry;
        if (auto it = s->byFlatpak.find(process.flatpakID); it != s->byFlatpak.end()) return it->second.entry;
    }
    if (!process.snapName.empty())
        if (auto it = s->bySnap.find(process.snapName); it != s->bySnap.end()) {
            // Of a snap's applications the one whose program runs, else the first shown.
            const auto& all = it->second;
            for (const auto& item : all)
                if (!item.entry->execProgram.empty() && baseName(item.entry->execProgram) == baseName(process.argv0))
                    return item.entry;
            // front() exists, because a list in bySnap is only ever made by adding an entry to it.
            auto shown = std::find_if(all.begin(), all.end(), [](const Indexed& i) { return !i.entry->noDisplay; });
            return shown != all.end() ? shown->entry : all.front().entry;
        }
    return bestForProgram(*s, process);
}

std::shared_ptr<const DesktopEntry> DesktopEntryIndex::entryForStream(const StreamNames& stream) const {
    const auto s = current();
    for (const auto* id : {&stream.portalAppID, &stream.applicationID}) {
        if (id->empty()) continue;
        if (auto it = s->byID.find(*id); it != s->byID.end()) return it->second.entry;
        if (auto it = s->byFlatpak.find(*id); it != s->byFlatpak.end()) return it->second.entry;
    }
    // Passed as argv0, the binary can match as a full path or by its file name. The other fields
    // stay empty, and collect skips empty keys.
    if (stream.processBinary.empty()) return nullptr;
    ProcessNames asProcess;
    asProcess.argv0 = stream.processBinary;
    return bestForProgram(*s, asProcess);
}

bool DesktopEntryIndex::startWatching() {
    if (inotify_ >= 0) return true;
    // Non-blocking, because drainEvents() reads until nothing is left; otherwise its last read
    // would hold up queue_.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    source_ = dispatch::FDSource::forReading(inotify_, queue_);
    if (!source_) return false;
    // The index holds the source, so a strong reference here would form a cycle and keep the index
    // alive.
    source_->setEventHandler([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->drainEvents();
    });
    // Done on queue_, where the later calls run too, so dataWatches_ goes without a lock. The
    // watches are in place before resume() lets events in.
    queue_.sync([this] { addWatches(); });
    source_->resume();
    return true;
}

// Every applications folder and its subfolders, and each data folder for an applications/ that
// appears. Adding a folder watched already changes nothing, so this runs again after each reading.
void DesktopEntryIndex::addWatches() {
    constexpr uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB;
    for (const auto& data : dataFolders_) {
        // The descriptor is remembered so that drainEvents() can tell a data folder's events from
        // the others. A folder that does not exist gives -1 and is left out.
        const int wd = inotify_add_watch(inotify_, data.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR);
        if (wd >= 0) dataWatches_.insert(wd);
        const fs::path apps = fs::path(data) / "applications";
        std::error_code ec;
        // If the folder is created later, the data folder's watch reports it, and the reading that
        // follows calls this method again.
        if (!fs::is_directory(apps, ec)) continue;
        inotify_add_watch(inotify_, apps.c_str(), changes | IN_ONLYDIR);
        for (auto it = fs::recursive_directory_iterator(apps, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec)) inotify_add_watch(inotify_, it->path().c_str(), changes | IN_ONLYDIR);
    }
}

void DesktopEntryIndex::drainEvents() {
    alignas(inotify_event) char buffer[8192];
    bool changed = false;
    ssize_t n = 0;
    while ((n = ::read(inotify_, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Of a data folder only its applications/ matters; the rest of it changes all day.
            if (dataWatches_.count(event->wd) && (event->len == 0 || std::string_view(event->name) != "applications"))
                continue;
            // The kind of change does not matter, as read() starts from nothing. An overflow of
            // the inotify queue arrives with wd -1, passes the test above and so leads to a
            // reading too.
            changed = true;
        }
    }
    if (!changed || rereadPending_) return;
    rereadPending_ = true;
    queue_.asyncAfter(rereadDelay, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->rereadPending_ = false;
        // Done before taking the lock, so queries go on with the old snapshot while files are
        // parsed.
        auto fresh = self->read();
        {
            std::lock_guard lock(self->m_);
            self->snapshot_ = std::move(fresh);
        }
        // Raised only after the swap, so whoever acts on the new number finds the new snapshot.
        ++self->generation_;
        self->addWatches();
    });
}

} // namespace tavrix::workspace
