/*
 * Picks the localized label of a surround policy; a value other than autoBypass gets the stereo EQ
 * text.
 */
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"

#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix {

std::string localizedLabel(SurroundAudioPolicy p, AppLanguage lang) {
    return L10n::tr(p == SurroundAudioPolicy::autoBypass ? L10nKey::surroundPolicyAutoBypass
                                                         : L10nKey::surroundPolicyStereoEQ,
                    lang);
}

} // namespace tavrix
