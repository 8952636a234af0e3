#pragma once
// Values with every member away from its default, so a member that is written under the
// wrong key, read from the wrong key or dropped shows in a round trip.

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"

namespace tavrix::samples {

inline constexpr std::string_view kBandUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

EQBand band(int index);
EQPreset preset(int bandCount);
TavrixBackupBundle backupBundle();
/// Every optional present, every list and map filled, every flag set against its default.
CoreStateSnapshot fullSnapshot();

} // namespace tavrix::samples
