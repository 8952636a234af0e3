/*
 * Finds the text for a key in the bundle of the resolved language, then in the English one, and at
 * last gives back the key's own name or the caller's fallback. Bundles are loaded on first use and
 * kept in a cache behind a mutex, together with the folder that may override the main bundle.
 * Formatted texts go the same way, but also choose a plural form and a decimal separator from
 * locale data that is built once for the ten languages.
 */
#include "TavrixShared/Localization/L10n.hpp"

#include "Platform/Bundle/Bundle.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <map>
#include <mutex>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

// The cached outcome of one search. A null `bundle` is a remembered miss, not an entry still to be
// filled.
struct BundleBox {
    std::shared_ptr<const LanguageBundle> bundle;
    /// For a language without a folder: the main bundle it was looked for in.
    fs::path missedIn;
};

// `lock` guards the two fields below it. The map is keyed by resolved languages, so `system` does
// not occur in it.
struct CacheState {
    std::mutex lock;
    std::optional<fs::path> resourcesDirectoryOverride;
    std::map<AppLanguage, std::shared_ptr<BundleBox>> bundles;
};

CacheState& cache() {
    static CacheState state;
    return state;
}

// With the error_code overload a path that cannot be examined counts as absent and does not throw.
bool itemExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Takes a concrete language: `en` gives 0 and `ptBR` gives 9, the bounds of the locale data array.
// `system` would wrap around to a huge index.
size_t indexOf(AppLanguage concrete) {
    return static_cast<size_t>(concrete) - 1;
}

icu::Locale icuLocale(AppLanguage concrete) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag(json::toRaw(concrete));
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // A tag ICU cannot read falls back to its root locale.
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

// The decimal separator and plural rules of each concrete language, built once.
struct LocaleData {
    std::string decimalSeparator = ".";
    std::unique_ptr<icu::PluralRules> pluralRules;
};

// The first call builds the data for the ten languages, and C++ makes other threads wait for it.
// Afterwards it is only read, so no lock is needed.
const LocaleData& localeData(AppLanguage concrete) {
    static const auto all = [] {
        std::array<LocaleData, 10> data;
        for (auto lang : concreteLanguages()) {
            auto& d = data[indexOf(lang)];
            const icu::Locale locale = icuLocale(lang);
            UErrorCode status = U_ZERO_ERROR;
            icu::DecimalFormatSymbols symbols(locale, status);
            if (U_SUCCESS(status)) {
                std::string separator;
                symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
                if (!separator.empty()) d.decimalSeparator = separator;
            }
            // ICU calls do nothing when the status they are given already holds a failure, so an
            // earlier one must not carry over.
            status = U_ZERO_ERROR;
            d.pluralRules.reset(icu::PluralRules::forLocale(locale, status));
            if (U_FAILURE(status)) d.pluralRules.reset();
        }
        return data;
    }();
    return all[indexOf(concrete)];
}

// Gives the category that ends a plural key. In Russian 21 is "one", 22 "few" and 25 "many"; in
// Japanese each of them is "other", which is also the answer when the rules could not be loaded.
std::string pluralCategory(AppLanguage concrete, int64_t count) {
    const auto& rules = localeData(concrete).pluralRules;
    if (!rules) return "other";
    std::string category;
    rules->select(static_cast<double>(count)).toUTF8String(category);
    return category;
}

std::optional<std::string> lookup(const LanguageBundle& bundle, std::string_view key,
                                  std::string_view table) {
    // The sentinel tells a missing key from one whose text is empty: the empty text is returned as
    // found.
    std::string text = bundle.localizedString(key, L10n::missingSentinel, table);
    if (text == L10n::missingSentinel) return std::nullopt;
    return text;
}

// The resolved language's bundle, then English's when that is another one.
template <class Visit> std::optional<std::string> firstInLanguageChain(AppLanguage lang, Visit visit) {
    // `visit` may also return nothing for a bundle that exists, which sends the search on to
    // English. It is told which language the bundle belongs to, and English is not tried twice.
    const AppLanguage r = resolved(lang);
    if (auto b = L10n::bundle(r))
        if (auto text = visit(*b, r)) return text;
    if (r != AppLanguage::en)
        if (auto b = L10n::bundle(AppLanguage::en))
            if (auto text = visit(*b, AppLanguage::en)) return text;
    return std::nullopt;
}

std::optional<L10nKey> builtInPresetKey(std::string_view id) {
    static const std::map<std::string_view, L10nKey> map = {
        {"builtin_flat", L10nKey::presetBuiltinFlat},
        {"builtin_speakers", L10nKey::presetBuiltinSpeakers},
        {"builtin_macbook_bass_magic", L10nKey::presetBuiltinMacBookBassMagic},
        {"builtin_dynamic_vocal", L10nKey::presetBuiltinDynamicVocal},
        {"builtin_studio_warmth", L10nKey::presetBuiltinStudioWarmth},
        {"builtin_acoustic", L10nKey::presetBuiltinAcoustic},
        {"builtin_deep_bass", L10nKey::presetBuiltinDeepBass},
        {"builtin_voice", L10nKey::presetBuiltinVoice},
        {"builtin_night", L10nKey::presetBuiltinNight},
        {"builtin_cinema", L10nKey::presetBuiltinCinema},
        {"builtin_electronic", L10nKey::presetBuiltinElectronic},
    };
    auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::string profileText(std::string_view id, std::string_view field, std::string_view fallback,
                        AppLanguage lang) {
    // For the id "x" and the field "name" the key is "profile.x.name". An empty text is treated
    // like a missing one here and gives the fallback.
    const std::string key = "profile." + std::string(id) + "." + std::string(field);
    auto text = L10n::trRaw(key, lang);
    return text && !text->empty() ? *text : std::string(fallback);
}

} // namespace

