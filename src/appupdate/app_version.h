// The order of the updater's own versions. Unlike firmware versions, which are only ever
// compared for equality, updater versions are ordered: an offer is made only for a newer one.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// A version text as four numbers: leading v/V dropped, split at '.', at most four pieces,
// each piece's leading digits (a piece without them, with digits other than 0-9, or too
// large for 64 bits reads as 0), padded with zeros. "2.0-beta" reads as 2.0.0.0.
std::array<int64_t, 4> appVersionNumbers(const QString& text);

// -1 when `lhs` is older than `rhs`, 0 when equal, 1 when newer.
int compareAppVersions(const QString& lhs, const QString& rhs);
