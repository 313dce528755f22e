/*
 * Passes touched_runs' output to a std::function, with exact edges off and the joints at both
 * ends, never stopping early.
 */
#include "render/scan/runs.h"

namespace render::scan {

void each_touched_run(const canvas::ItemRef& item, const QRect& clip, double scale,
                      const std::function<void(int, int, int)>& touched) {
    touched_runs(
        item, clip, scale,
        [&](const Run& r) {
            touched(r.row, r.x0, r.x1);
            return true;
        },
        false, false);
}

}  // namespace render::scan
