/*
 * Turns the hits of a catalogue search into rows of the results list's type, singly or as a list
 * with the folders dropped.
 */
#include "archie/window/catalogue_results.h"

#include "catalogue/catalogue_url.h"
#include "common/civil_date.h"
#include "common/ftp_time.h"

ArchieResult CatalogueResult(const CatalogueHit& hit) {
    ArchieResult result;
    result.name = hit.row.name;
    result.host = hit.server.port == 21
                      ? hit.server.address
                      : hit.server.address + ":" + std::to_string(hit.server.port);
    result.size = std::to_string(hit.row.size);
    if (hit.row.date != kUnknownTime) {
        const std::int64_t seconds = hit.row.date;
        // Division rounds toward zero, so a negative time is first moved down by 86399: -1 gives
        // -86400 / 86400 = day -1, where plain division would give day 0.
        const CivilDate date =
            CivilFromDays(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
        result.modified = {date.year, date.month, date.day};
    }
    result.url = CatalogueHitUrl(hit);
    return result;
}

std::vector<ArchieResult> CatalogueResults(const std::vector<CatalogueHit>& hits) {
    std::vector<ArchieResult> results;
    for (const CatalogueHit& hit : hits)
        if (hit.row.kind == 'f' || hit.row.kind == 'F')
            results.push_back(CatalogueResult(hit));
    return results;
}
