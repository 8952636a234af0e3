// The mixer's rows: one per application, with every helper process gathered under the
// application that owns it, the System row for whatever no application claims.

#include "Tavrix/Devices/AudioProcessManager.hpp"

#include "Platform/Text/ValidUTF8.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string_view>

namespace tavrix {

namespace sel = coreaudio::selector;

namespace {

// Longer forms stand before the shorter ones they end in, so com.x.app.helper.gpu is first tried
// as com.x.app; cutting .gpu alone would leave com.x.app.helper.
constexpr std::array<std::string_view, 11> helperBundleIDSuffixes = {
    ".helper.renderer", ".helper.gpu", ".helper.plugin", ".helper.alerts", ".helper.eh", ".helper.np",
    ".helper", ".audioservice", ".xpc", ".webcontent", ".gpu"};

// Links helper identifiers that share a prefix to the applications that may own them. The parents
// stand in order of preference, and the first one that is running wins.
struct HelperPrefixParents {
    std::string_view prefix;
    std::array<std::string_view, 3> parents; // empty entries unused
};

// Prefixes and parents must be lower case, since they are compared with a lowered identifier and
// with the keys of byBundleID. Each prefix ends in a dot, so it matches only identifiers below it:
// com.spotify.client.x does, com.spotify.client does not.
constexpr std::array<HelperPrefixParents, 17> helperPrefixParentTable = {{
    {"us.zoom.", {"us.zoom.xos", "us.zoom.workplace"}},
    {"com.google.chrome.", {"com.google.chrome", "com.google.chrome.canary", "com.google.chrome.beta"}},
    {"com.vivaldi.vivaldi.", {"com.vivaldi.vivaldi"}},
    {"com.brave.browser.", {"com.brave.browser", "com.brave.browser.beta", "com.brave.browser.nightly"}},
    {"com.microsoft.edgemac.", {"com.microsoft.edgemac", "com.microsoft.edgemac.beta"}},
    {"company.thebrowser.", {"company.thebrowser.browser", "company.thebrowser.dia"}},
    {"com.hnc.discord.", {"com.hnc.discord", "com.hnc.discordptb", "com.hnc.discordcanary"}},
    {"com.tinyspeck.slackmacgap.", {"com.tinyspeck.slackmacgap"}},
    {"com.microsoft.vscode.", {"com.microsoft.vscode"}},
    {"com.microsoft.vscodeinsiders.", {"com.microsoft.vscodeinsiders"}},
    {"ru.keepcoder.telegram.", {"ru.keepcoder.telegram"}},
    {"org.telegram.desktop.", {"org.telegram.desktop"}},
    {"com.google.antigravity.", {"com.google.antigravity", "com.google.antigravity-ide"}},
    {"com.spotify.client.", {"com.spotify.client"}},
    {"com.operasoftware.opera.", {"com.operasoftware.opera", "com.operasoftware.operagx"}},
    {"org.mozilla.firefox.", {"org.mozilla.firefox", "org.mozilla.firefoxdeveloperedition"}},
    {"com.apple.safari.", {"com.apple.safari", "com.apple.safaritechnologypreview"}},
}};

constexpr std::string_view systemDisplayName = "System";

// One row while it is being gathered. Ids are appended in the order the objects arrive, and info
// hands out sorted copies, so a row does not change when only the order of the system's list does.
struct Bucket {
    std::string appKey;
    std::string displayName;
    std::optional<std::string> bundlePath;
    bool isSystemGroup = false;
    bool isRunningOutput = false;
    bool isRunningInput = false;
    bool isRecentlyActive = false;
    std::vector<std::uint32_t> oids;
    std::vector<std::int32_t> pids;

