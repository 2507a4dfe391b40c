/*
 * Reads version 2 plans, whose last two fields are whole escaped paths; WholePaths checks them
 * against the run's source and destination, and version 1 reuses it.
 */
#include "history/journalformat2.h"

#include "history/journalpaths.h"

namespace journalfile {

PlannedPlacement Format2Reader::Plan(const Fields& f, const RecordedRequest& run, bool) const
{
    Expect(f.size() == 8);
    PlannedPlacement p = PlanNumbers(f, true);
    WholePaths(f, run, p);
    return p;
}

void Format2Reader::WholePaths(const Fields& f, const RecordedRequest& run, PlannedPlacement& p)
{
    p.source = Unescaped(f[f.size() - 2]);
    p.target = Unescaped(f[f.size() - 1]);
    Expect(IsRunPlacement(run, p.source, p.target));
}

}  // namespace journalfile
