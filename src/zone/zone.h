// A time zone's offsets from the system's zone database (Debian's tzdata under
// /usr/share/zoneinfo, through abseil's time zone library), as the rows the hours
// layer resolves local times with.
#ifndef TALLYCAL_ZONE_ZONE_H
#define TALLYCAL_ZONE_ZONE_H

#include <optional>
#include <string>
#include <string_view>

#include "hours/hours.h"

namespace tallycal::zone {

// The offsets of the zone `name` ("Europe/London", "UTC", "Etc/GMT-3") over the
// instants of the hours days (and a week either side); none, with `error` saying
// why, when the database has no such zone.
std::optional<hours::ZoneRules> LoadZone(std::string_view name, std::string& error);

}  // namespace tallycal::zone

#endif  // TALLYCAL_ZONE_ZONE_H