    AudioAppInfo info() const {
        // The path stays bytes for reaching the bundle; the row carries a copy that can be sent.
        const auto shownPath = bundlePath ? std::optional(text::validUTF8(*bundlePath)) : std::nullopt;
        AudioAppInfo a{appKey, displayName, shownPath, isSystemGroup, isRunningOutput, isRunningInput,
                       isRecentlyActive, oids, pids};
        std::sort(a.processObjectIDs.begin(), a.processObjectIDs.end());
        std::sort(a.pids.begin(), a.pids.end());
        return a;
    }
};

std::string lower(std::string_view s) { return unicodeLowercased(s); }

const RunningApplication* findApp(const std::unordered_map<std::string, RunningApplication>& map,
                                  const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A regular application takes precedence over an accessory with the same identifier. The key must
// already be lower case, as the index keys are.
const RunningApplication* findByBundleID(const RunningAppsContext& context, const std::string& lowerKey) {
    if (const auto* app = findApp(context.regular.byBundleID, lowerKey)) return app;
    return findApp(context.accessory.byBundleID, lowerKey);
}

// A flag that cannot be read counts as not running.
bool isRunningFlag(AudioObjectID object, coreaudio::Selector selector) {
    auto v = audioObjectUInt32(object, selector, coreaudio::scope::global);
    return v && *v != 0;
}

std::string nameOrKey(const std::optional<std::string>& name, const std::string& key) {
    return name && !name->empty() ? *name : key;
}

/// A localized, case-insensitive order of display names.
class DisplayNameOrder {
public:
    DisplayNameOrder() {
        // The POSIX locale's collation orders all capitals before all small letters; the root
        // collation is the neutral choice there.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty())
            locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(locale, status));
        // Without a collator, less compares the lowered strings, so sorting still works.
        if (U_FAILURE(status)) collator_.reset();
        // Secondary strength ignores case but keeps accents apart: Zoom and zoom compare equal,
        // while e and é do not.
        if (collator_) collator_->setStrength(icu::Collator::SECONDARY);
    }
    bool less(const std::string& a, const std::string& b) const {
        if (!collator_) return lower(a) < lower(b);
        UErrorCode status = U_ZERO_ERROR;
        auto r = collator_->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), status);
        return U_SUCCESS(status) ? r == UCOL_LESS : lower(a) < lower(b);
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

} // namespace

// Goes from strong evidence to weak and returns at the first match: process ancestry, the
// responsible process, the bundle around the executable, then the identifier, which is tried
// exactly, by longest prefix, by helper suffix and by the prefix table. With no match, the caller
// turns to resolveFallbackIdentity.
std::optional<RunningApplication> AudioProcessManager::attributeToRegularApplication(
    std::int32_t pid, const std::string& bundleID, const RunningAppsContext& context) {
    if (auto app = attribution_.regularApplication(pid, context)) return app;

    bool foreignResponsible = false;
    if (auto r = attribution_.responsibleProcess(pid)) {
        if (auto app = attribution_.regularApplication(*r, context)) return app;
        if (auto app = attribution_.regularApplicationForExecutableOf(*r, context)) return app;
        // Another process is responsible, but neither it nor its bundle leads to a regular
        // application. The WebKit rule at the end must know this.
        foreignResponsible = true;
    }
    if (auto app = attribution_.regularApplicationForExecutableOf(pid, context)) return app;

    const std::string b = lower(bundleID);
    // The remaining tests all work on the identifier, so without one there is nothing left to try.
    if (b.empty()) return std::nullopt;
    const auto& byID = context.regular.byBundleID;
    if (const auto* app = findApp(byID, b)) return *app;

    const RunningApplication* longest = nullptr;
    std::size_t longestLength = 0;
    // The longest dotted prefix wins: for com.a.b.helper, com.a.b beats com.a. The test for the
    // dot keeps com.a.bc from being claimed by com.a.b.
    for (const auto& app : context.regular.apps) {
        const std::string a = lower(app.bundleIdentifier.value_or(""));
        if (a.empty() || a.size() <= longestLength) continue;
        if (b.size() > a.size() && b.starts_with(a) && b[a.size()] == '.') {
            longest = &app;
            longestLength = a.size();
        }
    }
    if (longest) return *longest;

    for (auto suffix : helperBundleIDSuffixes) {
        if (!b.ends_with(suffix)) continue;
        // A remainder that matches no running application does not end the loop, as a shorter
        // suffix further down may still lead to one.
        if (const auto* app = findApp(byID, b.substr(0, b.size() - suffix.size()))) return *app;
    }
    for (const auto& row : helperPrefixParentTable) {
        if (!b.starts_with(row.prefix)) continue;
        for (auto parent : row.parents)
            if (!parent.empty())
                if (const auto* app = findApp(byID, std::string(parent))) return *app;
    }
    // WebKit's helper processes serve any application that shows web content, so their identifier
    // alone points to Safari only when no other process was named as responsible. Otherwise
    // another application's sound would appear under Safari.
    if (b.starts_with("com.apple.webkit.") && !foreignResponsible) {
        if (const auto* app = findApp(byID, "com.apple.safari")) return *app;
        if (const auto* app = findApp(byID, "com.apple.safaritechnologypreview")) return *app;
    }
    return std::nullopt;
}

// Builds the rows anew on each call; only the identity caches and the recency tracker carry over.
// Buckets are keyed by application key, and the order of the steps sets their authority: rows from
// live processes come first, and the later steps add a row only where the key is not yet present.
AudioProcessManager::RunningApps AudioProcessManager::runningAudioApps(const std::map<std::string, AppMixerRule>& rules,
                                                                       double now) {
    // 1. Preparation.
    const std::int32_t ownPID = deps_.ownPID();
    const auto objects = audioObjectIDArray(coreaudio::systemObject, sel::processObjects, coreaudio::scope::global);
    RunningAppsContext context = attribution_.makeRunningAppsContext();
    {
        const std::set<AudioObjectID> listed(objects.begin(), objects.end());
        // Dropping objects that are no longer listed keeps the cache from growing past the current
        // list.
        std::erase_if(procMetaCache_, [&](const auto& e) { return !listed.count(e.first); });
    }
    std::map<std::string, Bucket> buckets;
    auto ruleFor = [&](const std::string& key) -> const AppMixerRule* {
        auto it = rules.find(key);
        return it == rules.end() ? nullptr : &it->second;
    };
    auto isCustomized = [&](const std::string& key) {
        const auto* r = ruleFor(key);
        return r && r->isCustomized();
    };

    // 2. Each process object, attributed to an application or to the System row.
    for (AudioObjectID object : objects) {
        auto pid = audioObjectInt32(object, sel::processPID, coreaudio::scope::global);
        // An object whose pid cannot be read is skipped. Our own processes are left out twice
        // over, here by pid and below by bundle identifier, which also catches those running under
        // another pid.
        if (!pid || *pid == ownPID) continue;
        const std::string bundleID =
            audioObjectString(object, sel::processBundleID, coreaudio::scope::global).value_or("");
        if (AppIdentity::isSelfBundleIdentifier(bundleID)) continue;
        const bool isOut = isRunningFlag(object, sel::processIsRunningOutput);
        const bool isIn = isRunningFlag(object, sel::processIsRunningInput);

        std::optional<ResolvedAppIdentity> identity;
        bool fromCache = false;
        // A cached identity holds only while the object has the same pid and its application is
        // still in the snapshot. FaceTime and command-line keys are exempt from the second
        // condition, since they can name a process for which no running application exists.
        if (auto it = procMetaCache_.find(object);
            it != procMetaCache_.end() && it->second.pid == *pid && it->second.appKey) {
            const std::string key = lower(*it->second.appKey);
            if (context.regular.byBundleID.count(key) || context.accessory.byBundleID.count(key) ||
                key == lower(ProcessAttribution::faceTimeAppKey) ||
                key.starts_with(ProcessAttribution::cliAppKeyPrefix)) {
                fromCache = true;
                if (it->second.displayName)
                    identity = ResolvedAppIdentity{*it->second.appKey, *it->second.displayName, it->second.bundlePath};
            }
        }
        if (!fromCache) {
            auto app = attributeToRegularApplication(*pid, bundleID, context);
            // An application without an identifier offers no key for a row, so the process goes to
            // the fallback instead.
            if (app && app->bundleIdentifier && !app->bundleIdentifier->empty()) {
                identity = ResolvedAppIdentity{*app->bundleIdentifier, nameOrKey(app->localizedName, *app->bundleIdentifier),
                                               app->bundlePath};
            } else {
                identity = attribution_.resolveFallbackIdentity(*pid, bundleID, isOut || isIn, rules, context);
            }
            // Only a found identity is cached. A process in the System row is attributed afresh on
            // each call, so it can move to a row of its own once it becomes active or its owner
            // appears.
            if (identity)
                procMetaCache_[object] = CachedProcMeta{*pid, identity->appKey, identity->displayName, identity->bundlePath};
        }

        const std::string key = identity ? identity->appKey : std::string(AudioAppInfo::systemGroupKey);
        // try_emplace leaves an existing bucket untouched: the first process sets the name, and
        // later ones add their flags and ids, and a bundle path if there was none.
        auto [it, inserted] = buckets.try_emplace(key);
        Bucket& bucket = it->second;
        if (inserted) {
            bucket.appKey = key;
            bucket.displayName = identity ? identity->displayName : std::string(systemDisplayName);
            bucket.bundlePath = identity ? identity->bundlePath : std::nullopt;
            bucket.isSystemGroup = !identity;
        } else if (identity && !bucket.bundlePath) {
            bucket.bundlePath = identity->bundlePath;
        }
        bucket.isRunningOutput = bucket.isRunningOutput || isOut;
        bucket.isRunningInput = bucket.isRunningInput || isIn;
        bucket.oids.push_back(object);
        bucket.pids.push_back(*pid);
    }

    // 3. Running applications the user has customized, even while silent.
    for (const auto* half : {&context.regular, &context.accessory}) {
        for (const auto& app : half->apps) {
            const std::string id = app.bundleIdentifier.value_or("");
            if (id.empty() || AppIdentity::isSelfBundleIdentifier(id) ||
                ProcessAttribution::isIgnoredSystemBundleID(id) || buckets.count(id) || !isCustomized(id))
                continue;
            Bucket b;
            b.appKey = id;
            b.displayName = nameOrKey(app.localizedName, id);
            b.bundlePath = app.bundlePath;
            buckets.emplace(id, std::move(b));
        }
    }

    // 4. Pinned rules, running or not.
    for (const auto& [key, rule] : rules) {
        // A pinned System key is left to step 6, which marks the row as the system group; a bucket
        // made here would lack that mark.
        if (!rule.effectivePinned() || key == AudioAppInfo::systemGroupKey || buckets.count(key) ||
            AppIdentity::isSelfBundleIdentifier(key))
            continue;
        Bucket b;
        b.appKey = key;
        const std::string ruleName = rule.displayName.empty() ? key : rule.displayName;
        // A running application supplies its own path and current name. Otherwise the path is
        // looked up by identifier and the name comes from the rule, or from the key if the rule
        // has none, so the row exists even when no path is found.
        if (const auto* app = findByBundleID(context, lower(key))) {
            b.bundlePath = app->bundlePath ? app->bundlePath : attribution_.pinnedBundlePath(key);
            b.displayName = app->localizedName ? *app->localizedName : ruleName;
        } else {
            b.bundlePath = attribution_.pinnedBundlePath(key);
            b.displayName = ruleName;
        }
        buckets.emplace(key, std::move(b));
    }

    // 5. Applications that stopped a moment ago stay listed.
    std::vector<AudioAppInfo> live;
    for (const auto& [key, bucket] : buckets) live.push_back(bucket.info());
    // The tracker is given the rows as they stand before any sticky row is added, so rows listed
    // only for recency in this call are not fed back to it.
    auto recency = recencyTracker_.update(live, now);
    for (const auto& [key, entry] : recency.stickyEntries) {
        if (auto it = buckets.find(key); it != buckets.end()) {
            Bucket& bucket = it->second;
            // The mark means stopped but recent, so a row that is running now does not carry it.
            bucket.isRecentlyActive = !(bucket.isRunningOutput || bucket.isRunningInput);
            if (!bucket.bundlePath) bucket.bundlePath = entry.bundlePath;
            continue;
        }
        Bucket b;
        b.appKey = key;
        const auto* app = findByBundleID(context, lower(key));
        // The name and path of the running application are preferred; the tracker's entry covers
        // one that has quit since.
        b.displayName = app && app->localizedName ? *app->localizedName : entry.displayName;
        b.bundlePath = app && app->bundlePath ? app->bundlePath : entry.bundlePath;
        b.isRecentlyActive = true;
        buckets.emplace(key, std::move(b));
    }

    // 6. The System row is always there.
    if (!buckets.count(std::string(AudioAppInfo::systemGroupKey))) {
        Bucket b;
        b.appKey = AudioAppInfo::systemGroupKey;
        b.displayName = systemDisplayName;
        b.isSystemGroup = true;
        buckets.emplace(b.appKey, std::move(b));
    }

    // 7. Order for display.
    RunningApps result;
    for (const auto& [key, bucket] : buckets) result.apps.push_back(bucket.info());
    const DisplayNameOrder names;
    auto isPinned = [&](const std::string& key) {
        const auto* r = ruleFor(key);
        return r && r->effectivePinned();
    };
    // Each test decides only where the two rows differ, so an earlier one outranks all later ones:
    // a pinned silent application stands above an unpinned one that is playing. The sort is
    // stable, so rows that tie on everything, the name included, keep the map's order by key.
    std::stable_sort(result.apps.begin(), result.apps.end(), [&](const AudioAppInfo& a, const AudioAppInfo& b) {
        if (a.isSystemGroup != b.isSystemGroup) return !a.isSystemGroup;
        if (bool pa = isPinned(a.appKey), pb = isPinned(b.appKey); pa != pb) return pa;
        // Playing and just stopped rank alike, so a row does not drop down the list the moment its
        // sound pauses.
        if (bool la = a.isRunningOutput || a.isRecentlyActive, lb = b.isRunningOutput || b.isRecentlyActive; la != lb)
            return la;
        if (a.isRunningInput != b.isRunningInput) return a.isRunningInput;
        if (bool ca = isCustomized(a.appKey), cb = isCustomized(b.appKey); ca != cb) return ca;
        return names.less(a.displayName, b.displayName);
    });
    // Picked after the sort, so the input list has the same order as the full one.
    for (const auto& app : result.apps)
        if (app.isRunningInput && !app.isSystemGroup) result.inputApps.push_back(app);
    result.nextExpiryDeadline = recency.nextExpiryDeadline;
    return result;
}

} // namespace tavrix