// Looks in the cache, then in the override folder, then in the main bundle, and records the
// outcome even when it is null. The mutex is free while files are read, so two threads may load
// the same language; the later result stays in the cache, and the shared pointers keep both
// usable.
std::shared_ptr<const LanguageBundle> L10n::bundle(AppLanguage lang) {
    const AppLanguage r = resolved(lang);
    std::optional<fs::path> overrideDirectory;
    {
        std::lock_guard guard(cache().lock);
        if (auto it = cache().bundles.find(r); it != cache().bundles.end()) {
            const BundleBox& box = *it->second;
            // A hit is returned as it is. A miss holds only while the main bundle's path is the
            // one it was recorded with; otherwise the search runs again.
            if (box.bundle || box.missedIn == Bundle::main().bundlePath()) return box.bundle;
        }
        // Copied while the lock is held, because the search below runs without it.
        overrideDirectory = cache().resourcesDirectoryOverride;
    }

    const std::string code(json::toRaw(r));
    std::optional<fs::path> candidate;
    if (overrideDirectory) {
        const fs::path folder = *overrideDirectory / (code + ".lproj");
        if (itemExists(folder)) candidate = folder;
    }
    if (!candidate) candidate = Bundle::main().urlForResource(code, "lproj");
    // A language without a folder is remembered too, for as long as the main bundle stays: every
    // text of it falls back to English, and looking for the folder on each lookup costs file probes.
    std::shared_ptr<const LanguageBundle> loaded = candidate ? LanguageBundle::load(*candidate) : nullptr;
    auto box = std::make_shared<BundleBox>(BundleBox{loaded, loaded ? fs::path() : Bundle::main().bundlePath()});
    std::lock_guard guard(cache().lock);
    cache().bundles.insert_or_assign(r, std::move(box));
    return loaded;
}

// Empties the cache as well, since its bundles and misses came from the former folder. Bundles
// already handed out stay alive with their holders.
void L10n::setResourcesDirectoryOverride(std::optional<fs::path> directory) {
    std::lock_guard guard(cache().lock);
    cache().resourcesDirectoryOverride = std::move(directory);
    cache().bundles.clear();
}

void L10n::clearBundleCache() {
    std::lock_guard guard(cache().lock);
    cache().bundles.clear();
}

std::optional<std::string> L10n::trRaw(std::string_view key, AppLanguage lang, std::string_view table) {
    return firstInLanguageChain(lang,
                                [&](const LanguageBundle& b, AppLanguage) { return lookup(b, key, table); });
}

// A key without a text in either language appears as its raw name.
std::string L10n::tr(L10nKey key, AppLanguage lang) {
    if (auto text = trRaw(toRaw(key), lang)) return *text;
    return std::string(toRaw(key));
}

std::string L10n::plural(L10nKey key, int64_t count, AppLanguage lang) {
    return formatLocalized(key, lang, count);
}

std::string detail::formatLocalizedArgs(L10nKey key, AppLanguage lang, std::span<const FormatArg> args) {
    const std::string_view name = toRaw(key);
    // The first 64-bit integer among the arguments decides the plural form. A key that is not
    // pluralised, or a call without such an argument, uses the plain key.
    std::optional<int64_t> count;
    if (isPluralized(key))
        for (const auto& a : args)
            if (auto n = std::get_if<int64_t>(&a)) {
                count = *n;
                break;
            }
    // Follows the language asked for, even when the text comes from the English table: German
    // numbers keep their comma there.
    const std::string& separator = localeData(resolved(lang)).decimalSeparator;

    // The plural form follows the table being read: 21 looks for ".one" in the Russian table, but
    // for ".other" once the search has moved on to English. Within a table the plain key is tried
    // before giving up on that language.
    auto formatted = firstInLanguageChain(lang, [&](const LanguageBundle& b, AppLanguage tableLanguage) {
        std::optional<std::string> text;
        if (count)
            text = lookup(b, std::string(name) + "." + pluralCategory(tableLanguage, *count), "Localizable");
        if (!text) text = lookup(b, name, "Localizable");
        if (!text) return text;
        return formatPrintf(*text, args, separator);
    });
    return formatted ? *formatted : std::string(name);
}

// For a built-in preset the translation wins and the fallback is ignored. Other presets show the
// fallback, or their id when it is empty.
std::string L10n::localizedPresetName(std::string_view id, std::string_view fallback, AppLanguage lang) {
    if (auto key = builtInPresetKey(id)) return tr(*key, lang);
    return std::string(fallback.empty() ? id : fallback);
}

std::string L10n::localizedProfileName(std::string_view id, std::string_view fallback, AppLanguage lang) {
    return profileText(id, "name", fallback, lang);
}

std::string L10n::localizedProfileSummary(std::string_view id, std::string_view fallback, AppLanguage lang) {
    return profileText(id, "summary", fallback, lang);
}

} // namespace tavrix
