/*
 * Gives each split type its fallback limit. A zero limit marks a type that takes none.
 */
#include "split/splitrequest.h"

qint64 DefaultLimit(SplitType type)
{
    switch (type) {
    case SplitType::BySize:
        return qint64(1) << 30;
    case SplitType::ByAmount:
        return 100;
    case SplitType::ByDate:
        break;
    }
    return 0;
}

bool TakesLimit(SplitType type)
{
    return DefaultLimit(type) != 0;
}
